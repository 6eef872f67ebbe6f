// SPDX-License-Identifier: Apache-2.0
// The one seam between the start-up phases and the outside world: starting
// tools, waiting, the console and the absolute paths of the files the
// phases touch. The shipped program uses the device's fixed paths and real
// processes; tests hand every phase a recording stand-in rooted in a
// temporary directory.
#pragma once

#include <array>
#include <cstdio>
#include <span>

enum class DevicePath : unsigned char {
    settings_record,
    settings_text,
    settings_message,
    hardware_status,
    resolver_file,
    dhcp_lease,
};

inline constexpr std::array<const char*, 6> device_paths = {
    "/home/player.settings",
    "/mnt/QuillonSetting.txt",
    "/mnt/message1.txt",
    "/proc/driver/em8xxx/0/resources",
    "/etc/resolv.conf",
    "/tmp/DHCP.txt",
};

class System {
public:
    // Hands the line unchanged to the command interpreter and waits for it.
    virtual void run_shell(const char* command_line) = 0;
    // Starts the tool found on the search path with these arguments, one by
    // one and without a command interpreter, and waits for it.
    virtual void run_program(const char* tool, std::span<const char* const> arguments) = 0;
    virtual void wait_seconds(unsigned seconds) = 0;
    virtual const char* path(DevicePath which) const = 0;
    virtual std::FILE* console() = 0;

protected:
    ~System() = default;
};
