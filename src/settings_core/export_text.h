// SPDX-License-Identifier: Apache-2.0
// The settings text file that carries a record: which values it can carry
// and its 59 entries as export writes them. The command line writes them to
// a file; the settings editor page offers them as a download.
#pragma once

#include <cstddef>
#include <cstdio>

#include "settings/import_entries.h"
#include "settings/record_layout.h"
#include "settings/text_import.h"

// A value token is at most as long as the player's value slot holds.
inline constexpr std::size_t longest_value = sizeof(EntrySlots{}.value.text) - 1;

enum class Unexportable : unsigned char { none, empty_text, split_text, long_text, no_word };

// Why the record's value for this entry cannot be written as one token the
// player takes back unchanged, or none.
Unexportable unexportable_value(const PlayerSettings& settings, const EntryRule& rule);

// The longest value of a text field that a settings file can carry.
std::size_t longest_text_value(Field field);

// One entry's line, as in the whole file below.
void write_settings_entry(std::FILE* out, const PlayerSettings& settings, const EntryRule& rule);

// The 59 entries, one a line; an entry whose value cannot be carried is
// written left out ("#[Key] - left-out-by-export"), which the player
// ignores, keeping that setting.
void write_settings_entries(std::FILE* out, const PlayerSettings& settings);
