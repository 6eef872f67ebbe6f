// SPDX-License-Identifier: Apache-2.0
// player_settings show: the known fields of a stored record.
#pragma once

#include "player_settings/arguments.h"

const CommandLine& show_command_line();
int show_command(const Arguments& arguments, Streams streams);
