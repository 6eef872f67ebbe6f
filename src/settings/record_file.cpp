// SPDX-License-Identifier: Apache-2.0
#include "settings/record_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "run_state.h"
#include "startup/system.h"

void load_settings(RunState& state, System& system)
{
    state.m_settings = PlayerSettings{};
    const int fd = open(system.path(DevicePath::settings_record), O_RDONLY | O_SYNC | O_CLOEXEC);
    if (fd < 0) {
        state.last_count = 0;
        return;
    }
    std::fprintf(system.console(), "Reading previous settings, size %u...\n",
                 static_cast<unsigned>(SETTINGS_RECORD_SIZE));
    state.last_count = static_cast<int>(read(fd, state.m_settings.bytes.data(), SETTINGS_RECORD_SIZE));
    close(fd);
}

// The power-cut suites' self-check builds (tools/crash-states), which they
// must catch; never ship either. BOOT_SETUP_SAVE_IN_TWO_REQUESTS saves the
// record in two synchronous writes, leaving it torn between them;
// BOOT_SETUP_DELETE_BEFORE_FSYNC writes it without O_SYNC and deletes the
// text file just before the fsync, a window of milliseconds.
#if defined(BOOT_SETUP_DELETE_BEFORE_FSYNC)
constexpr int record_save_flags = O_WRONLY | O_CLOEXEC;
#else
constexpr int record_save_flags = O_WRONLY | O_SYNC | O_CLOEXEC;
#endif

#if defined(BOOT_SETUP_SAVE_IN_TWO_REQUESTS)
namespace {

int write_in_two_requests(int fd, const PlayerSettings& settings)
{
    constexpr unsigned half = SETTINGS_RECORD_SIZE / 2;
    const auto first = write(fd, settings.bytes.data(), half);
    if (first != static_cast<ssize_t>(half))
        return static_cast<int>(first);
    const auto second = write(fd, settings.bytes.data() + half, SETTINGS_RECORD_SIZE - half);
    return second < 0 ? -1 : static_cast<int>(half + static_cast<unsigned>(second));
}

} // namespace
#endif

// The file is never created or truncated here: the player application owns
// it, and a longer file keeps its tail. One synchronous write carries the
// whole record. The record counts as saved only when that write took all
// its bytes and the fsync succeeded: O_SYNC already waits for the storage,
// and the fsync reports what the write may not have (an error on the
// storage after the write returned).
bool save_settings(RunState& state, System& system)
{
    const int fd = open(system.path(DevicePath::settings_record), record_save_flags);
    if (fd < 0) {
        state.last_count = -1;
        return false;
    }
#if defined(BOOT_SETUP_SAVE_IN_TWO_REQUESTS)
    state.last_count = write_in_two_requests(fd, state.m_settings);
#else
    state.last_count = static_cast<int>(write(fd, state.m_settings.bytes.data(), SETTINGS_RECORD_SIZE));
#endif
#if defined(BOOT_SETUP_DELETE_BEFORE_FSYNC)
    unlink(system.path(DevicePath::settings_text));
#endif
    const bool synced = fsync(fd) == 0;
    close(fd);
    return state.last_count == static_cast<int>(SETTINGS_RECORD_SIZE) && synced;
}
