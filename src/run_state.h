// SPDX-License-Identifier: Apache-2.0
// Everything one start-up run knows, owned by the entry procedure and handed
// to every phase by reference.
#pragma once

#include <array>
#include <cstdint>

#include "settings/record_layout.h"

struct HardwareStatus {
    // The ten integers of the media driver's status table, numbered 1 to 10
    // in the file and 0 to 9 here.
    std::array<std::int32_t, 10> values{};
};

struct RunState {
    PlayerSettings m_settings{};
    int last_count = 0;
    HardwareStatus hardware{};
    int picture_mode = 1;
};
