// SPDX-License-Identifier: Apache-2.0
// The piece of the record's save that puts the bytes on the open file. The
// shipped build compiles record_write.cpp; only the power-cut suites'
// self-check builds compile record_write_self_check.cpp in its place.
#pragma once

#include "settings/record_layout.h"

class System;

// The flags the record is opened with for its save.
int record_save_flags();

// Writes the whole record at offset 0 of `fd`; returns the count written,
// or -1.
int write_record(int fd, const PlayerSettings& settings, System& system);
