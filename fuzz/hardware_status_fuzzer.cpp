// SPDX-License-Identifier: Apache-2.0
// The media driver's status file: ten integers, two GPIO lines, the picture
// mode and the reboot rule. The input is the file; the reboot is only
// recorded by the stand-in seam.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "display/hardware_status.h"
#include "device_files.h"
#include "fuzz_check.h"
#include "run_state.h"
#include "settings/digits.h"

namespace {

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Ten reads of a decimal integer after optional whitespace; the first read
// that fails leaves its value and every later one at 0. Numbers beyond 32
// bits are held at the nearest limit.
HardwareStatus model_status(std::string_view file)
{
    HardwareStatus status;
    std::size_t i = 0;
    for (std::int32_t& value : status.values) {
        while (i < file.size() && is_space(file[i]))
            ++i;
        bool negative = false;
        if (i < file.size() && (file[i] == '+' || file[i] == '-'))
            negative = file[i++] == '-';
        if (i == file.size() || !is_digit(file[i]))
            break;
        std::int64_t magnitude = 0;
        for (; i < file.size() && is_digit(file[i]); ++i)
            magnitude = std::min<std::int64_t>(magnitude * 10 + (file[i] - '0'), std::int64_t{1} << 40);
        const std::int64_t number = negative ? -magnitude : magnitude;
        value = static_cast<std::int32_t>(std::clamp<std::int64_t>(number, INT32_MIN, INT32_MAX));
    }
    return status;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static RecordingSystem system;
    // The status file is the only device file the phase reads, and it makes none.
    system.forget_events_and_console();
    put_device_file(system, DevicePath::hardware_status, std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string_view file(reinterpret_cast<const char*>(data), size);

    RunState state;
    state.m_settings.bytes.fill(0x5A);
    state.last_count = 3192;
    state.picture_mode = 7;
    const PlayerSettings settings = state.m_settings;
    read_hardware_status(state, system);

    const HardwareStatus expected = model_status(file);
    FUZZ_CHECK(state.hardware.values == expected.values, "the ten values are read as the file's rules say");
    FUZZ_CHECK(state.picture_mode == (expected.values[7] == 1 ? 3 : 1), "GPIO7 equal to 1 alone gives picture mode 3");
    char lines[64];
    std::snprintf(lines, sizeof lines, "GPIO23:%d\nGPIO7:%d\n", expected.values[6], expected.values[7]);
    FUZZ_CHECK(system.output() == lines, "the status read prints the two GPIO lines and nothing else");
    FUZZ_CHECK(system.events().empty(), "reading the status starts nothing");
    FUZZ_CHECK(state.m_settings.bytes == settings.bytes && state.last_count == 3192,
               "reading the status leaves the settings alone");

    const bool fires = expected.values[0] != 0 && expected.values[1] != 1;
    FUZZ_CHECK(apply_reboot_rule(state, system) == fires, "the reboot rule fires when value 1 is not 0 and value 2 not 1");
    if (fires)
        FUZZ_CHECK(system.events().size() == 2 && system.events()[0] == "wait: 50" &&
                       system.events()[1] == "sh: reboot &",
                   "a reboot waits 50 seconds, then hands \"reboot &\" to the shell");
    else
        FUZZ_CHECK(system.events().empty(), "without the rule nothing is started");
    return 0;
}
