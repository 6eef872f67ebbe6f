// SPDX-License-Identifier: Apache-2.0
// Writing a checked fleet into its output folder, all or nothing. Every
// player's file is written into a fresh hidden folder on the output's own
// file system and synced to the storage; only then does anything move into
// place. A new output folder is that hidden folder, renamed. In an output
// folder that already exists, each player's file takes the place of the
// earlier one (swapped in one step where the file system can) and
// everything else there stays as it is; when a move fails, the moves made
// are undone. Either way, a failure leaves the output folder as it was.
#pragma once

#include <cstdint>
#include <span>

#include "player_settings/arguments.h"
#include "settings_core/fleet_core.h"

// For a roster that check_fleet() found ready, with its rows; the exit
// status.
int write_fleet_output(const char* dir, std::span<const std::uint8_t> roster, const PlayerSettings& start,
                       std::span<const FleetRow> rows, Streams streams);
