// SPDX-License-Identifier: Apache-2.0
// The settings core on a settings text file already in memory, as the
// settings editor page has it: the bytes are handed to the player's own
// reader as an anonymous file, so they are read exactly as a file on the
// storage would be.
#pragma once

#include <cstdint>
#include <span>

#include "settings_core/replay.h"

// Writes every byte, going on after a signal; false on an error.
bool write_all(int fd, std::span<const std::uint8_t> bytes);

// An open, unnamed file holding the bytes, at offset 0; -1 when it cannot
// be made.
int open_bytes_as_file(std::span<const std::uint8_t> bytes);

// A file in memory that also has a path, for code that opens a device file
// by its name: a memory file seen through /proc/self/fd here, a file of the
// page's memory file system there. Closing it removes it.
struct PathInMemory {
    int fd = -1;
    char path[40] = {};
};

// Holding the bytes; false when it cannot be made or opened by its path.
bool open_path_in_memory(PathInMemory& file, std::span<const std::uint8_t> bytes);
// Its bytes now, at most `room` of them; -1 when they cannot be read.
long read_path_in_memory(const PathInMemory& file, std::span<char> room);
void close_path_in_memory(PathInMemory& file);

// replay_settings_text on bytes; false when they could not be read.
bool replay_settings_bytes(std::span<const std::uint8_t> text, Replay& replay);

// The player's import of bytes into `settings`, its trace sent nowhere;
// whether anything changed.
bool apply_settings_bytes(std::span<const std::uint8_t> text, PlayerSettings& settings);
