// SPDX-License-Identifier: Apache-2.0
// The record's write as the power-cut suites' self-check builds make it
// (tools/crash-states), which those suites must catch losing or tearing
// settings. CMake compiles this file instead of record_write.cpp only when
// one of the two switches is on; never ship it.
//   BOOT_SETUP_SAVE_IN_TWO_REQUESTS  the record saved in two synchronous
//                                    writes, torn between them;
//   BOOT_SETUP_DELETE_BEFORE_FSYNC   the record written without O_SYNC and
//                                    the text file deleted just before the
//                                    fsync, a window of milliseconds.
#include "settings/record_write.h"

#include <fcntl.h>
#include <unistd.h>

#include "startup/system.h"

#if !defined(BOOT_SETUP_SAVE_IN_TWO_REQUESTS) && !defined(BOOT_SETUP_DELETE_BEFORE_FSYNC)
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

int write_bytes(int fd, const PlayerSettings& settings)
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

} // namespace

int write_record(int fd, const PlayerSettings& settings, [[maybe_unused]] System& system)
{
    const int written = write_bytes(fd, settings);
#if defined(BOOT_SETUP_DELETE_BEFORE_FSYNC)
    unlink(system.path(DevicePath::settings_text));
#endif
    return written;
}
