// SPDX-License-Identifier: Apache-2.0
#include "settings/record_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "run_state.h"
#include "settings/record_write.h"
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

// The file is never created or truncated here: the player application owns
// it, and a longer file keeps its tail. The record counts as saved only when
// the write took all its bytes and the fsync succeeded: O_SYNC already waits
// for the storage, and the fsync reports what the write may not have (an
// error on the storage after the write returned). A failed fsync leaves
// `last_count` at -1, as a failed open does, so the start ends with 255 and
// not with the 120 of a whole save.
bool save_settings(RunState& state, System& system)
{
    const int fd = open(system.path(DevicePath::settings_record), record_save_flags());
    if (fd < 0) {
        state.last_count = -1;
        return false;
    }
    state.last_count = write_record(fd, state.m_settings, system);
    const bool synced = fsync(fd) == 0;
    close(fd);
    if (!synced)
        state.last_count = -1;
    return state.last_count == static_cast<int>(SETTINGS_RECORD_SIZE);
}
