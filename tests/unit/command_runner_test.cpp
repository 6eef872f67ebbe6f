// SPDX-License-Identifier: Apache-2.0
// The real command runner, started on harmless tools with standard output
// sent to a file, as on the device when the console goes to a log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <string>
#include <tuple>

#include "recording_system.h"
#include "startup/command_runner.h"

namespace {

// Starts real child processes and checks what they print and which signal state they begin with.
// The fixture points standard output at a log file; a test runs its tools and then calls
// console(), which puts the real output back before it reads the log, so tools whose output
// matters must run before that call. The signal tests add blocked or ignored signals to the test
// process itself, let grep print its own status from /proc, and read the masks out of that report.
class CommandRunnerTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/boot_setup_runner.XXXXXX";
        folder = mkdtemp(pattern);
        log = folder + "/console.log";
        // Text already buffered for the real output has to leave now, or it would end up in the
        // log.
        std::fflush(stdout);
        saved_stdout = dup(STDOUT_FILENO);
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Child processes inherit this same open file, so they share its write offset with the
        // test and each writes on where the other stopped.
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
    void TearDown() override
    {
        // Covers the tests that never call console(); after a call to it this does nothing.
        restore_stdout();
        std::filesystem::remove_all(folder);
    }
    void restore_stdout()
    {
        if (saved_stdout < 0)
            return;
        // Must come while descriptor 1 is still the log, or the last printf text would go to the
        // real output.
        std::fflush(stdout);
        dup2(saved_stdout, STDOUT_FILENO);
        close(saved_stdout);
        saved_stdout = -1;
    }
    std::string console()
    {
        restore_stdout();
        return read_whole_file(log);
    }

    std::string folder;
    std::string log;
    int saved_stdout = -1;
};

TEST_F(CommandRunnerTest, the_trace_and_the_tools_output_stay_in_order)
{
    // This text may still sit in the stdio buffer when a tool writes straight to the descriptor,
    // so the expected order relies on a flush before each tool starts.
    std::printf("before shell\n");
    run_shell("echo from shell");
    std::printf("before program\n");
    run_program("echo", std::array<const char*, 2>{"from", "program"});
    std::printf("after\n");
    EXPECT_EQ(console(), "before shell\nfrom shell\nbefore program\nfrom program\nafter\n");
}

