// SPDX-License-Identifier: Apache-2.0
#include "companion_fixtures.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "settings/text_import.h"

// Builds the tests' records and settings texts from one list of entries, so text and record agree.
// The text functions change at most one thing in a copy of that list and turn it into text with
// settings_text(), so they can be called in any order. full_record() sends the full text through
// the import itself, by way of an in-memory file because the import takes a descriptor. Positions
// count from 1, and the functions that index the list subtract 1.
PlayerSettings full_record()
{
    const std::string text = full_text();
    const int fd = memfd_create("settings", 0);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("memfd");
    // Writing left the offset at the end of the text, where a read would find nothing.
    lseek(fd, 0, SEEK_SET);
    PlayerSettings settings;
    std::FILE* silent = std::fopen("/dev/null", "w");
    apply_settings_text(fd, settings, silent);
    std::fclose(silent);
    close(fd);
    return settings;
}

std::string full_text()
{
    return settings_text(full_entries());
}

std::string text_without(const std::string& key)
{
    std::vector<TextEntry> entries = full_entries();
    // A key that no entry has leaves the full text unchanged.
    std::erase_if(entries, [&](const TextEntry& entry) { return entry.key == key; });
    return settings_text(entries);
}

std::string text_with_value(const std::string& key, const std::string& value)
{
    return settings_text(full_entries_with({{key, value}}));
}

std::string text_without_remark(const std::string& key)
{
    std::vector<TextEntry> entries = full_entries();
    for (TextEntry& entry : entries)
        if (entry.key == key)
            entry.remark.clear();
    return settings_text(entries);
}

std::string text_with_key(const std::string& key, const std::string& new_key)
{
    std::vector<TextEntry> entries = full_entries();
    for (TextEntry& entry : entries)
        if (entry.key == key)
            entry.key = new_key;
    return settings_text(entries);
}

std::string text_with_entry_before(const std::string& key, const TextEntry& extra)
{
    std::vector<TextEntry> entries = full_entries();
    // For a key at position 3 the extra entry goes in at index 2, takes position 3 and moves the
    // key to 4.
    entries.insert(entries.begin() + static_cast<long>(position_of(key) - 1), extra);
    return settings_text(entries);
}

std::string text_with_entries_swapped(const std::string& key)
{
    std::vector<TextEntry> entries = full_entries();
    const std::size_t at = position_of(key) - 1;
    // The last entry has none after it, so at() throws for its key.
    std::swap(entries.at(at), entries.at(at + 1));
    return settings_text(entries);
}

std::string text_of_first(std::size_t count)
{
    std::vector<TextEntry> entries = full_entries();
    entries.resize(count);
    return settings_text(entries);
}

std::size_t position_of(const std::string& key)
{
    const std::vector<TextEntry> entries = full_entries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].key == key)
            return i + 1;
    throw std::runtime_error("no such key " + key);
}

std::string report_line(const std::string& key, const char* verdict)
{
    char line[80];
    // The widths are minimums: position 3 is printed as " 3", and short keys and verdicts are
    // padded on the right to 26 and 9.
    std::snprintf(line, sizeof line, "%2zu %-26s %-9s ", position_of(key), key.c_str(), verdict);
    return line;
}
