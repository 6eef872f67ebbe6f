// SPDX-License-Identifier: Apache-2.0
// The fleet's roster reader and check on any bytes: every row is held and
// reported without fault, the counts agree with the rows, and when the
// roster is ready each player's file, read by the player over the starting
// settings, gives exactly that player's settings; the page reports the
// roster as valid JSON and hands out the very same files.
#pragma once

#include <cstdint>
#include <span>

#include "settings/record_layout.h"

enum class RosterPart : std::uint8_t {
    check, // the fleet check, its report and, when the roster is ready, every player's file
    page,  // the page's report
};

void check_roster(std::span<const std::uint8_t> roster, const PlayerSettings& start, RosterPart part);
