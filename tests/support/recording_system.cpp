// SPDX-License-Identifier: Apache-2.0
#include "recording_system.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// Gives the start-up code a private temporary tree and an in-memory console. Commands and waits
// become strings in one event list, and console text collects in a buffer that is flushed before
// it is read. A udhcpc shell line starts a count of waits, and the wait that reaches
// lease_after_waits creates the lease file, so the caller decides when a lease turns up.
RecordingSystem::RecordingSystem()
{
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/boot_setup_test.XXXXXX";
    root_ = mkdtemp(pattern.data());
    for (std::size_t i = 0; i < device_paths.size(); ++i) {
        paths_[i] = root_ + device_paths[i];
        std::filesystem::create_directories(std::filesystem::path(paths_[i]).parent_path());
    }
    console_ = open_memstream(&output_, &output_size_);
}

RecordingSystem::~RecordingSystem()
{
    // fclose still flushes into the buffer, so it comes before the free; the buffer of
    // open_memstream belongs to the caller.
    std::fclose(console_);
    std::free(output_);
    std::filesystem::remove_all(root_);
}

void RecordingSystem::run_shell(const char* command_line)
{
    events_.push_back(std::string("sh: ") + command_line);
    if (std::string(command_line).starts_with("udhcpc "))
        waits_since_client_ = 0;
}

void RecordingSystem::run_program(const char* tool, std::span<const char* const> arguments)
{
    std::string event = std::string("run: ") + tool;
    for (const char* argument : arguments)
        event += std::string(" [") + argument + "]";
    events_.push_back(event);
}

void RecordingSystem::wait_seconds(unsigned seconds)
{
    events_.push_back("wait: " + std::to_string(seconds));
    // With lease_after_waits at 2, the client's start sets the count to 0, the first wait makes it
    // 1 and the second writes the lease. Waits before a client start leave the count at -1.
    if (waits_since_client_ >= 0 && ++waits_since_client_ == lease_after_waits)
        put_file(DevicePath::dhcp_lease, "lease\n");
}

const char* RecordingSystem::path(DevicePath which) const
{
    return paths_[static_cast<std::size_t>(which)].c_str();
}

std::FILE* RecordingSystem::console()
{
    return console_;
}

std::string RecordingSystem::transcript() const
{
    std::string all;
    for (const std::string& event : events_)
        all += event + "\n";
    return all;
}

std::string RecordingSystem::output()
{
    return std::string(output_view());
}

std::string_view RecordingSystem::output_view()
{
    // open_memstream brings output_ and output_size_ up to date only on a flush or close.
    std::fflush(console_);
    return std::string_view(output_, output_size_);
}

// Fuzz targets start afresh once an input, so this keeps the console's
// stream (its size becomes the position again).
void RecordingSystem::forget_events_and_console()
{
    events_.clear();
    waits_since_client_ = -1;
    std::rewind(console_);
    std::fflush(console_);
}

void RecordingSystem::put_file(DevicePath which, std::string_view content)
{
    write_whole_file(path(which), std::string(content));
}

std::optional<std::string> RecordingSystem::file(DevicePath which) const
{
    // Tells a missing file (nullopt) from an empty one (an empty string).
    if (!std::filesystem::exists(path(which)))
        return std::nullopt;
    return read_whole_file(path(which));
}

std::string read_whole_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void write_whole_file(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}
