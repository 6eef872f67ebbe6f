// SPDX-License-Identifier: Apache-2.0
// player_settings repair: a settings text file with every sure repair made.
#pragma once

#include "player_settings/arguments.h"

const CommandLine& repair_command_line();
int repair_command(const Arguments& arguments, Streams streams);
