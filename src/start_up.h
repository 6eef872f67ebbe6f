// The start-up sequence, from the stored settings to the network.
#pragma once

class System;
struct RunState;

// Runs every phase in order and returns the run's exit status (the program
// passes it to the system, which keeps its low 8 bits).
int run_start_up(RunState& state, System& system);
