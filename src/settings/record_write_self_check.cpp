// SPDX-License-Identifier: Apache-2.0
// The record's write as the power-cut suites' self-check builds make it
// (tools/crash-states), which those suites must catch losing or tearing
// settings. CMake compiles this file instead of record_write.cpp only when
// one of the two switches is on; never ship it.
//   BOOT_SETUP_SAVE_IN_TWO_REQUESTS  the record saved in two synchronous
//                                    writes, torn between them;
//   BOOT_SETUP_DELETE_BEFORE_FSYNC   the record written without O_SYNC and
//                                    the text file deleted just before the
//                                    fsync, a window of milliseconds;
//   BOOT_SETUP_TRUNCATE_BEFORE_WRITE the whole file truncated to nothing,
//                                    then written again in one synchronous
//                                    write (tools/syscall-states);
//   BOOT_SETUP_RENAME_WITHOUT_FSYNC  the whole file written to a new file
//                                    that is renamed over the record and
//                                    the folder fsynced, the new file's
//                                    data never (tools/syscall-states).
#include "settings/record_write.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <array>
#include <cstdint>

#include "startup/system.h"

#if !defined(BOOT_SETUP_SAVE_IN_TWO_REQUESTS) && !defined(BOOT_SETUP_DELETE_BEFORE_FSYNC) && \
    !defined(BOOT_SETUP_TRUNCATE_BEFORE_WRITE) && !defined(BOOT_SETUP_RENAME_WITHOUT_FSYNC)
#error "record_write_self_check.cpp is only for the self-check builds"
#endif

int record_save_flags()
{
#if defined(BOOT_SETUP_DELETE_BEFORE_FSYNC)
    return O_WRONLY | O_CLOEXEC;
#else
    return O_WRONLY | O_SYNC | O_CLOEXEC;
#endif
}

namespace {

#if defined(BOOT_SETUP_TRUNCATE_BEFORE_WRITE) || defined(BOOT_SETUP_RENAME_WITHOUT_FSYNC)
// The whole file as the save leaves it: the new record, then the player
// application's tail as it was (up to the buffer's size).
struct WholeFile {
    std::array<std::uint8_t, 65536> bytes{};
    unsigned size = 0;
};

bool whole_file(const char* path, const PlayerSettings& settings, WholeFile& file)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto got = read(fd, file.bytes.data(), file.bytes.size());
    close(fd);
    if (got < 0)
        return false;
    file.size = static_cast<unsigned>(got) < SETTINGS_RECORD_SIZE ? SETTINGS_RECORD_SIZE : static_cast<unsigned>(got);
    memcpy(file.bytes.data(), settings.bytes.data(), SETTINGS_RECORD_SIZE);
    return true;
}
#endif

#if defined(BOOT_SETUP_TRUNCATE_BEFORE_WRITE)
int write_bytes(int fd, const PlayerSettings& settings, System& system)
{
    WholeFile file;
    if (!whole_file(system.path(DevicePath::settings_record), settings, file) || ftruncate(fd, 0) != 0)
        return -1;
    const auto written = write(fd, file.bytes.data(), file.size);
    return written == static_cast<ssize_t>(file.size) ? static_cast<int>(SETTINGS_RECORD_SIZE) : -1;
}
#elif defined(BOOT_SETUP_RENAME_WITHOUT_FSYNC)
int write_bytes(int, const PlayerSettings& settings, System& system)
{
    const char* path = system.path(DevicePath::settings_record);
    WholeFile file;
    std::array<char, 256> temporary{};
    std::array<char, 256> folder{};
    const char* slash = strrchr(path, '/');
    if (!whole_file(path, settings, file) || slash == nullptr ||
        snprintf(temporary.data(), temporary.size(), "%s.new", path) >= static_cast<int>(temporary.size()) ||
        snprintf(folder.data(), folder.size(), "%.*s", static_cast<int>(slash - path), path) >=
            static_cast<int>(folder.size()))
        return -1;
    const int fd = open(temporary.data(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    const auto written = write(fd, file.bytes.data(), file.size);
    close(fd);
    if (written != static_cast<ssize_t>(file.size) || rename(temporary.data(), path) != 0)
        return -1;
    const int folder_fd = open(folder[0] != '\0' ? folder.data() : "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = folder_fd >= 0 && fsync(folder_fd) == 0;
    if (folder_fd >= 0)
        close(folder_fd);
    return synced ? static_cast<int>(SETTINGS_RECORD_SIZE) : -1;
}
#else
int write_bytes(int fd, const PlayerSettings& settings, System&)
{
#if defined(BOOT_SETUP_SAVE_IN_TWO_REQUESTS)
    constexpr unsigned half = SETTINGS_RECORD_SIZE / 2;
    const auto first = write(fd, settings.bytes.data(), half);
    if (first != static_cast<ssize_t>(half))
        return static_cast<int>(first);
    const auto second = write(fd, settings.bytes.data() + half, SETTINGS_RECORD_SIZE - half);
    return second < 0 ? -1 : static_cast<int>(half + static_cast<unsigned>(second));
#else
    return static_cast<int>(write(fd, settings.bytes.data(), SETTINGS_RECORD_SIZE));
#endif
}
#endif

} // namespace

int write_record(int fd, const PlayerSettings& settings, [[maybe_unused]] System& system)
{
    const int written = write_bytes(fd, settings, system);
#if defined(BOOT_SETUP_DELETE_BEFORE_FSYNC)
    unlink(system.path(DevicePath::settings_text));
#endif
    return written;
}
