// SPDX-License-Identifier: Apache-2.0
// The fuzz targets run the phases against the recording stand-in of the
// seam shared with the unit tests; a broken rule stops the run here.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "recording_system.h"

// Stops the run with a message naming the broken rule; libFuzzer then keeps
// the input that broke it.
[[noreturn]] inline void fuzz_fail(const char* rule)
{
    std::fprintf(stderr, "\nfuzz check failed: %s\n", rule);
    std::fflush(stderr);
    std::abort();
}
#define FUZZ_CHECK(condition, rule)                                                                                   \
    do {                                                                                                              \
        if (!(condition))                                                                                             \
            fuzz_fail(rule);                                                                                          \
    } while (false)
