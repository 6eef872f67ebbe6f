// player_settings check: what the player would do with a settings text file,
// position by position.
#pragma once

#include "companion/arguments.h"

int check_command(int argc, char* const* argv, Streams streams);
