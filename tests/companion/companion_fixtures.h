// SPDX-License-Identifier: Apache-2.0
// Records and settings text files for the companion's tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "settings_fixtures.h"

// The record the player holds after applying full_entries() to a blank one:
// every field set to a value a settings text file can carry.
PlayerSettings full_record();

// full_entries() as a file, and with one entry taken out or changed.
std::string full_text();
std::string text_without(const std::string& key);
std::string text_with_value(const std::string& key, const std::string& value);
// An empty remark leaves the entry one token short.
std::string text_without_remark(const std::string& key);

std::string text_with_key(const std::string& key, const std::string& new_key);
std::string text_with_entry_before(const std::string& key, const TextEntry& extra);
// The entry with this key and the one after it, each in the other's place.
std::string text_with_entries_swapped(const std::string& key);
// The first `count` entries only.
std::string text_of_first(std::size_t count);

// The start of check's line for the entry with this key: position, key and
// verdict in their columns.
std::string report_line(const std::string& key, const char* verdict);

// Position (1-based) of a key in the file's order.
std::size_t position_of(const std::string& key);

// A text's bytes, as the settings core reads a file.
inline std::span<const std::uint8_t> bytes_of(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// What `write` printed to the stream it is handed.
template <typename Write>
std::string printed(Write write)
{
    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&text, &length);
    write(out);
    std::fclose(out);
    std::string result(text, length);
    std::free(text);
    return result;
}
