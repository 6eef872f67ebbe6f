// SPDX-License-Identifier: Apache-2.0
// Opening the record and the settings text file a technician names, with a
// clear one-line message when one cannot be used.
#pragma once

#include <cstdio>

#include "settings/record_layout.h"

// Loads the record the way the player does (its first 3192 bytes; a shorter
// file leaves the rest zero, with a warning). False after reporting why the
// file cannot be read. `read`, when given, takes the count of bytes read.
bool load_named_record(const char* path, PlayerSettings& settings, std::FILE* err, int* read = nullptr);

// Opens a settings text file for reading; -1 after reporting why not. Only
// regular files are taken, since a file is read more than once.
int open_named_text(const char* path, std::FILE* err);
