// SPDX-License-Identifier: Apache-2.0
// import_text FILE: applies a settings text file to an empty record with the
// program's own import code and nothing else (no device files, no console),
// so that its time and memory can be set beside `cat FILE >/dev/null`.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "settings/record_layout.h"
#include "settings/text_import.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: import_text FILE\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    std::FILE* console = std::fopen("/dev/null", "we");
    if (fd < 0 || !console) {
        std::perror(argv[1]);
        return 1;
    }
    PlayerSettings settings;
    const bool changed = apply_settings_text(fd, settings, console);
    close(fd);
    std::fclose(console);
    return changed ? 0 : 3;
}
