// SPDX-License-Identifier: Apache-2.0
// The one-click repairs of a settings text file, where the diagnosis leaves
// no doubt: a byte-order mark dropped, two entries in each other's place
// swapped back, missing entries put back in their place, an entry that lost
// or gained a token or two written again in its place. Everything else in
// the file stays byte for byte as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "settings_core/misalignment.h"
#include "settings_core/replay.h"

// The repair offered at this position (0-based) of the replayed file, if
// any; `count` is the number of entries a missing-entries repair puts back.
ClearRepair repair_at(const Replay& replay, std::size_t position, std::size_t& count);

// Writes the repaired file; false when there is no clear repair here. A
// missing entry is put back as export writes it for `record`, so it keeps
// the record's value (or is left out when no file can carry that value); an
// entry written again keeps its value when the file surely carried one, and
// otherwise takes the record's the same way.
bool write_repaired_text(std::FILE* out, std::span<const std::uint8_t> text, const Replay& replay,
                         std::size_t position, const PlayerSettings& record);

// Whether the entry at `position` (0-based), found with `tokens` tokens
// instead of 3, surely carried its value: then a repair keeps it.
bool realigned_entry_keeps_value(std::span<const std::uint8_t> text, std::size_t position, std::size_t tokens,
                                 const PlayerSettings& record);