TEST_F(CommandRunnerTest, a_value_reaches_the_program_as_one_argument_untouched)
{
    const std::string marker = folder + "/ran";
    // A shell on the way would split this at the spaces or create the marker through the semicolon
    // or the $(...).
    const std::string hostile = "a b;touch " + marker + " $(touch " + marker + ") 'q\"";
    run_program("printf", std::array<const char*, 2>{"<%s>\n", hostile.c_str()});
    EXPECT_EQ(console(), "<" + hostile + ">\n");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(CommandRunnerTest, the_shell_line_is_handed_over_unchanged)
{
    // Quotes and redirection work only if a shell gets the line intact. The printf tool reuses its
    // format for each argument, which gives one| and then two three|.
    run_shell(("printf '%s|' one \"two three\" > " + folder + "/out").c_str());
    EXPECT_EQ(read_whole_file(folder + "/out"), "one|two three|");
}

TEST_F(CommandRunnerTest, a_background_line_returns_while_the_tool_runs_on)
{
    const std::string done = folder + "/done";
    // A runner that waited for the background job would return after the touch, and the file would
    // exist.
    run_shell(("sleep 2 && touch " + done + " &").c_str());
    EXPECT_FALSE(std::filesystem::exists(done));
}

TEST_F(CommandRunnerTest, a_missing_tool_changes_nothing)
{
    run_program("boot-setup-no-such-tool", std::array<const char*, 1>{"x"});
    std::printf("went on\n");
    EXPECT_EQ(console(), "went on\n");
}

// The signal state boot_setup may inherit from init: some signals blocked,
// some ignored (boot_setup itself ignores SIGPIPE).
struct InheritedSignals {
    const char* name;
    std::initializer_list<int> blocked;
    std::initializer_list<int> ignored;
};

// The names become part of the gtest names, so they hold only letters, digits and underscores.
constexpr InheritedSignals inherited_signals[] = {
    {"term_usr1_and_usr2_blocked", {SIGTERM, SIGUSR1, SIGUSR2}, {}},
    {"pipe_term_and_hup_ignored", {}, {SIGPIPE, SIGTERM, SIGHUP}},
    {"some_blocked_and_others_ignored", {SIGINT, SIGCHLD, SIGALRM}, {SIGUSR1, SIGQUIT, SIGPIPE}},
};

void PrintTo(const InheritedSignals& row, std::ostream* out)
{
    *out << row.name;
}

enum class Runner { program, shell };

void PrintTo(Runner runner, std::ostream* out)
{
    *out << (runner == Runner::program ? "run_program" : "run_shell");
}

// The tool prints the blocked and ignored signals it started with.
void run_signal_report(Runner runner)
{
    // /proc/self is the process that opens it, so grep reports its own masks; by way of the shell
    // these are what the shell passed on.
    if (runner == Runner::program)
        run_program("grep", std::array<const char*, 3>{"-E", "^Sig(Blk|Ign):", "/proc/self/status"});
    else
        run_shell("grep -E '^Sig(Blk|Ign):' /proc/self/status");
}

std::uint64_t reported_mask(const std::string& report, const std::string& name)
{
    const std::size_t at = report.find(name + ":\t");
    // A report without the line yields all ones, so a tool that did not run fails the test instead
    // of passing as 0. The 2 skips the colon and the tab.
    return at == std::string::npos ? ~std::uint64_t{0} : std::stoull(report.substr(at + name.size() + 2), nullptr, 16);
}

// Signals 32 up to SIGRTMIN belong to the C library, whose posix_spawn
// leaves them ignored in every child; no tool can use them. Under qemu-user
// the tools started are the host's own programs and the emulator keeps host
// realtime signals of its own ignored (34 and 35), so there every signal
// from 32 on is outside the program's reach.
std::uint64_t library_signals()
{
#ifdef TESTS_UNDER_EMULATOR
    const int end = 65;
#else
    // Signal n is bit n - 1. With SIGRTMIN at 34 the loop covers 32 and 33, giving the mask
    // 0x180000000.
    const int end = SIGRTMIN;
#endif
    std::uint64_t mask = 0;
    for (int signal = 32; signal < end; ++signal)
        mask |= std::uint64_t{1} << (signal - 1);
    return mask;
}

class ChildSignalsTest : public CommandRunnerTest,
                         public testing::WithParamInterface<std::tuple<InheritedSignals, Runner>> {
protected:
    void SetUp() override
    {
        CommandRunnerTest::SetUp();
        const InheritedSignals& inherited = std::get<0>(GetParam());
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int signal : inherited.blocked)
            sigaddset(&blocked, signal);
        // SIG_BLOCK adds to the present mask, and the old one is kept for TearDown.
        sigprocmask(SIG_BLOCK, &blocked, &saved_mask);
        for (int signal : inherited.ignored) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigaction(signal, &ignore, &saved_actions[signal]);
        }
    }
    void TearDown() override
    {
        for (int signal : std::get<0>(GetParam()).ignored)
            sigaction(signal, &saved_actions[signal], nullptr);
        // Setting the whole saved mask leaves a signal blocked if it was so before the test, which
        // unblocking the row's signals would not.
        sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
        CommandRunnerTest::TearDown();
    }

    sigset_t saved_mask{};
    // Indexed by signal number; only the entries of the row's ignored signals are filled and read
    // back.
    struct sigaction saved_actions[NSIG] {};
};

TEST_P(ChildSignalsTest, a_child_starts_with_no_signal_blocked_or_ignored)
{
    run_signal_report(std::get<1>(GetParam()));
    const std::string report = console();
    EXPECT_EQ(reported_mask(report, "SigBlk"), 0u) << report;
    EXPECT_EQ(reported_mask(report, "SigIgn") & ~library_signals(), 0u) << report;
}

INSTANTIATE_TEST_SUITE_P(Inherited, ChildSignalsTest,
                         testing::Combine(testing::ValuesIn(inherited_signals),
                                          testing::Values(Runner::program, Runner::shell)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) +
                                    (std::get<1>(test.param) == Runner::program ? "_by_run_program" : "_by_run_shell");
                         });

} // namespace
