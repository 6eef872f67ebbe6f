// SPDX-License-Identifier: Apache-2.0
// The line a technician types back for an entry the file lost, or for one
// whose value it lost: the line the repair would write, so that check can
// say it where the command line's repair is not used.
#pragma once

#include <cstddef>
#include <cstdio>

#include "settings_core/replay.h"

// One "   -> write back ..." line for each entry the repair offered at this
// position (0-based) puts back or writes again with the record's value;
// nothing where there is none. With a record its value is written, as
// export writes it; a password is never written, nor any value without a
// record: a placeholder in angle brackets stands for it.
void print_lines_to_write_back(std::FILE* out, const Replay& replay, std::size_t position, bool with_record);
