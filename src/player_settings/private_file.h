// SPDX-License-Identifier: Apache-2.0
// Files that carry secrets: written under a temporary name beside their
// place, with mode 0600 from the start, and renamed into place, so that an
// existing file's permissions or a link at the path never carry them.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdio>

// A replacement for a path, being written.
struct PrivateFile {
    std::FILE* out = nullptr;
    char temporary[PATH_MAX] = {};
};

// Creates the replacement for `path`, empty and of mode 0600; false after
// reporting why not.
bool begin_private_file(const char* path, PrivateFile& file, std::FILE* err);

// When `written` (the writer reports its own failures), puts the
// replacement in place of `path`, a link there replaced, not followed, and
// its data on the storage first; otherwise removes it. False after
// reporting why not; `path` is then as it was.
bool finish_private_file(PrivateFile& file, bool written, const char* path, std::FILE* err);

// Both, for bytes in memory.
bool replace_private_file(const char* path, const char* bytes, std::size_t length, std::FILE* err);
