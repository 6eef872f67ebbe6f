// SPDX-License-Identifier: Apache-2.0
// Streams a fuzz target keeps for its whole run: under AddressSanitizer a
// stream of its own for each input would cost heap blocks every time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#include "settings_core/replay.h"

// Output kept in memory; what one use wrote stays readable until the next.
struct MemoryOutput {
    std::FILE* file = nullptr;
    char* text = nullptr;
    std::size_t size = 0;
};

// The stream, opened on first use and rewound on every other.
std::FILE* restart_output(MemoryOutput& output);
// What was written since the restart.
std::string_view output_text(MemoryOutput& output);

// A file in memory kept for the whole run, holding `content` from offset 0
// and read from there: its pages stay from one input to the next.
int memory_file(std::string_view content);

// A stream whose output goes nowhere, for what is only run to be checked
// for faults.
std::FILE* discarded_output();

// replay_settings_bytes and apply_settings_bytes on the memory file above
// rather than on one made and closed for each call, which costs several
// times the system calls; the bytes are read the same way, and the memory
// file, if it cannot take them, stops the run.
void replay_in_memory(std::span<const std::uint8_t> text, Replay& replay);
bool apply_in_memory(std::span<const std::uint8_t> text, PlayerSettings& settings);
