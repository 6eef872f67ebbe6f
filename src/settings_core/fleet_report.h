// SPDX-License-Identifier: Apache-2.0
// The fleet check in words: the sentences `player_settings fleet` prints
// and the settings page shows, one problem at a time, without indent or
// line break.
#pragma once

#include <cstdio>

#include "settings_core/fleet_core.h"

// "roster line N: ..." for a problem of the roster itself.
void write_roster_problem(std::FILE* out, const FleetCheck& check, const RosterProblem& problem);

// What is wrong in one row; a password is never shown.
void write_row_problem(std::FILE* out, const FleetCheck& check, const RowProblem& problem);

// The row's DeviceName quoted as check quotes values, so that no byte of
// it reaches a terminal as it is.
void write_row_name(std::FILE* out, const FleetRow& row);

// "ok", or "1 problem" / "N problems".
void write_row_status(std::FILE* out, const FleetRow& row);

// The row's note `index` (of those kept): "note: ...".
void write_row_note(std::FILE* out, const FleetCheck& check, const FleetRow& row, std::size_t index);

// How the roster's cells were told apart: "read as ';'-separated".
void write_roster_reading(std::FILE* out, const FleetCheck& check);

// The problems kept of all those found.
std::size_t kept_row_problems(const FleetRow& row);
std::size_t kept_row_notes(const FleetRow& row);
std::size_t kept_roster_problems(const FleetCheck& check);
