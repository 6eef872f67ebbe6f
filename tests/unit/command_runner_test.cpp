// The real command runner, started on harmless tools with standard output
// sent to a file, as on the device when the console goes to a log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "recording_system.h"
#include "startup/command_runner.h"

namespace {

class CommandRunnerTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/boot_setup_runner.XXXXXX";
        folder = mkdtemp(pattern);
        log = folder + "/console.log";
        std::fflush(stdout);
        saved_stdout = dup(STDOUT_FILENO);
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
    void TearDown() override
    {
        restore_stdout();
        std::filesystem::remove_all(folder);
    }
    void restore_stdout()
    {
        if (saved_stdout < 0)
            return;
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
    const std::string hostile = "a b;touch " + marker + " $(touch " + marker + ") 'q\"";
    run_program("printf", std::array<const char*, 2>{"<%s>\n", hostile.c_str()});
    EXPECT_EQ(console(), "<" + hostile + ">\n");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(CommandRunnerTest, the_shell_line_is_handed_over_unchanged)
{
    run_shell(("printf '%s|' one \"two three\" > " + folder + "/out").c_str());
    EXPECT_EQ(read_whole_file(folder + "/out"), "one|two three|");
}

TEST_F(CommandRunnerTest, a_background_line_returns_while_the_tool_runs_on)
{
    const std::string done = folder + "/done";
    run_shell(("sleep 2 && touch " + done + " &").c_str());
    EXPECT_FALSE(std::filesystem::exists(done));
}

TEST_F(CommandRunnerTest, a_missing_tool_changes_nothing)
{
    run_program("boot-setup-no-such-tool", std::array<const char*, 1>{"x"});
    std::printf("went on\n");
    EXPECT_EQ(console(), "went on\n");
}

} // namespace
