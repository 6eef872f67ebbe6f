// SPDX-License-Identifier: Apache-2.0
// What an entry that lost or gained a word or two still says. Its second
// word is its value unless export writes that word as the entry's remark;
// where the word may be either (a remark of another key that fits the field,
// or a value followed by extra words), the file cannot tell, and no repair
// is sure. check, the page and the repairs all read an entry this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "settings_core/token_scan.h"

enum class EntryReading : std::uint8_t {
    value_carried, // its second word is its value: a repair keeps it
    value_lost,    // it carries no value (its second word, if any, is its remark)
    left_out,      // an entry export left out ("#" before its key): it carries no value
    two_readings,  // its second word may be its value or a remark: no repair is sure
};

// The entry at `position` (0-based), whose key stands in its place, found
// with `tokens` tokens instead of 3.
EntryReading read_entry_value(const TokenScan& scan, std::size_t position, std::size_t tokens);

// The two readings of such an entry as one clause, "either ... or ...",
// without a line break; a secret word is never shown.
void print_two_readings(std::FILE* out, const TokenScan& scan, std::size_t position, std::size_t tokens);

// Whether the run of positions whose key is off at `position` (0-based)
// starts with the entry before it written a second time; `same_value` says
// whether both carry the same value, so that dropping the second is sure.
bool repeats_entry_before(const TokenScan& scan, std::size_t position, bool& same_value);

// The two values of such a repeated entry as one clause; secrets masked.
void print_repeated_values(std::FILE* out, const TokenScan& scan, std::size_t position);
