// SPDX-License-Identifier: Apache-2.0
// player_settings export: a settings text file that carries a stored record.
#pragma once

#include "player_settings/arguments.h"

const CommandLine& export_command_line();
int export_command(const Arguments& arguments, Streams streams);
