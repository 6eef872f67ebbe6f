// SPDX-License-Identifier: Apache-2.0
// A stand-in for the seam: every path lies under a fresh temporary folder
// (on a memory file system when there is one, which keeps the synchronous
// writes of the record cheap), and shell lines, programs and waits are
// recorded in order instead of run. Unit tests and fuzz targets share it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "startup/system.h"

class RecordingSystem final : public System {
public:
    RecordingSystem();
    ~RecordingSystem();
    RecordingSystem(const RecordingSystem&) = delete;
    RecordingSystem& operator=(const RecordingSystem&) = delete;

    void run_shell(const char* command_line) override;
    void run_program(const char* tool, std::span<const char* const> arguments) override;
    void wait_seconds(unsigned seconds) override;
    const char* path(DevicePath which) const override;
    std::FILE* console() override;

    // Each event as a line: "sh: LINE", "run: TOOL [ARG] [ARG]" or "wait: N".
    const std::vector<std::string>& events() const { return events_; }
    std::string transcript() const;
    std::string output();
    // The same without a copy, valid until the console is next written or
    // forgotten: for a fuzz target, which reads it once an input.
    std::string_view output_view();

    // Forgets the events and the console; the device files stay: for a
    // caller that sets every device file it looks at itself.
    void forget_events_and_console();

    void put_file(DevicePath which, std::string_view content);
    std::optional<std::string> file(DevicePath which) const;
    const std::string& root() const { return root_; }

    // The DHCP client's lease file appears after this many waits that follow
    // the client's start (never when negative).
    int lease_after_waits = -1;

private:
    std::string root_;
    std::string paths_[device_paths.size()];
    std::vector<std::string> events_;
    char* output_ = nullptr;
    std::size_t output_size_ = 0;
    std::FILE* console_ = nullptr;
    int waits_since_client_ = -1;
};

std::string read_whole_file(const std::string& path);
void write_whole_file(const std::string& path, const std::string& content);
