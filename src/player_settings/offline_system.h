// SPDX-License-Identifier: Apache-2.0
// The seam as player_settings uses it: the record and the settings text file
// are the ones the technician names, no tool is ever started, no wait is
// made, and every other device path names nothing.
#pragma once

#include "startup/system.h"

class OfflineSystem final : public System {
public:
    OfflineSystem(const char* record, const char* text, std::FILE* console);

    void run_shell(const char* command_line) override;
    void run_program(const char* tool, std::span<const char* const> arguments) override;
    void wait_seconds(unsigned seconds) override;
    const char* path(DevicePath which) const override;
    std::FILE* console() override;

private:
    const char* record_;
    const char* text_;
    std::FILE* console_;
};
