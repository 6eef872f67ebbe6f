// SPDX-License-Identifier: Apache-2.0
#include "display/hardware_status.h"

#include <cstdint>
#include <cstdio>

#include "run_state.h"
#include "settings/digits.h"
#include "startup/system.h"

namespace {

bool is_space(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void skip_space(std::FILE* file)
{
    int c;
    while (is_space(c = std::getc(file))) {
    }
    std::ungetc(c, file);
}

// One decimal integer with an optional sign, then optional whitespace. A
// read that fails leaves `value` alone; the byte it failed on stays unread,
// so every later read fails on it too, which `stuck` remembers. Values
// beyond 32 bits are held at the nearest limit.
void read_status_value(std::FILE* file, bool& stuck, std::int32_t& value)
{
    if (stuck)
        return;
    skip_space(file);
    int c = std::getc(file);
    const bool negative = c == '-';
    if (c == '-' || c == '+')
        c = std::getc(file);
    if (!is_digit(c)) {
        stuck = true;
        return;
    }
    std::int64_t magnitude = 0;
    for (; is_digit(c); c = std::getc(file))
        if (magnitude <= INT32_MAX)
            magnitude = magnitude * 10 + (c - '0');
    std::ungetc(c, file);
    const std::int64_t signed_value = negative ? -magnitude : magnitude;
    value = static_cast<std::int32_t>(signed_value > INT32_MAX   ? INT32_MAX
                                      : signed_value < INT32_MIN ? INT32_MIN
                                                                 : signed_value);
}

} // namespace

void read_hardware_status(RunState& state, System& system)
{
    state.picture_mode = 1;
    std::FILE* file = std::fopen(system.path(DevicePath::hardware_status), "re");
    if (!file)
        return;
    bool stuck = false;
    for (std::int32_t& value : state.hardware.values)
        read_status_value(file, stuck, value);
    std::fprintf(system.console(), "GPIO23:%d\n", state.hardware.values[6]);
    std::fprintf(system.console(), "GPIO7:%d\n", state.hardware.values[7]);
    std::fclose(file);
    state.picture_mode = state.hardware.values[7] == 1 ? 3 : 1;
}

bool apply_reboot_rule(RunState& state, System& system)
{
    const auto& values = state.hardware.values;
    if (values[0] == 0 || values[1] == 1)
        return false;
    system.wait_seconds(50);
    system.run_shell("reboot &");
    return true;
}
