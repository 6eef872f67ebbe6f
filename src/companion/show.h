// player_settings show: the known fields of a stored record.
#pragma once

#include "companion/arguments.h"

int show_command(int argc, char* const* argv, Streams streams);
