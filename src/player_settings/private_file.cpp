// SPDX-License-Identifier: Apache-2.0
#include "player_settings/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "player_settings/arguments.h"

namespace {

// Beside the path, so that the rename stays within one file system.
bool temporary_name_beside(const char* path, char (&name)[PATH_MAX])
{
    const std::string_view whole = path;
    const std::size_t slash = whole.rfind('/');
    // For "/etc/a.conf" the slash is at 4 and base is 5, giving "/etc/.a.conf.XXXXXX"; a bare
    // "a.conf" has base 0 and gives ".a.conf.XXXXXX".
    const std::size_t base = slash == std::string_view::npos ? 0 : slash + 1;
    const int length = std::snprintf(name, sizeof name, "%.*s.%s.XXXXXX", static_cast<int>(base), path, path + base);
    // snprintf returns the length it wanted, so a value of PATH_MAX or more means the name was cut
    // and has lost part of the X's mkostemp needs.
    return length > 0 && static_cast<std::size_t>(length) < sizeof name;
}

} // namespace

bool begin_private_file(const char* path, PrivateFile& file, std::FILE* err)
{
    file.out = nullptr;
    if (!temporary_name_beside(path, file.temporary)) {
        report_errno(err, path, ENAMETOOLONG);
        return false;
    }
    // mkostemp replaces the X's in file.temporary itself, which is the name later renamed or
    // unlinked.
    const int fd = mkostemp(file.temporary, O_CLOEXEC);
    if (fd < 0) {
        report_errno(err, path, errno);
        return false;
    }
    // mkostemp's mode is narrowed by the umask; the file gets 0600 exactly.
    file.out = fchmod(fd, 0600) == 0 ? fdopen(fd, "w") : nullptr;
    if (file.out == nullptr) {
        // Reported before the clean-up, because close and unlink may change errno.
        report_errno(err, path, errno);
        close(fd);
        unlink(file.temporary);
        return false;
    }
    return true;
}

bool finish_private_file(PrivateFile& file, bool written, const char* path, std::FILE* err)
{
    // The data must be on the storage before the rename, or a power cut could leave the path
    // naming an incomplete file.
    bool placed = written && std::fflush(file.out) == 0 && fsync(fileno(file.out)) == 0;
    int error_number = errno;
    // The stream is closed on failure too; an earlier error keeps its number.
    if (std::fclose(file.out) != 0 && placed) {
        placed = false;
        error_number = errno;
    }
    file.out = nullptr;
    if (placed && rename(file.temporary, path) != 0) {
        placed = false;
        error_number = errno;
    }
    if (!placed) {
        unlink(file.temporary);
        if (written)
            report_errno(err, path, error_number);
    }
    return placed;
}

bool replace_private_file(const char* path, const char* bytes, std::size_t length, std::FILE* err)
{
    PrivateFile file;
    if (!begin_private_file(path, file, err))
        return false;
    // Flushing here lets a full disk count as a failed write, reported once.
    const bool written = std::fwrite(bytes, 1, length, file.out) == length && std::fflush(file.out) == 0;
    if (!written)
        report_errno(err, path, errno);
    return finish_private_file(file, written, path, err);
}
