/*
 * Writes the bytes to a fresh file in the target's own directory, flushes it and renames it over
 * the path, so a reader finds either the old content or the complete new one. The rename runs only
 * when writing, flushing and closing all succeeded. The first failure supplies the errno reported,
 * and the temporary file is then removed.
 */
#include "companion/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "companion/arguments.h"

namespace {

// Beside the path, so that the rename stays within one file system.
bool temporary_name_beside(const char* path, char (&name)[PATH_MAX])
{
    const std::string_view whole = path;
    const std::size_t slash = whole.rfind('/');
    const std::size_t base = slash == std::string_view::npos ? 0 : slash + 1;
    // For "/etc/a.conf" base is 5 and the name is "/etc/.a.conf.XXXXXX"; mkostemp fills in the six
    // X.
    const int length = std::snprintf(name, sizeof name, "%.*s.%s.XXXXXX", static_cast<int>(base), path, path + base);
    return length > 0 && static_cast<std::size_t>(length) < sizeof name;
}

bool write_all(int fd, const char* bytes, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = write(fd, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

bool replace_private_file(const char* path, const char* bytes, std::size_t length, std::FILE* err)
{
    char temporary[PATH_MAX];
    if (!temporary_name_beside(path, temporary)) {
        report_errno(err, path, ENAMETOOLONG);
        return false;
    }
    const int fd = mkostemp(temporary, O_CLOEXEC);
    if (fd < 0) {
        report_errno(err, path, errno);
        return false;
    }
    bool placed = fchmod(fd, 0600) == 0 && write_all(fd, bytes, length) && fsync(fd) == 0;
    // Saved here because close and unlink may overwrite errno.
    int error_number = errno;
    // The descriptor is closed in every case, but a close error counts only when nothing failed
    // earlier.
    if (close(fd) != 0 && placed) {
        placed = false;
        error_number = errno;
    }
    if (placed && rename(temporary, path) != 0) {
        placed = false;
        error_number = errno;
    }
    if (!placed) {
        unlink(temporary);
        report_errno(err, path, error_number);
    }
    return placed;
}
