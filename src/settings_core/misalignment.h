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
// label, its key and its line, and what the player did.
void explain_misalignment(std::FILE* out, const TokenScan& scan, std::size_t position);

// "Gateway [Gateway]", or "the placeholder entry at position 55".
void print_entry_label(std::FILE* out, std::size_t position);

// What a repair does where its fix follows from the file alone.
enum class ClearRepair : std::uint8_t {
    none,
    drop_byte_order_mark,   // the bytes before the first key
    swap_pair,              // this position's entry and the next one's
    insert_missing_entries, // `count` entries before this position's token
    realign_entry,          // the entry before this position has `count` tokens instead of 3
    drop_repeated_entry,    // the entry before this position is written twice with one value
    rewrite_placeholders,   // [Log_Del] and the two placeholder entries before this position
    restore_value,          // this position's own entry lost its value: the record's takes its place
};

// The clear repair for the first position (0-based) of a run of positions
// whose key is off, if there is one: none where the file cannot tell what
// an entry carried.
ClearRepair clear_repair(const TokenScan& scan, std::size_t position, std::size_t& count);

// Where [DeviceName]'s key stands (a token index) when the rewrite_placeholders
// repair is offered before it; -1 otherwise.
long placeholders_end(const TokenScan& scan);

// Whether the run of positions whose key is off at `position` (0-based)
// comes from one or two tokens lost or gained by the entry before it;
// `tokens` is then how many that entry has instead of 3.
bool entry_before_has_tokens_off(const TokenScan& scan, std::size_t position, std::size_t& tokens);
