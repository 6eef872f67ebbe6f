// SPDX-License-Identifier: Apache-2.0
// player_settings apply: a settings text file applied to a record offline,
// as the player applies it at start-up.
#pragma once

#include "player_settings/arguments.h"

const CommandLine& apply_command_line();
int apply_command(const Arguments& arguments, Streams streams);
