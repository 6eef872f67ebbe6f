// SPDX-License-Identifier: Apache-2.0
// player_settings fleet: one settings text file per player of a roster.
#pragma once

#include "player_settings/arguments.h"

const CommandLine& fleet_command_line();
int fleet_command(const Arguments& arguments, Streams streams);
