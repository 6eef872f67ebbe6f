// SPDX-License-Identifier: Apache-2.0
#include "player_settings/named_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <vector>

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
    // Asked of the open descriptor rather than the path, so the answer is about the very file that
    // was opened, even if the path is renamed meanwhile.
    if (fstat(fd, &info) != 0) {
        // Saved first because close() may overwrite errno.
        const int error_number = errno;
        close(fd);
        report_errno(err, path, error_number);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        // A folder can be opened read-only, so it gets as far as this check and is reported with
        // the system's own wording.
        if (S_ISDIR(info.st_mode))
            report_errno(err, path, EISDIR);
        else
            report_file_error(err, path, "not a regular file");
        return -1;
    }
    // The descriptor now belongs to the caller, who must close it.
    return fd;
}

// The file's first bytes and its length; false after reporting why they
// cannot be read.
bool recognise_named_file(const char* path, FileRecognition& file, std::FILE* err)
{
    const int fd = open_regular(path, err);
    if (fd < 0)
        return false;
    std::vector<std::uint8_t> head(file_head_bytes);
    std::size_t length = 0;
    struct stat info {};
    // A failed fstat() skips the loop and falls through to the shared close and report below.
    bool read_whole = fstat(fd, &info) == 0;
    // One read() may return less than was asked for, so reading goes on until the head is full or
    // the file ends. A 300-byte file arriving as 200 and then 100 bytes ends with length 300, if
    // the head has room for it.
    while (read_whole && length < head.size()) {
        const ssize_t got = read(fd, head.data() + length, head.size() - length);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero bytes means end of file and counts as success; only a negative result marks the
        // read as failed.
        read_whole = got >= 0;
        if (got <= 0)
            break;
        length += static_cast<std::size_t>(got);
    }
    const int error_number = errno;
    close(fd);
    if (!read_whole) {
        report_errno(err, path, error_number);
        return false;
    }
    // A file that grows while it is read is as long as what was read of it.
    const std::uint64_t size = std::max<std::uint64_t>(static_cast<std::uint64_t>(info.st_size), length);
    // Only the bytes really read are passed on, not the zeros that fill the rest of the head. If
    // fstat() gave 100 bytes but 120 were read, size is 120.
    file = recognise_file({head.data(), length}, size);
    return true;
}

void report_misfit(std::FILE* err, const NamedFile& named, const FileRecognition& file)
{
    std::fputs("player_settings: ", err);
    print_misfit(err, named.path, file, named.slot);
    std::fputc('\n', err);
}

} // namespace

// Works in two passes, because a swap can only be seen once both files are recognised. A null path
// stands for a file that was not named and is passed over throughout.
bool check_named_files(std::string_view command, std::span<const NamedFile> files, std::FILE* err)
{
    // Entries past this number are not looked at, so it must grow before a command names more
    // files.
    constexpr std::size_t most_files = 4;
    std::array<FileRecognition, most_files> recognised{};
    for (std::size_t i = 0; i < files.size() && i < most_files; ++i)
        if (files[i].path != nullptr && !recognise_named_file(files[i].path, recognised[i], err))
            return false;
    bool usable = true;
    for (std::size_t i = 0; i < files.size() && i < most_files; ++i) {
        if (files[i].path == nullptr || fits(recognised[i].kind, files[i].slot))
            continue;
        // Every other file is tried, earlier ones included. A swap ends the check with one message
        // about the pair, in place of a misfit line for this file.
        for (std::size_t j = 0; j < files.size() && j < most_files; ++j)
            if (j != i && files[j].path != nullptr &&
                are_swapped(recognised[i], files[i].slot, recognised[j], files[j].slot)) {
                std::fprintf(err, "player_settings: %.*s: ", static_cast<int>(command.size()), command.data());
                print_swapped(err, files[i].path, recognised[i], files[j].path, recognised[j]);
                std::fprintf(err, "; name them the other way round (see 'player_settings %.*s --help')\n",
                             static_cast<int>(command.size()), command.data());
                return false;
            }
        // The loop goes on after a misfit, so one run reports the other misfits as well.
        report_misfit(err, files[i], recognised[i]);
        usable = false;
    }
    return usable;
}

// On failure neither settings nor *read is touched. A caller that does not need the byte count may
// pass null for read.
bool load_named_record(const char* path, PlayerSettings& settings, std::FILE* err, int* read)
{
    // Opened only to have a missing or irregular file reported here; the descriptor is closed at
    // once, and the load below is given the path.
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
    // Taken before fclose(), which may change errno.
    const int error_number = errno;
    std::fclose(silent);
    if (state.last_count < 0) {
        report_errno(err, path, error_number);
        return false;
    }
    // The negative case has returned above, which the cast relies on: -1 would turn into a huge
    // number and pass as a full record. A short record, even one of 0 bytes, is only warned about
    // and still loads.
    if (static_cast<std::size_t>(state.last_count) < SETTINGS_RECORD_SIZE)
        std::fprintf(err, "player_settings: warning: %s holds %d of the %u bytes of a record; the rest reads as zero\n",
                     path, state.last_count, static_cast<unsigned>(SETTINGS_RECORD_SIZE));
    settings = state.m_settings;
    if (read != nullptr)
        *read = state.last_count;
    return true;
}

// The caller owns the descriptor returned and closes it; -1 means the reason has already been
// reported.
int open_named_text(const char* path, std::FILE* err)
{
    return open_regular(path, err);
}
