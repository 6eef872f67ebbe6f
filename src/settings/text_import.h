// SPDX-License-Identifier: Apache-2.0
// Applying the settings text file that a technician leaves on the storage:
// 59 entries of key, value and remark, each compared with the key expected
// at its position.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <string_view>

#include "settings/import_entries.h"
#include "settings/record_layout.h"
#include "settings/token_reader.h"

class System;
struct RunState;

template <std::size_t Capacity>
struct TokenSlot {
    char text[Capacity] = {};
    bool secret = false;   // the token followed one of the password keys
    bool overlong = false; // the token was longer than the slot
    std::string_view view() const { return text; }
};

// The three slots keep their content from one entry to the next, and a
// read that meets the end of the file leaves its slot as it was.
struct EntrySlots {
    TokenSlot<32> key;
    TokenSlot<64> value;
    TokenSlot<128> remark;
    bool after_secret_key = false;
};

enum class EntryOutcome : std::uint8_t {
    skipped,      // positions read and dropped
    key_mismatch, // the key slot is not the key expected here
    applied,      // the field took the value
    unchanged,    // the field already held the value
    unknown_word, // the value is not a word of the field's list
    too_long,     // the value does not fit the slot or the field's room
};

bool is_secret_key(std::string_view token);
void read_entry(TokenReader& reader, EntrySlots& slots);
void print_entry_trace(std::FILE* console, const EntrySlots& slots);
EntryOutcome apply_entry(const EntryRule& rule, const EntrySlots& slots, PlayerSettings& settings);

// Reads the 59 entries from an open file and applies them, tracing each;
// returns whether anything must be saved.
bool apply_settings_text(int fd, PlayerSettings& settings, std::FILE* console);

void import_settings_text(RunState& state, System& system);

// What the import does once the file is read: the record saved when
// something changed, then, unless that save failed, the file deleted and,
// 2 seconds later, the message file.
void finish_import(RunState& state, System& system, bool changed);
