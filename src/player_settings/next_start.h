// SPDX-License-Identifier: Apache-2.0
// player_settings next-start: what the player will do at its next start,
// found by its own start-up code run on a recording stand-in.
#pragma once

#include "player_settings/arguments.h"

const CommandLine& next_start_command_line();
int next_start_command(const Arguments& arguments, Streams streams);
