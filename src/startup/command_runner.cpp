// SPDX-License-Identifier: Apache-2.0
#include "startup/command_runner.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

namespace {

constexpr std::size_t max_arguments = 8;

// Every child starts with no signal blocked and every signal at its default,
// whatever boot_setup inherited from init or set for itself (it ignores
// SIGPIPE): a DHCP client that started with TERM or USR1 blocked or ignored
// could never be stopped or renewed.
bool reset_signals_in_child(posix_spawnattr_t& attributes)
{
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    return posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
           posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
           posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
}

bool start(pid_t& pid, const char* file, const char* const argv[], bool search_path)
{
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return false;
    auto* args = const_cast<char* const*>(argv);
    const bool started =
        reset_signals_in_child(attributes) &&
        (search_path ? posix_spawnp(&pid, file, nullptr, &attributes, args, environ)
                     : posix_spawn(&pid, file, nullptr, &attributes, args, environ)) == 0;
    posix_spawnattr_destroy(&attributes);
    return started;
}

// Standard output is flushed first, so the trace and the tool's own output
// stay in order when standard output is a file or a pipe. A tool that
// cannot be started changes nothing: the run goes on.
void start_and_wait(const char* file, const char* const argv[], bool search_path)
{
    std::fflush(nullptr);
    pid_t pid;
    if (!start(pid, file, argv, search_path))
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
