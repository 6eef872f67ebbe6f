// SPDX-License-Identifier: Apache-2.0
#include "settings_core/folder_name.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::string_view reserved_characters = "<>:\"/\\|?*";

constexpr std::array<std::string_view, 4> reserved_devices = {"CON", "PRN", "AUX", "NUL"};
constexpr std::array<std::string_view, 2> numbered_devices = {"COM", "LPT"};

char upper(char c)
{
    // Only a to z change, whatever the locale, so the result is the same on every computer.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_ignoring_case(std::string_view a, std::string_view b)
{
    return compare_folder_names(a, b) == 0;
}

// Windows keeps device names whatever follows a dot: "con.txt" is CON too.
bool is_reserved_name(std::string_view name)
{
    // Without a dot, find gives npos and substr keeps the whole name. "con.tar.gz" is cut at its
    // first dot to "con".
    const std::string_view stem = name.substr(0, name.find('.'));
    for (const std::string_view device : reserved_devices)
        if (same_ignoring_case(stem, device))
            return true;
    // The stem must be exactly four characters ending in 1 to 9, so "com1.txt" is reserved while
    // "COM0" and "COM10" are not.
    for (const std::string_view device : numbered_devices)
        if (stem.size() == 4 && same_ignoring_case(stem.substr(0, 3), device) && stem[3] >= '1' && stem[3] <= '9')
            return true;
    return false;
}

} // namespace

FolderNameFault folder_name_fault(std::string_view name)
{
    // The order decides which fault is named: "." would otherwise count as a trailing dot.
    // Likewise "con." is reported as a reserved name, because that test comes before the one for
    // the dot.
    if (name == "." || name == "..")
        return FolderNameFault::dot_name;
    // Bytes from 0x80 up are negative where char is signed and above 0x7E where it is not, so one
    // of the two bounds catches them either way. A space, 0x20, is refused too.
    if (std::any_of(name.begin(), name.end(), [](char c) { return c < 0x21 || c > 0x7E; }))
        return FolderNameFault::not_portable;
    if (name.find_first_of(reserved_characters) != std::string_view::npos)
        return FolderNameFault::reserved_character;
    if (is_reserved_name(name))
        return FolderNameFault::reserved_name;
    if (!name.empty() && name.back() == '.')
        return FolderNameFault::trailing_dot;
    return FolderNameFault::none;
}

int compare_folder_names(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Compared as unsigned, bytes beyond ASCII sort after ASCII on every platform.
        const auto left = static_cast<unsigned char>(upper(a[i]));
        const auto right = static_cast<unsigned char>(upper(b[i]));
        if (left != right)
            return left < right ? -1 : 1;
    }
    // With the common part equal the shorter name comes first: "Lobby" is before "lobby2".
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}
