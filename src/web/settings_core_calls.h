// SPDX-License-Identifier: Apache-2.0
// What the page asks of the settings code, each answer written as JSON or
// returned as bytes. The rules themselves live in the settings code and the
// settings core; here they are only called and their results put in the page's terms:
// the form's values (field_values_json.cpp), the report on a file
// (report_json.cpp) and the saves (saved_file.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#include "settings/import_entries.h"
#include "settings/record_layout.h"

// "Gateway [Gateway]": a setting named by its label, then its key.
void print_field_name(std::FILE* out, const EntryRule& rule);

// {"positions":[{position,key,verdict,label,detail,notes:[...]}],
//  "summary":[lines],"problems":n,"warnings":n}; `record` null for a blank
// record. A position's notes hold check's "warning:" and "note:" lines.
void write_check_report(std::FILE* out, std::span<const std::uint8_t> text, const PlayerSettings* record);

// What the form says under a field before anything is typed: its words,
// or its range, or its length and what the player's network takes in it.
void print_field_hint(std::FILE* out, const EntryRule& rule);

// [{position,value,problem}] for the 57 settings.
void write_values(std::FILE* out, const PlayerSettings& settings);

// [{position,note,sentence}]: the network values the record holds that the
// player would take but could not bring its network up with (notes: what it
// does instead of what may have been meant), in check's words.
void write_network_warnings(std::FILE* out, const PlayerSettings& settings);

// {"outcome":"applied|unchanged|refused","problem":...}
void write_set_result(std::FILE* out, PlayerSettings& settings, std::size_t position, std::string_view value);

// The settings file's bytes (malloc'd), or null when a value cannot be
// carried.
std::uint8_t* export_text(const PlayerSettings& settings, bool without_passwords, std::size_t& length);

bool apply_text(PlayerSettings& settings, std::span<const std::uint8_t> text);

// {"problem":"","position":0} when the settings file, read by the player on
// `base`, takes every entry (the five passwords left out when asked) and
// leaves each field reading as it reads in `settings`; else the first
// position that differs and what keeps the file from being saved.
void write_save_check(std::FILE* out, std::span<const std::uint8_t> text, const PlayerSettings& base,
                      const PlayerSettings& settings, bool without_passwords);

// The file with the clear repair at `position` (0-based) made, checked on
// `record`; null when there is none there.
std::uint8_t* repaired_text(std::span<const std::uint8_t> text, const PlayerSettings& record, std::size_t position,
                            std::size_t& length);
