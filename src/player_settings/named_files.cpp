// SPDX-License-Identifier: Apache-2.0
#include "player_settings/named_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "player_settings/arguments.h"
#include "player_settings/offline_system.h"
#include "run_state.h"
#include "settings/record_file.h"

namespace {

// Opens a regular file read-only; -1 after reporting why not. O_NONBLOCK
// keeps a named pipe from stalling the open; it changes nothing for a
// regular file.
int open_regular(const char* path, std::FILE* err)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        report_errno(err, path, errno);
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        const int error_number = errno;
        close(fd);
        report_errno(err, path, error_number);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        if (S_ISDIR(info.st_mode))
            report_errno(err, path, EISDIR);
        else
            report_file_error(err, path, "not a regular file");
        return -1;
    }
    return fd;
}

} // namespace

bool load_named_record(const char* path, PlayerSettings& settings, std::FILE* err, int* read)
{
    const int fd = open_regular(path, err);
    if (fd < 0)
        return false;
    close(fd);
    // The player's own load, with its console line sent nowhere.
    std::FILE* silent = std::fopen("/dev/null", "we");
    if (silent == nullptr) {
        report_errno(err, "/dev/null", errno);
        return false;
    }
    RunState state;
    OfflineSystem system(path, "", silent);
    load_settings(state, system);
    const int error_number = errno;
    std::fclose(silent);
    if (state.last_count < 0) {
        report_errno(err, path, error_number);
        return false;
    }
    if (static_cast<std::size_t>(state.last_count) < SETTINGS_RECORD_SIZE)
        std::fprintf(err, "player_settings: warning: %s holds %d of the %u bytes of a record; the rest reads as zero\n",
                     path, state.last_count, static_cast<unsigned>(SETTINGS_RECORD_SIZE));
    settings = state.m_settings;
    if (read != nullptr)
        *read = state.last_count;
    return true;
}

int open_named_text(const char* path, std::FILE* err)
{
    return open_regular(path, err);
}
