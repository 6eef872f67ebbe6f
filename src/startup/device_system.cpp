// SPDX-License-Identifier: Apache-2.0
#include "startup/device_system.h"

#include "startup/command_runner.h"

#include <unistd.h>

#include <array>

void DeviceSystem::run_shell(const char* command_line)
{
    ::run_shell(command_line);
}

void DeviceSystem::run_program(const char* tool, std::span<const char* const> arguments)
{
    ::run_program(tool, arguments);
}

void DeviceSystem::wait_seconds(unsigned seconds)
{
    // sleep() returns early when a signal interrupts it; the rest is slept.
    while (seconds > 0)
        seconds = sleep(seconds);
}

const char* DeviceSystem::path(DevicePath which) const
{
    return device_paths[static_cast<std::size_t>(which)];
}

std::FILE* DeviceSystem::console()
{
    return stdout;
}
