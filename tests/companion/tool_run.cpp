// SPDX-License-Identifier: Apache-2.0
#include "tool_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

// Gives a test a temporary folder and runs the player_settings program as a child process in it.
// The child's standard output and error go to two files in that ScratchFolder, which are read back
// into a ToolRun and removed once the child has ended. The child gets the test's own environment
// through environ.
extern char** environ;

namespace {

// The emulator a cross build runs its programs under, word by word; none
// in a native build.
std::vector<std::string> launcher_words()
{
    std::vector<std::string> words;
    std::string launcher = PLAYER_SETTINGS_LAUNCHER;
    for (std::size_t start = 0; start < launcher.size();) {
        // Without another bar, find gives npos and the min turns it into the end of the text:
        // "a|b" gives "a" with bar 1, then "b" with bar 3, and start 4 ends the loop.
        const std::size_t bar = std::min(launcher.find('|', start), launcher.size());
        words.push_back(launcher.substr(start, bar - start));
        start = bar + 1;
    }
    return words;
}

} // namespace

ScratchFolder::ScratchFolder()
{
    // mkdtemp writes the unique name over the X's in place, so root_ takes the pattern only
    // afterwards.
    std::string pattern = std::filesystem::temp_directory_path() / "player_settings_test.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

ToolRun run_tool(const ScratchFolder& folder, const std::vector<std::string>& arguments)
{
    const std::string out_path = folder.path(".tool_stdout");
    const std::string err_path = folder.path(".tool_stderr");
    std::vector<std::string> words = launcher_words();
    words.push_back(PLAYER_SETTINGS_PROGRAM);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into words, so words must not change from here until the spawn.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string program = words.front();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + program);
    int wait_status = 0;
    while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    ToolRun run;
    // A child killed by a signal gets the shell's form of status: signal 9 gives 137.
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    run.out = read_whole_file(out_path);
    run.err = read_whole_file(err_path);
    std::filesystem::remove(out_path);
    std::filesystem::remove(err_path);
    return run;
}

bool file_exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}
