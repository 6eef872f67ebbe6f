// SPDX-License-Identifier: Apache-2.0
#include "device_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "fuzz_check.h"

void put_device_file(const System& system, DevicePath which, std::string_view content)
{
    // O_TRUNC drops the former content, so a 3-byte file put over a 10-byte one ends up 3 bytes
    // long.
    const int fd = open(system.path(which), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    FUZZ_CHECK(fd >= 0, "a device file can be created");
    const ssize_t written = write(fd, content.data(), content.size());
    close(fd);
    // A single write has to take everything; a short count stops the run instead of being
    // continued. Empty content passes as 0 == 0.
    FUZZ_CHECK(written == static_cast<ssize_t>(content.size()), "a device file can be written whole");
}

void remove_device_file(const System& system, DevicePath which)
{
    // A file already missing counts as removed, so callers need not test for it first.
    FUZZ_CHECK(unlink(system.path(which)) == 0 || errno == ENOENT, "a device file can be removed");
}

bool device_file_exists(const System& system, DevicePath which)
{
    return access(system.path(which), F_OK) == 0;
}

bool read_device_file(const System& system, DevicePath which, std::string& content)
{
    content.clear();
    const int fd = open(system.path(which), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        FUZZ_CHECK(errno == ENOENT, "a device file is either there and readable or missing");
        return false;
    }
    char chunk[4096];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0)
        content.append(chunk, static_cast<std::size_t>(got));
    close(fd);
    // The loop ends on 0 at the end of the file and on -1 for an error; only the first passes.
    FUZZ_CHECK(got == 0, "a device file can be read to its end");
    return true;
}
