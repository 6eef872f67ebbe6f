// player_settings apply: a settings text file applied to a record offline,
// as the player applies it at start-up.
#pragma once

#include "companion/arguments.h"

int apply_command(int argc, char* const* argv, Streams streams);
