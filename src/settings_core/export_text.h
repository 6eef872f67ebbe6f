// SPDX-License-Identifier: Apache-2.0
// The settings text file that carries a record: which values it can carry
// and its 59 entries as export writes them. The command line writes them to
// a file; the settings editor page offers them as a download.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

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

// The remark export writes after an entry's value: the words of a choice
// with "/" between them, the limit of a text, the range of a number. The
// player never reads it; check takes a value equal to it for a lost one.
struct ExportRemark {
    char text[sizeof(EntrySlots{}.remark.text)] = {};
    std::string_view view() const { return text; }
};
ExportRemark export_remark(const EntryRule& rule);

// The value and remark export writes for an entry it leaves out.
inline constexpr std::string_view left_out_value = "-";
inline constexpr std::string_view left_out_remark = "left-out-by-export";

// One entry's line, as in the whole file below.
void write_settings_entry(std::FILE* out, const PlayerSettings& settings, const EntryRule& rule);
// The entry's line as export writes it, with this value as it stands.
void write_entry_with_value(std::FILE* out, const EntryRule& rule, std::string_view value);
// The entry's line as export writes it when it leaves the entry out.
void write_left_out_entry(std::FILE* out, const EntryRule& rule);

// The 59 entries, one a line; an entry whose value cannot be carried is
// written left out ("#[Key] - left-out-by-export"), which the player
// ignores, keeping that setting.
void write_settings_entries(std::FILE* out, const PlayerSettings& settings);
