// SPDX-License-Identifier: Apache-2.0
// The settings text file read again from its own rules, apart from the
// importer: the tokens, what each of the three slots holds at each of the
// 59 positions, and what a position does to the record. The fuzz targets
// hold the importer to this reading.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "settings/import_entries.h"
#include "settings/record_layout.h"

// Every text of the model points into the settings text it was made from,
// which must outlive it: a fuzz input allocates nothing for its model.
struct ModelSlot {
    std::string_view shown; // the token cut to the slot and up to a zero byte: what C code sees
    bool overlong = false; // the token is longer than the slot
    bool secret = false;   // the token came right after one of the five password keys
    bool hidden = false;   // left out of the trace: it follows a token that reads as a
                           // password key in C, up to a zero byte (secret ones included)
};

struct ModelEntry {
    std::array<ModelSlot, 3> slots; // key, value, remark
};

inline constexpr std::array<std::size_t, 3> slot_capacity = {32, 64, 128};

// Where the next token after `at` lies in `text`, split as the player
// splits the file; begin == end at the text's end.
struct TokenRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};
TokenRange next_token(std::string_view text, std::size_t at);

// Only the first 177 tokens are ever read.
struct ModelTokens {
    std::array<std::string_view, 3 * import_entry_count> token;
    std::size_t count = 0;
};

ModelTokens split_tokens(std::string_view text);
std::array<ModelEntry, import_entry_count> model_entries(std::string_view text);
bool model_key_matches(const EntryRule& rule, const ModelEntry& entry);
// What one position does to the record.
void model_apply(const EntryRule& rule, const ModelEntry& entry, PlayerSettings& record);
PlayerSettings model_import(const PlayerSettings& record, const std::array<ModelEntry, import_entry_count>& entries);

// Bytes of the record that belong to no known field.
bool outside_known_fields(std::size_t offset);

// Holds a console trace of the 57 applied positions to the model: the lines
// are there in order, each shows its position's slots, and no slot that
// holds a password is ever shown, wherever it landed.
void check_trace(std::string_view trace, const std::array<ModelEntry, import_entry_count>& entries);
