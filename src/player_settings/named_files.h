// SPDX-License-Identifier: Apache-2.0
// Opening the record and the settings text file a technician names, with a
// clear one-line message when one cannot be used.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

#include "settings_core/file_kind.h"
#include "settings/record_layout.h"

// Loads the record the way the player does (its first 3192 bytes; a shorter
// file leaves the rest zero, with a warning). False after reporting why the
// file cannot be read. `read`, when given, takes the count of bytes read.
bool load_named_record(const char* path, PlayerSettings& settings, std::FILE* err, int* read = nullptr);

// Opens a settings text file for reading; -1 after reporting why not. Only
// regular files are taken, since a file is read more than once.
int open_named_text(const char* path, std::FILE* err);

// A file a command names, and the place it was named in; a null path is a
// file left out.
struct NamedFile {
    const char* path;
    FileSlot slot;
};

// Reads enough of each named file to tell what it is, and refuses one that
// does not fit its place (two files in each other's place in one sentence),
// before anything of them is shown. False after reporting why.
bool check_named_files(std::string_view command, std::span<const NamedFile> files, std::FILE* err);
