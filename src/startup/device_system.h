// SPDX-License-Identifier: Apache-2.0
// The seam as the shipped program uses it: the device's fixed paths, real
// processes, real waits and standard output.
#pragma once

#include "startup/system.h"

class DeviceSystem final : public System {
public:
    void run_shell(const char* command_line) override;
    void run_program(const char* tool, std::span<const char* const> arguments) override;
    void wait_seconds(unsigned seconds) override;
    const char* path(DevicePath which) const override;
    std::FILE* console() override;
};
