// SPDX-License-Identifier: Apache-2.0
#include "memory_output.h"

#include <sys/mman.h>
#include <unistd.h>

#include "fuzz_check.h"
#include "settings/text_import.h"

std::FILE* restart_output(MemoryOutput& output)
{
    if (output.file == nullptr)
        output.file = open_memstream(&output.text, &output.size);
    FUZZ_CHECK(output.file != nullptr, "a memory stream can be opened");
    std::rewind(output.file);
    return output.file;
}

// The size becomes the position, so nothing of a longer earlier output is
// counted.
std::string_view output_text(MemoryOutput& output)
{
    FUZZ_CHECK(std::fflush(output.file) == 0, "a memory stream takes what is written");
    return {output.text, output.size};
}

int memory_file(std::string_view content)
{
    static const int fd = memfd_create("fuzz_input", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0, "a memory file can be made");
    // Written over the last content, then cut to its size.
    FUZZ_CHECK(pwrite(fd, content.data(), content.size(), 0) == static_cast<ssize_t>(content.size()) &&
                   ftruncate(fd, static_cast<off_t>(content.size())) == 0 && lseek(fd, 0, SEEK_SET) == 0,
               "a memory file takes its content");
    return fd;
}

namespace {

ssize_t discard(void*, const char*, std::size_t size)
{
    return static_cast<ssize_t>(size);
}

} // namespace

// A stream that takes every write without a system call: one to /dev/null
// made a write for every buffer a report filled.
std::FILE* discarded_output()
{
    static std::FILE* const sink = fopencookie(nullptr, "w", {nullptr, discard, nullptr, nullptr});
    FUZZ_CHECK(sink != nullptr, "a stream that discards its output can be opened");
    return sink;
}

void replay_in_memory(std::span<const std::uint8_t> text, Replay& replay)
{
    replay_settings_text(memory_file({reinterpret_cast<const char*>(text.data()), text.size()}), replay);
}

bool apply_in_memory(std::span<const std::uint8_t> text, PlayerSettings& settings)
{
    return apply_settings_text(memory_file({reinterpret_cast<const char*>(text.data()), text.size()}), settings,
                               discarded_output());
}
