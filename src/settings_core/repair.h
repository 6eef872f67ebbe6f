// SPDX-License-Identifier: Apache-2.0
// The one-click repairs of a settings text file, where the file leaves no
// doubt: a byte-order mark dropped, two entries in each other's place
// swapped back, missing entries put back in their place, an entry that lost
// or gained a word or two written again in its place, an entry written twice
// with one value written once, [Log_Del] and the placeholder entries after it
// written again, an entry whose value was lost written again with the
// record's, a values column shifted by a line moved back (the one value no
// line holds taken from the record). A repair never changes a value the
// file carries, though a shift's repair moves each to its own key: where the file
// cannot tell whether a word is a value or a remark, none is offered.
// Everything else in the file stays byte for byte as it was. The settings
// editor page offers these repairs; the command line's repair makes them all
// (repair_all.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "settings_core/misalignment.h"
#include "settings_core/replay.h"

// The repair offered at this position (0-based) of the replayed file, if
// any; `count` is the number of entries a missing-entries repair puts back,
// or the tokens of the entry a realign repair writes again.
ClearRepair repair_at(const Replay& replay, std::size_t position, std::size_t& count);

// What the repair offered at this position does, in one sentence without a
// line break: the words of the page's button. `with_record` says whether
// replay.before is the player's record; without one it is blank, and the
// words say what a lost value is then written as.
void print_repair_label(std::FILE* out, const Replay& replay, std::size_t position, bool with_record);

// Writes the repaired file; false when there is no clear repair here. An
// entry put back or written again keeps the value the file carries; where
// the file carries none, it takes `record`'s value as export writes it (or
// is left out when no file can carry that value), so that the player keeps
// its own.
bool write_repaired_text(std::FILE* out, std::span<const std::uint8_t> text, const Replay& replay,
                         std::size_t position, const PlayerSettings& record);

// The same from the file's bytes alone: replays them on `record` first.
bool repair_settings_text(std::FILE* out, std::span<const std::uint8_t> text, const PlayerSettings& record,
                          std::size_t position);
