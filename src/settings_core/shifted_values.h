// SPDX-License-Identifier: Apache-2.0
// A values column shifted by one line: every key in its place, but from
// some line on each value is the next entry's (a value deleted, the rest
// moved up) or the entry before's (a value inserted, the rest moved down),
// as when a cell is deleted or inserted in a spreadsheet. Told by the kinds
// of the values (value_kinds.h): a run that fits its neighbours' kinds and
// not its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#include "settings_core/token_scan.h"
#include "settings/record_layout.h"

enum class ShiftDirection : std::uint8_t { none, up, down };

struct ValueShift {
    ShiftDirection direction = ShiftDirection::none;
    // The first position (0-based) whose line does not hold its own value:
    // the next entry's (up), or the value inserted (down), after which each
    // line holds the entry before's, to the end of the file.
    std::size_t first = 0;
    // The earliest position the shift may start at: `first` when sure.
    // Lines from here on are not taken as their own.
    std::size_t earliest = 0;
    bool sure = false;
    // The position whose value no line holds any more: the one deleted
    // (up), or the last one, moved off the end (down).
    std::size_t unknown = 0;
};

// The shift of the file's values, `read` holding each position's value as
// the player read it; none where a key is out of place. The record (the one
// the file is checked on) only tells where the shift starts when the kinds
// cannot.
ValueShift find_value_shift(const TokenScan& scan, std::span<const std::string_view> read,
                            const PlayerSettings& record);

// Whether the line of this position (0-based) holds another entry's value,
// or may: it is not taken as its own.
bool is_misplaced(const ValueShift& shift, std::size_t position);

// The position whose value stands at this position's line when the shift
// is sure: `position` itself outside it, import_entry_count for the line of
// an inserted value.
std::size_t owner_of_value(const ValueShift& shift, std::size_t position);

// One sentence, no line break: from which line the values moved, which way,
// and what a repair would do about the value no line holds: take it from
// the record, or, with none, write it as a blank record holds it.
void describe_value_shift(std::FILE* out, const TokenScan& scan, const ValueShift& shift, bool with_record);
