// SPDX-License-Identifier: Apache-2.0
// Where a settings text file went off its positions, and what it most likely
// lost or gained there: an entry, a token, a misspelt key or its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "settings_core/token_scan.h"

// One sentence, no line break, about the first position (0-based) of a run
// of positions whose key was not the one expected. Secret tokens are never
// shown.
void describe_misalignment(std::FILE* out, const TokenScan& scan, std::size_t position);

// The same diagnosis in the settings page's words: each entry named by its
// label, its key and its line, and what the player did. `value_kept` says,
// for an entry of two tokens, whether its second token is surely its value
// (the remark was lost) rather than its remark.
void explain_misalignment(std::FILE* out, const TokenScan& scan, std::size_t position, bool value_kept);

// What a repair does where its fix follows from the diagnosis alone.
enum class ClearRepair : std::uint8_t {
    none,
    drop_byte_order_mark,   // the bytes before the first key
    swap_pair,              // this position's entry and the next one's
    insert_missing_entries, // `count` entries before this position's token
    realign_entry,          // the entry before this position has `count` tokens instead of 3
};

// The clear repair for the first position (0-based) of a run of positions
// whose key is off, if there is one.
ClearRepair clear_repair(const TokenScan& scan, std::size_t position, std::size_t& count);

// Whether the run of positions whose key is off at `position` (0-based)
// comes from one or two tokens lost or gained by the entry before it;
// `tokens` is then how many that entry has instead of 3.
bool entry_before_has_tokens_off(const TokenScan& scan, std::size_t position, std::size_t& tokens);
