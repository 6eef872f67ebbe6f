/*
 * Stands in for the device during a fuzz run: commands, program starts and waits are only noted as
 * text events, in order, and none is carried out. Device paths lead into a temporary folder of the
 * object's own, and console output collects in memory. One object can serve many inputs if reset()
 * runs between them; the destructor deletes the folder.
 */
#include "fuzz_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

// A memory file system keeps the synchronous writes of the record cheap.
std::string make_root()
{
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/boot_setup_fuzz.XXXXXX";
    // mkdtemp writes the final name over the X's in place, so `pattern` then holds the real
    // folder.
    if (!mkdtemp(pattern.data()))
        fuzz_fail("a temporary folder can be made");
    return pattern;
}

} // namespace

void fuzz_fail(const char* rule)
{
    std::fprintf(stderr, "\nfuzz check failed: %s\n", rule);
    std::fflush(stderr);
    std::abort();
}

FuzzSystem::FuzzSystem() : root_(make_root())
{
    for (std::size_t i = 0; i < device_paths.size(); ++i) {
        // path() indexes by the enum's value, so DevicePath must keep the order of device_paths.
        paths_[i] = root_ + device_paths[i];
        std::filesystem::create_directories(std::filesystem::path(paths_[i]).parent_path());
    }
    console_ = open_memstream(&output_, &output_size_);
}

FuzzSystem::~FuzzSystem()
{
    // Closing comes first: the stream uses the buffer until then, and afterwards freeing it is
    // left to the caller.
    std::fclose(console_);
    std::free(output_);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

void FuzzSystem::run_shell(const char* command_line)
{
    events_.push_back(std::string("sh: ") + command_line);
}

void FuzzSystem::run_program(const char* tool, std::span<const char* const> arguments)
{
    std::string event = std::string("run: ") + tool;
    // Brackets keep arguments apart: "a b" and "c" give " [a b] [c]".
    for (const char* argument : arguments)
        event += std::string(" [") + argument + "]";
    events_.push_back(event);
}

void FuzzSystem::wait_seconds(unsigned seconds)
{
    events_.push_back("wait: " + std::to_string(seconds));
}

const char* FuzzSystem::path(DevicePath which) const
{
    return paths_[static_cast<std::size_t>(which)].c_str();
}

std::FILE* FuzzSystem::console()
{
    return console_;
}

void FuzzSystem::reset()
{
    events_.clear();
    std::fclose(console_);
    std::free(output_);
    output_ = nullptr;
    output_size_ = 0;
    console_ = open_memstream(&output_, &output_size_);
    // Only the files go; the folders made by the constructor stay for the next input.
    for (const std::string& file : paths_)
        unlink(file.c_str());
}

std::string FuzzSystem::output()
{
    // An open_memstream buffer and its size are current only after a flush or close.
    std::fflush(console_);
    return std::string(output_, output_size_);
}

void FuzzSystem::put_file(DevicePath which, const std::uint8_t* data, std::size_t size)
{
    const int fd = open(path(which), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    FUZZ_CHECK(fd >= 0, "a device file can be made");
    // A short write continues from `done`; size 0 skips the loop and leaves an empty file.
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote = write(fd, data + done, size - done);
        FUZZ_CHECK(wrote > 0, "a device file can be written");
        done += static_cast<std::size_t>(wrote);
    }
    close(fd);
}

bool FuzzSystem::get_file(DevicePath which, std::string& content) const
{
    content.clear();
    const int fd = open(path(which), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, static_cast<std::size_t>(got));
    close(fd);
    return true;
}
