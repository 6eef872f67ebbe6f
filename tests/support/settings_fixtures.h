// SPDX-License-Identifier: Apache-2.0
// Records and settings text files for tests, built from field names.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "settings/import_entries.h"
#include "settings/record_fields.h"
#include "settings/record_layout.h"

struct CodeSetting {
    Field field;
    std::int32_t code;
};

struct TextSetting {
    Field field;
    std::string text;
};

PlayerSettings make_record(std::initializer_list<CodeSetting> codes, std::initializer_list<TextSetting> texts = {});
std::string record_file(const PlayerSettings& settings);

// One entry of a settings text file.
struct TextEntry {
    std::string key;
    std::string value;
    std::string remark;
};

// A complete, well-formed 59-entry file whose every value differs from an
// all-zero record, with a remark on every entry.
std::vector<TextEntry> full_entries();
// The same entries with some values replaced, by key.
std::vector<TextEntry> full_entries_with(std::initializer_list<std::pair<std::string, std::string>> values);
std::string settings_text(const std::vector<TextEntry>& entries, const char* line_end = "\n");
