// player_settings export: a settings text file that carries a stored record.
#pragma once

#include "companion/arguments.h"

int export_command(int argc, char* const* argv, Streams streams);
