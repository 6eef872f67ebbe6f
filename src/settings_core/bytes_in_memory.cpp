// SPDX-License-Identifier: Apache-2.0
#include "settings_core/bytes_in_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "settings/text_import.h"

namespace {

#ifdef __EMSCRIPTEN__
// The page's file system lives in memory already; a file unlinked while
// open has no name left.
int create_unnamed_file()
{
    char name[] = "/tmp/settings.XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0)
        unlink(name);
    return fd;
}

int create_file_with_path(char (&path)[40])
{
    // mkstemp writes the real name over the six X in place, so path afterwards holds the name to
    // open and to remove.
    std::snprintf(path, sizeof path, "/tmp/start.XXXXXX");
    return mkstemp(path);
}

void remove_file_with_path(const char* path)
{
    unlink(path);
}
#else
int create_unnamed_file()
{
    return memfd_create("settings", MFD_CLOEXEC);
}

// Opening the link reopens the memory file itself, truncation included.
int create_file_with_path(char (&path)[40])
{
    const int fd = memfd_create("start", MFD_CLOEXEC);
    // The text needs at most 25 of the 40 bytes: 14 for the prefix, 10 for the largest descriptor
    // number, 1 for the terminator.
    if (fd >= 0)
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return fd;
}

void remove_file_with_path(const char*) {}
#endif

} // namespace

bool write_all(int fd, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        // A write that stores nothing counts as a failure, since going on with the same bytes
        // could loop without end.
        if (written <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

int open_bytes_as_file(std::span<const std::uint8_t> bytes)
{
    const int fd = create_unnamed_file();
    if (fd < 0)
        return -1;
    // Writing leaves the offset at the end, where a reader would find no bytes, hence the step
    // back to 0.
    if (!write_all(fd, bytes) || lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool open_path_in_memory(PathInMemory& file, std::span<const std::uint8_t> bytes)
{
    file.fd = create_file_with_path(file.path);
    if (file.fd < 0)
        return false;
    // The path is tested for reading and writing because the caller opens the file by name, not
    // through this descriptor.
    if (!write_all(file.fd, bytes) || access(file.path, R_OK | W_OK) != 0) {
        close_path_in_memory(file);
        return false;
    }
    return true;
}

long read_path_in_memory(const PathInMemory& file, std::span<char> room)
{
    std::size_t got = 0;
    while (got < room.size()) {
        // pread takes its own offset, so the descriptor's position is neither used nor moved. A
        // file longer than the room is cut at its size without a sign, and no terminator is added.
        const ssize_t read_now = pread(file.fd, room.data() + got, room.size() - got, static_cast<off_t>(got));
        if (read_now < 0)
            return -1;
        if (read_now == 0)
            break;
        got += static_cast<std::size_t>(read_now);
    }
    return static_cast<long>(got);
}

void close_path_in_memory(PathInMemory& file)
{
    if (file.fd < 0)
        return;
    close(file.fd);
    remove_file_with_path(file.path);
    // The reset puts fd back to -1, which makes a second close do nothing.
    file = PathInMemory{};
}

bool replay_settings_bytes(std::span<const std::uint8_t> text, Replay& replay)
{
    const int fd = open_bytes_as_file(text);
    if (fd < 0)
        return false;
    replay_settings_text(fd, replay);
    close(fd);
    return true;
}

bool apply_settings_bytes(std::span<const std::uint8_t> text, PlayerSettings& settings)
{
    const int fd = open_bytes_as_file(text);
    std::FILE* silent = std::fopen("/dev/null", "we");
    // Both the file and the trace's sink must exist before the import runs, so false also covers a
    // failure to make either. Whichever was opened is closed below.
    const bool changed = fd >= 0 && silent != nullptr && apply_settings_text(fd, settings, silent);
    if (silent != nullptr)
        std::fclose(silent);
    if (fd >= 0)
        close(fd);
    return changed;
}
