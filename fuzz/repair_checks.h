// SPDX-License-Identifier: Apache-2.0
// The one-click repairs held to what they promise: every repair offered
// can be made; the repaired file, checked again, no longer has the fault
// the repair named, and its repaired entries hold what the repair's words
// say (the record's value, or the value the file carried); and every other
// entry keeps its tokens byte for byte.
#pragma once

#include <cstdint>
#include <span>

#include "settings_core/replay.h"

// Each repair offered for the file, whose replay on `record` is `replay`.
void check_repairs(std::span<const std::uint8_t> text, const Replay& replay, const PlayerSettings& record);
