// SPDX-License-Identifier: Apache-2.0
// Streams a fuzz target keeps for its whole run: under AddressSanitizer a
// stream of its own for each input would cost heap blocks every time.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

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
