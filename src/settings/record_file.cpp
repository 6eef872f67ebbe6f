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

// The file is never created or truncated here: the player application owns
// it, and a longer file keeps its tail.
void save_settings(RunState& state, System& system)
{
    const int fd = open(system.path(DevicePath::settings_record), O_WRONLY | O_SYNC | O_CLOEXEC);
    if (fd < 0) {
        state.last_count = -1;
        return;
    }
    state.last_count = static_cast<int>(write(fd, state.m_settings.bytes.data(), SETTINGS_RECORD_SIZE));
    fsync(fd);
    close(fd);
}
