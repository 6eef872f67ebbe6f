// SPDX-License-Identifier: Apache-2.0
// player_settings check: what the player would do with a settings text file,
// position by position.
#pragma once

#include "player_settings/arguments.h"

const CommandLine& check_command_line();
int check_command(const Arguments& arguments, Streams streams);
