// SPDX-License-Identifier: Apache-2.0
// Whether a player's name can name its folder on a settings stick, and
// when two names would be the same folder. A stick is FAT, and the folders
// are made and checked on Linux, Windows and macOS, each with its own rules
// for case and for letters beyond ASCII; a name is therefore kept to
// printable ASCII, where all of them agree that case does not count.
#pragma once

#include <cstdint>
#include <string_view>

enum class FolderNameFault : std::uint8_t {
    none,
    dot_name,           // "." or "..": this folder or the one above
    not_portable,       // a byte outside printable ASCII: a control byte or a letter beyond ASCII
    reserved_character, // one of < > : " / \ | ? *
    reserved_name,      // CON, PRN, AUX, NUL, COM1-9 or LPT1-9, with or without an extension
    trailing_dot,       // Windows drops it, so "Lobby." is the folder "Lobby"
};

// Why `name` (not empty, without blanks) cannot name a folder; none when it can.
FolderNameFault folder_name_fault(std::string_view name);

// Orders names as a stick's folders compare them (ASCII case ignored):
// negative, zero when both are one folder, or positive.
int compare_folder_names(std::string_view a, std::string_view b);
