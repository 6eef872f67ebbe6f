// SPDX-License-Identifier: Apache-2.0
// apply changes a record image the way the player changes its stored
// record, prints the player's trace, and keeps the settings text file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <ostream>

#include "companion_fixtures.h"
#include "tool_run.h"

namespace {

TEST(Apply, writes_the_record_and_the_trace_as_the_player_does_and_keeps_the_file)
{
    ScratchFolder folder;
    const std::string record = folder.path("player.settings");
    const std::string text = folder.path("settings.txt");
    write_whole_file(record, std::string(SETTINGS_RECORD_SIZE, '\0'));
    write_whole_file(text, full_text());

    const ToolRun applied = run_tool(folder, {"apply", text, record});
    EXPECT_EQ(applied.status, 0) << applied.all();
    EXPECT_EQ(read_whole_file(record), record_file(full_record()));
    EXPECT_EQ(read_whole_file(text), full_text());
    EXPECT_EQ(applied.out.rfind("Reading previous settings, size 3192...\n@@@@[NETWORK]:RJ45,Disable/RJ45/WiFi\n", 0), 0u)
        << applied.out;
    // Unlike the player's trace, the remark on a password's line is left out
    // too: it may be a further word of the password.
    EXPECT_NE(applied.out.find("\n@@@@[WiFi_Encryption]:,\n"), std::string::npos) << applied.out;
    EXPECT_NE(applied.out.find("\nrecord saved: 3192 bytes written to " + record + "\n"), std::string::npos);
    EXPECT_NE(applied.out.find("\nsummary: 57 applied, 0 unchanged, 0 ignored, 0 refused;"), std::string::npos);
}

struct StoredFileCase {
    const char* name;
    std::string (*before)();
    std::string (*after)();
    const char* warning;
};

// Test names and failure messages show the row by its name.
void PrintTo(const StoredFileCase& row, std::ostream* out)
{
    *out << row.name;
}

PlayerSettings with_dhcp_on()
{
    PlayerSettings settings = full_record();
    write_code(settings, Field::DHCP, 164);
    return settings;
}

// The player writes the first 3192 bytes in place: a longer file keeps its
// tail, a shorter one grows to a whole record.
const std::array stored_file_cases = {
    StoredFileCase{"longer_file_keeps_its_tail", [] { return record_file(with_dhcp_on()) + "tail"; },
                   [] { return record_file(full_record()) + "tail"; }, ""},
    StoredFileCase{"shorter_file_becomes_a_whole_record", [] { return std::string(100, '\0'); },
                   [] { return record_file(full_record()); },
                   "player_settings: warning: {record} holds 100 of the 3192 bytes of a record; the rest reads as zero\n"},
};

class ApplyToStoredFile : public testing::TestWithParam<StoredFileCase> {};

TEST_P(ApplyToStoredFile, writes_the_record_in_place)
{
    ScratchFolder folder;
    const std::string record = folder.path("player.settings");
    write_whole_file(record, GetParam().before());
    write_whole_file(folder.path("settings.txt"), full_text());

    const ToolRun applied = run_tool(folder, {"apply", folder.path("settings.txt"), record});
    EXPECT_EQ(applied.status, 0) << applied.all();
    EXPECT_EQ(read_whole_file(record), GetParam().after());
    std::string warning = GetParam().warning;
    if (const std::size_t at = warning.find("{record}"); at != std::string::npos)
        warning.replace(at, 8, record);
    EXPECT_EQ(applied.err, warning);
}

INSTANTIATE_TEST_SUITE_P(Records, ApplyToStoredFile, testing::ValuesIn(stored_file_cases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Apply, a_file_that_changes_nothing_leaves_the_record_unwritten)
{
    ScratchFolder folder;
    const std::string record = folder.path("player.settings");
    write_whole_file(record, record_file(full_record()));
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, record.c_str(), old, 0), 0);
    write_whole_file(folder.path("settings.txt"), text_without("[NETWORK]"));

    const ToolRun applied = run_tool(folder, {"apply", folder.path("settings.txt"), record});
    EXPECT_EQ(applied.status, 1) << applied.all();
    EXPECT_NE(applied.out.find("\nnothing changed: the record is left untouched\n"), std::string::npos) << applied.out;
    EXPECT_NE(applied.out.find("tells why 56 entries were not taken"), std::string::npos) << applied.out;
    struct stat info {};
    stat(record.c_str(), &info);
    EXPECT_EQ(info.st_mtim.tv_sec, 1000000000);
}

// A wireless name that would set the terminal's title, and a byte that
// would end its line, reach the technician's screen escaped.
TEST(Apply, escapes_bytes_a_terminal_would_act_on_in_its_trace)
{
    ScratchFolder folder;
    const std::string record = folder.path("player.settings");
    write_whole_file(record, record_file(full_record()));
    write_whole_file(folder.path("settings.txt"), text_with_value("[WiFi_SSID]", "\x1B]0;owned\x07\\Net\x9B"));

    const ToolRun applied = run_tool(folder, {"apply", folder.path("settings.txt"), record});
    EXPECT_EQ(applied.status, 0) << applied.all();
    EXPECT_NE(applied.out.find("\n@@@@[WiFi_SSID]:\\x1B]0;owned\\x07\\\\Net\\x9B,ssid\n"), std::string::npos)
        << applied.out;
    EXPECT_EQ(applied.out.find('\x1B'), std::string::npos);
    EXPECT_EQ(applied.out.find('\x07'), std::string::npos);
}

TEST(Apply, never_creates_a_missing_record)
{
    ScratchFolder folder;
    write_whole_file(folder.path("settings.txt"), full_text());
    const ToolRun applied = run_tool(folder, {"apply", folder.path("settings.txt"), folder.path("player.settings")});
    EXPECT_EQ(applied.status, 2);
    EXPECT_EQ(applied.err, "player_settings: " + folder.path("player.settings") + ": No such file or directory\n");
    EXPECT_EQ(applied.out, "");
    EXPECT_FALSE(file_exists(folder.path("player.settings")));
}

} // namespace
