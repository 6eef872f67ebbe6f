// The seam for the fuzz targets: every device path lies under one folder
// on a memory file system, made once per process, and shell lines, programs
// and waits are recorded, never run. Nothing here starts a process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "startup/system.h"

class FuzzSystem final : public System {
public:
    FuzzSystem();
    ~FuzzSystem();
    FuzzSystem(const FuzzSystem&) = delete;
    FuzzSystem& operator=(const FuzzSystem&) = delete;

    void run_shell(const char* command_line) override;
    void run_program(const char* tool, std::span<const char* const> arguments) override;
    void wait_seconds(unsigned seconds) override;
    const char* path(DevicePath which) const override;
    std::FILE* console() override;

    // Forgets the events and the console, and removes every device file.
    void reset();
    // "sh: LINE", "run: TOOL [ARG]..." or "wait: N", in order.
    const std::vector<std::string>& events() const { return events_; }
    std::string output();

    void put_file(DevicePath which, const std::uint8_t* data, std::size_t size);
    // False when the file does not exist.
    bool get_file(DevicePath which, std::string& content) const;

private:
    std::string root_;
    std::string paths_[device_paths.size()];
    std::vector<std::string> events_;
    char* output_ = nullptr;
    std::size_t output_size_ = 0;
    std::FILE* console_ = nullptr;
};

// Stops the run with a message naming the broken rule; libFuzzer then keeps
// the input that broke it.
[[noreturn]] void fuzz_fail(const char* rule);
#define FUZZ_CHECK(condition, rule)                                                                                   \
    do {                                                                                                              \
        if (!(condition))                                                                                             \
            fuzz_fail(rule);                                                                                          \
    } while (false)
