// SPDX-License-Identifier: Apache-2.0
// The start-up sequence, from the stored settings to the network.
#pragma once

class System;
struct RunState;

// How the phases after the settings ended.
enum class StartUpEnd : unsigned char {
    restarting,       // the driver's status asked for a restart
    network_disabled, // the settings turn the network off
    network_set_up,   // the network phases ran
};

// Runs every phase in order and returns the run's exit status (the program
// passes it to the system, which keeps its low 8 bits).
int run_start_up(RunState& state, System& system);

// The exit status of a start that ended so: `last_count` once the network
// phases ran, 0 after a restart or with the network disabled.
int start_up_status(StartUpEnd end, const RunState& state);

// The phases after the settings are loaded and imported: the status probe
// and its restart, the boot picture and the network. player_settings runs
// them on settings it imported itself, to show what a start will do.
StartUpEnd run_start_up_after_import(RunState& state, System& system);
