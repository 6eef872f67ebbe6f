// SPDX-License-Identifier: Apache-2.0
// The device's files of a fuzz run, written and read with plain system
// calls: under the address sanitizer a file stream costs a heap block for
// its buffer, and the targets handle several files an input.
#pragma once

#include <string>
#include <string_view>

#include "startup/system.h"

void put_device_file(const System& system, DevicePath which, std::string_view content);
void remove_device_file(const System& system, DevicePath which);

bool device_file_exists(const System& system, DevicePath which);

// Whether the file exists; its bytes go into `content`, whose room is kept
// from one call to the next.
bool read_device_file(const System& system, DevicePath which, std::string& content);
