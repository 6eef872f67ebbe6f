#include "startup/command_runner.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

namespace {

constexpr std::size_t max_arguments = 8;

// Standard output is flushed first, so the trace and the tool's own output
// stay in order when standard output is a file or a pipe. A tool that
// cannot be started changes nothing: the run goes on.
void start_and_wait(const char* file, const char* const argv[], bool search_path)
{
    std::fflush(nullptr);
    pid_t pid;
    auto* args = const_cast<char* const*>(argv);
    const int failed = search_path ? posix_spawnp(&pid, file, nullptr, nullptr, args, environ)
                                   : posix_spawn(&pid, file, nullptr, nullptr, args, environ);
    if (failed)
        return;
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

void run_shell(const char* command_line)
{
    const char* const argv[] = {"sh", "-c", command_line, nullptr};
    start_and_wait("/bin/sh", argv, false);
}

void run_program(const char* tool, std::span<const char* const> arguments)
{
    const char* argv[max_arguments + 2] = {tool};
    if (arguments.size() > max_arguments)
        return;
    for (std::size_t i = 0; i < arguments.size(); ++i)
        argv[i + 1] = arguments[i];
    start_and_wait(tool, argv, true);
}
