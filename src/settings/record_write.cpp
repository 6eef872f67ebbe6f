// SPDX-License-Identifier: Apache-2.0
#include "settings/record_write.h"

#include <fcntl.h>
#include <unistd.h>

// Synchronous writes: the write returns once the storage holds the bytes.
int record_save_flags()
{
    return O_WRONLY | O_SYNC | O_CLOEXEC;
}

// One write carries the whole record, so a power cut finds it all old or
// all new, never torn between two requests.
int write_record(int fd, const PlayerSettings& settings, System&)
{
    return static_cast<int>(write(fd, settings.bytes.data(), SETTINGS_RECORD_SIZE));
}
