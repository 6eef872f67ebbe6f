#include "settings_core/bytes_in_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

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
#else
int create_unnamed_file()
{
    return memfd_create("settings", MFD_CLOEXEC);
}
#endif

bool write_all(int fd, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

int open_bytes_as_file(std::span<const std::uint8_t> bytes)
{
    const int fd = create_unnamed_file();
    if (fd < 0)
        return -1;
    if (!write_all(fd, bytes) || lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    return fd;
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
    const bool changed = fd >= 0 && silent != nullptr && apply_settings_text(fd, settings, silent);
    if (silent != nullptr)
        std::fclose(silent);
    if (fd >= 0)
        close(fd);
    return changed;
}
