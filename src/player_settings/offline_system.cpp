// SPDX-License-Identifier: Apache-2.0
#include "player_settings/offline_system.h"

OfflineSystem::OfflineSystem(const char* record, const char* text, std::FILE* console)
    : record_(record), text_(text), console_(console)
{
}

// The settings code never starts tools or waits on its own; were it to, the
// command would still touch nothing beyond the two files it was given.
void OfflineSystem::run_shell(const char*) {}

void OfflineSystem::run_program(const char*, std::span<const char* const>) {}

void OfflineSystem::wait_seconds(unsigned) {}

// An empty path makes every open and unlink fail, so the message file, the
// resolver file and the others are never touched.
const char* OfflineSystem::path(DevicePath which) const
{
    switch (which) {
    case DevicePath::settings_record:
        return record_;
    case DevicePath::settings_text:
        return text_;
    default:
        return "";
    }
}

std::FILE* OfflineSystem::console()
{
    return console_;
}
