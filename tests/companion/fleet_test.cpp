// SPDX-License-Identifier: Apache-2.0
// fleet writes one settings file per row of a roster, each the file export
// writes for that player's record, and writes nothing while any row or the
// roster's header is wrong.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <filesystem>
#include <map>
#include <ostream>
#include <vector>

#include "companion_fixtures.h"
#include "tool_run.h"

namespace {

// A player as the roster below sets it: the full record with these values.
struct Player {
    // The group and the sync type are record codes, not words. Compared with the roster below, 841
    // is Group01, 842 is Group02, 45 is Master and 46 is Slave.
    const char* name;
    const char* address;
    std::int32_t group;
    std::int32_t sync_type;
};

constexpr std::array players = {
    Player{"Lobby-1", "198.51.100.21", 841, 45},
    Player{"Lobby-2", "198.51.100.22", 841, 46},
    Player{"Foyer", "198.51.100.30", 842, 46},
};

constexpr const char* good_roster = "DeviceName,IPAddress,Group,SYNCType\n"
                                    "Lobby-1,198.51.100.21,Group01,Master\n"
                                    "Lobby-2,198.51.100.22,Group01,Slave\n"
                                    "Foyer,198.51.100.30,Group02,Slave\n";

// Builds the expected record without the tool: the starting record with the four columns of the
// roster set directly. Fields that have no column keep their starting values.
PlayerSettings record_of(const Player& player)
{
    PlayerSettings settings = full_record();
    write_text(settings, Field::DeviceName, player.name);
    write_text(settings, Field::IPAddress, player.address);
    write_code(settings, Field::Group, player.group);
    write_code(settings, Field::SYNCType, player.sync_type);
    return settings;
}

// What export writes for this record.
std::string exported(const ScratchFolder& folder, const PlayerSettings& settings)
{
    // The record goes through a temporary file in the scratch folder, removed again below so that
    // it does not show up in what a test finds there later.
    write_whole_file(folder.path("expected.settings"), record_file(settings));
    const ToolRun run = run_tool(folder, {"export", folder.path("expected.settings")});
    EXPECT_EQ(run.status, 0) << run.err;
    std::filesystem::remove(folder.path("expected.settings"));
    return run.out;
}

std::string player_file(const ScratchFolder& folder, const std::string& name)
{
    return folder.path("fleet/" + name + "/QuillonSetting.txt");
}

// Looks at the path itself and not at what a link points to. A missing file gives 0, which matches
// none of the modes the tests expect.
unsigned mode_of(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Writes the roster and runs fleet with it. The roster and the output folder have the same paths
// on every call, so a second call in one test replaces the roster but meets the output of the
// first.
ToolRun run_fleet(const ScratchFolder& folder, const std::string& roster, const std::string& start)
{
    write_whole_file(folder.path("roster.csv"), roster);
    return run_tool(folder, {"fleet", folder.path("roster.csv"), "--from", start, "-o", folder.path("fleet")});
}

// The starting settings in one of the two forms fleet takes, built when the test runs.
struct StartCase {
    const char* name;
    std::string (*start_file)();
};

void PrintTo(const StartCase& row, std::ostream* out)
{
    *out << row.name;
}

// The full record and the settings file it was made from start the same.
const std::array start_cases = {
    StartCase{"a_record", [] { return record_file(full_record()); }},
    StartCase{"a_settings_file", full_text},
};

class FleetFromGoodRoster : public testing::TestWithParam<StartCase> {};

// The expected file comes from export itself, run on a record with the same values. The two
// commands are held to the same output, and a change of the text format needs no change here.
TEST_P(FleetFromGoodRoster, writes_for_each_player_the_file_export_writes_for_its_record)
{
    ScratchFolder folder;
    write_whole_file(folder.path("start"), GetParam().start_file());

    const ToolRun run = run_fleet(folder, good_roster, folder.path("start"));
    ASSERT_EQ(run.status, 0) << run.all();
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("line 2    \"Lobby-1\"           ok\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("wrote 3 settings files"), std::string::npos) << run.out;
    for (const Player& player : players) {
        const std::string path = player_file(folder, player.name);
        EXPECT_EQ(read_whole_file(path), exported(folder, record_of(player))) << player.name;
        EXPECT_EQ(mode_of(path), 0600u) << player.name;
    }
    // Counts what stands in the output folder, so an extra folder or a leftover temporary entry is
    // noticed as well.
    std::size_t folders = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path("fleet")))
        ++folders;
    EXPECT_EQ(folders, players.size());
}

INSTANTIATE_TEST_SUITE_P(Starts, FleetFromGoodRoster, testing::ValuesIn(start_cases),
                         [](const auto& row) { return std::string(row.param.name); });

// A roster, each with one thing wrong, and what the report says about it.
struct BadRoster {
    const char* name;
    const char* roster; // a row after two good ones, or the whole roster
    std::array<const char*, 2> expected; // in the report, in this order
    // When set, roster is a complete file; otherwise it is one row to be placed after the good
    // ones. The tests on headers set it, and for them the report must not mention any row.
    bool whole = false;
};

void PrintTo(const BadRoster& row, std::ostream* out)
{
    *out << row.name;
}

// Messages count columns from 1 in this order, so [DeviceName] is column 1 and [Log_Del] is column
// 5.
constexpr const char* header = "DeviceName,IPAddress,Group,SYNCType,Log_Del\n";
constexpr const char* good_rows = "Lobby-1,198.51.100.21,Group01,Master,7\n"
                                  "Lobby-2,198.51.100.22,Group01,Slave,7\n";

std::string roster_with_row(const char* row)
{
    return std::string(header) + good_rows + row + "\n";
}

// Limits are crossed narrowly where that tells most: the long address is four times 14 characters
// and 8 more, 64 against a limit of 63, and the long name has 19 against 17. A row with one
// expected text leaves the second pointer null. Names are checked as folder names, so a row can
// fail on its name although the settings field would take it. Names that differ in case alone
// collide, and both lines are reported.
const std::array bad_rosters = {
    BadRoster{"word_outside_the_list", "Foyer,198.51.100.30,Group11,Slave,7",
              {"line 4    \"Foyer\"             1 problem\n",
               "    [Group] (column 3): \"Group11\" is no word of this field; allowed: Group01, "}},
    BadRoster{"word_in_the_wrong_case", "Foyer,198.51.100.30,Group02,slave,7",
              {"[SYNCType] (column 4): \"slave\" is no word of this field (words are case-sensitive: \"Slave\"?)"}},
    BadRoster{"value_too_long",
              "Foyer,198.51.100.30.198.51.100.30.198.51.100.30.198.51.100.30.12345678,Group02,Slave,7",
              {"[IPAddress] (column 2): \"198.51.100.30.", "\" has 64 characters; this field takes at most 63\n"}},
    BadRoster{"name_too_long", "Foyer-of-the-hall-B,198.51.100.30,Group02,Slave,7",
              {"[DeviceName] (column 1): \"Foyer-of-the-hall-B\" has 19 characters; this field takes at most 17\n"}},
    BadRoster{"value_with_a_blank", "Foyer,198.51.100.30,Group02,Slave,\"7 days\"",
              {"[Log_Del] (column 5): \"7 days\" holds a blank"}},
    BadRoster{"number_out_of_range", "Foyer,198.51.100.30,Group02,Slave,263",
              {"[Log_Del] (column 5): \"263\" is no number from 0 to 255\n"}},
    BadRoster{"address_that_is_its_keys_remark", "Foyer,text:at-most-63-characters,Group02,Slave,7",
              {"line 4    \"Foyer\"             1 problem\n",
               "    [IPAddress] (column 2): \"text:at-most-63-characters\" is lost: it is the remark a settings file "
               "writes after this key, not a value"}},
    BadRoster{"choice_that_is_its_keys_remark", "Foyer,198.51.100.30,Group02,Master/Slave,7",
              {"[SYNCType] (column 4): \"Master/Slave\" is lost: it is the remark"}},
    BadRoster{"number_that_is_its_keys_remark", "Foyer,198.51.100.30,Group02,Slave,number:0-255",
              {"[Log_Del] (column 5): \"number:0-255\" is lost: it is the remark"}},
    BadRoster{"empty_name", ",198.51.100.30,Group02,Slave,7",
              {"[DeviceName] (column 1): empty: every player needs a name, which names its folder\n"}},
    BadRoster{"name_of_the_parent_folder", "..,198.51.100.30,Group02,Slave,7",
              {"[DeviceName] (column 1): \"..\" cannot name a folder: it names the folder itself or the one above\n"}},
    BadRoster{"name_with_a_slash", "a/b,198.51.100.30,Group02,Slave,7",
              {"[DeviceName] (column 1): \"a/b\" cannot name a folder: a stick and Windows refuse < > : \" / \\ | ? * "
               "in a name\n"}},
    BadRoster{"name_with_a_colon", "a:b,198.51.100.30,Group02,Slave,7",
              {"[DeviceName] (column 1): \"a:b\" cannot name a folder: a stick and Windows refuse"}},
    BadRoster{"name_with_wildcards", "a*b?,198.51.100.30,Group02,Slave,7",
              {"[DeviceName] (column 1): \"a*b?\" cannot name a folder: a stick and Windows refuse"}},
    BadRoster{"name_of_a_device", "CON,198.51.100.30,Group02,Slave,7",
              {"[DeviceName] (column 1): \"CON\" cannot name a folder: Windows keeps CON, PRN, AUX, NUL, COM1-COM9 "
               "and LPT1-LPT9, with any extension, for devices\n"}},
    BadRoster{"name_of_a_device_with_an_extension", "com1.lobby,198.51.100.30,Group02,Slave,7",
              {"[DeviceName] (column 1): \"com1.lobby\" cannot name a folder: Windows keeps"}},
    BadRoster{"name_with_a_final_dot", "Lobby-1.,198.51.100.30,Group02,Slave,7",
              {"[DeviceName] (column 1): \"Lobby-1.\" cannot name a folder: Windows drops a final dot, so it would be "
               "the folder of the name without it\n"}},
    BadRoster{"name_beyond_ascii", "Caf\xC3\xA9,198.51.100.30,Group02,Slave,7",
              {"line 4    \"Caf\\xC3\\xA9\"       1 problem\n",
               "[DeviceName] (column 1): \"Caf\\xC3\\xA9\" cannot name a folder: a name is kept to printable ASCII (no "
               "control byte, no letter beyond ASCII), so that every stick and computer compares names alike\n"}},
    BadRoster{"name_with_an_escape_sequence", "\x1B]0;owned\x07,198.51.100.30,Group02,Slave,7",
              {"line 4    \"\\x1B]0;owned\\x07\"", "[DeviceName] (column 1): \"\\x1B]0;owned\\x07\" cannot name a folder: "
                                                   "a name is kept to printable ASCII"}},
    BadRoster{"names_that_collide", "lobby-1,198.51.100.30,Group02,Slave,7",
              {"line 2    \"Lobby-1\"           1 problem\n"
               "    [DeviceName] (column 1): \"Lobby-1\" is also the name on line 4",
               "line 4    \"lobby-1\"           1 problem\n"
               "    [DeviceName] (column 1): \"lobby-1\" is also the name on line 2"}},
    BadRoster{"address_the_network_cannot_use", "Foyer,198.51.100.300,Group02,Slave,7",
              {"line 4    \"Foyer\"             1 problem\n"
               "    warning: [IPAddress] (position 3) = \"198.51.100.300\": 300 is above 255, so the player cannot use "
               "it; write four numbers from 0 to 255 with dots between them, such as 198.51.100.20 (the entry is "
               "still applied: the player checks none of this)\n"}},
    BadRoster{"address_of_the_starting_gateway", "Foyer,198.51.100.1,Group02,Slave,7",
              {"line 4    \"Foyer\"             1 problem\n"
               "    warning: [Gateway] (position 5) = \"198.51.100.1\": this is the player's own address ([IPAddress])"}},
    BadRoster{"cell_missing", "Foyer,198.51.100.30,Group02,Slave",
              {"line 4    \"Foyer\"             1 problem\n    the row has 4 cells; the header has 5\n"}},
    BadRoster{"broken_quoting", "Foyer,\"198.51.100.30,Group02,Slave,7",
              {"roster line 4: the quoting is broken here: this is no CSV table\n"}},
};

// Used by two tables, one of bad rows and one of bad headers; both go through the same test.
class FleetFromBadRoster : public testing::TestWithParam<BadRoster> {};

// A problem in one row must keep the files of the good rows from being written too. The problems
// are a result and not a failure of the command: they go to standard output with status 1, and
// standard error stays empty.
TEST_P(FleetFromBadRoster, reports_the_row_and_writes_nothing)
{
    ScratchFolder folder;
    write_whole_file(folder.path("start"), record_file(full_record()));

    const std::string roster = GetParam().whole ? GetParam().roster : roster_with_row(GetParam().roster);
    const ToolRun run = run_fleet(folder, roster, folder.path("start"));
    EXPECT_EQ(run.status, 1) << run.all();
    EXPECT_EQ(run.err, "");
    std::size_t from = 0;
    for (const char* expected : GetParam().expected) {
        // A row with a single expected text has a null pointer here, left by the initialisation of
        // the shorter list.
        if (expected == nullptr)
            break;
        const std::size_t at = run.out.find(expected, from);
        EXPECT_NE(at, std::string::npos) << "missing: " << expected << "\nin:\n" << run.out;
        // The next search starts where this text was found, which enforces the order. After a miss
        // the position stays, so the next text is still looked for in the rest of the report.
        from = at == std::string::npos ? from : at;
    }
    EXPECT_NE(run.out.find("\nnothing written: "), std::string::npos) << run.out;
    if (GetParam().whole) {
        EXPECT_EQ(run.out.find("\nline "), std::string::npos) << "a row was checked by a header that is wrong";
    }
    EXPECT_FALSE(file_exists(folder.path("fleet"))) << "something was written";
    // Looks for bytes below 0x20 other than the line break. The row with an escape sequence in its
    // name depends on this: its byte 0x1B must appear as the four characters \x1B, so that a
    // roster cannot steer the terminal.
    const auto control = std::find_if(run.out.begin(), run.out.end(), [](char c) { return c != '\n' && c >= 0 && c < 0x20; });
    EXPECT_EQ(control, run.out.end()) << "a control byte reached the terminal:\n" << run.out;
}

INSTANTIATE_TEST_SUITE_P(Rosters, FleetFromBadRoster, testing::ValuesIn(bad_rosters),
                         [](const auto& row) { return std::string(row.param.name); });

// With the header wrong, no cell can be assigned to a key, so rows are counted but not checked. In
// the row with '|' none of the three separators occurs, so the whole header is read as one unknown
// column name, with ',' reported as the separator.
const std::array bad_headers = {
    BadRoster{"unknown_key", "DeviceName,IPAddress,Volume\nLobby-1,198.51.100.21,11\n",
              {"roster line 1: column 3: \"Volume\" names no key of the settings file (keys are case-sensitive; the "
               "header was read as ','-separated, as cells are separated by ',', ';' or tab, whichever the header "
               "holds most)\n"},
              true},
    BadRoster{"separator_of_no_spreadsheet", "DeviceName|IPAddress\nLobby-1|198.51.100.21\nLobby-2|198.51.100.22\n",
              {"roster line 1: column 1: \"DeviceName|IPAddress\" names no key of the settings file (keys are "
               "case-sensitive; the header was read as ','-separated",
               "nothing written: the roster's header has problems; its 2 rows are checked once it is right\n"},
              true},
    BadRoster{"key_named_twice", "DeviceName,Group,[Group]\nLobby-1,Group01,Group02\n",
              {"roster line 1: column 3: \"[Group]\" names a key that an earlier column names too\n"}, true},
    BadRoster{"no_device_name_column", "IPAddress\n198.51.100.21\n",
              {"roster line 1: no DeviceName column: each player's file goes to a folder named by it\n"}, true},
    BadRoster{"no_player", "DeviceName,IPAddress\n", {"roster line 1: a header and no player\n"}, true},
    BadRoster{"empty", "", {"the roster is empty"}, true},
};

// The prefix has to differ from that of the other table for this fixture, since it begins the
// names of the tests.
INSTANTIATE_TEST_SUITE_P(Headers, FleetFromBadRoster, testing::ValuesIn(bad_headers),
                         [](const auto& row) { return std::string(row.param.name); });

// Rosters as spreadsheets and editors write them, each giving the first
// player of the good roster, and how fleet says it read them.
struct RosterForm {
    const char* name;
    const char* roster;
    // Rows that do not set this expect the comma. The others name the separator that fleet must
    // find from the header.
    const char* reading = "(read as ','-separated)";
};

void PrintTo(const RosterForm& row, std::ostream* out)
{
    *out << row.name;
}

// The byte-order mark is a literal of its own because a hexadecimal escape takes every hexadecimal
// digit that follows. Joined to "DeviceName", the D would become part of the last escape. The row
// of empty cells after the player must not count as a second player.
constexpr std::array roster_forms = {
    RosterForm{"byte_order_mark_and_cr_lf", "\xEF\xBB\xBF" "DeviceName,IPAddress,Group,SYNCType\r\n"
                                            "Lobby-1,198.51.100.21,Group01,Master\r\n"},
    RosterForm{"quoted_cells_and_keys_in_brackets", "\"[DeviceName]\",\"IPAddress\",[Group],SYNCType\n"
                                                    "\"Lobby-1\",\"198.51.100.21\",Group01,\"Master\"\n"},
    RosterForm{"blanks_around_cells_and_an_empty_last_row", "DeviceName, IPAddress ,Group,SYNCType\n"
                                                            "Lobby-1 , 198.51.100.21,Group01,Master\n,,,\n"},
    RosterForm{"columns_in_another_order_and_no_final_line_break", "SYNCType,Group,IPAddress,DeviceName\n"
                                                                   "Master,Group01,198.51.100.21,Lobby-1"},
    // A spreadsheet where the decimal mark is a comma saves CSV with ';'.
    RosterForm{"semicolons_a_byte_order_mark_and_cr_lf", "\xEF\xBB\xBF" "DeviceName;IPAddress;Group;SYNCType\r\n"
                                                        "Lobby-1;198.51.100.21;Group01;Master\r\n",
               "(read as ';'-separated)"},
    RosterForm{"semicolons_with_a_comma_in_a_quoted_cell", "DeviceName;IPAddress;\"Group\";SYNCType;AutoDownload_FTP_Path\n"
                                                          "Lobby-1;198.51.100.21;Group01;Master;\n",
               "(read as ';'-separated)"},
    RosterForm{"tabs_with_blanks_around_cells", "DeviceName\t IPAddress\tGroup\tSYNCType\r\n"
                                               "Lobby-1 \t198.51.100.21\t Group01\tMaster\r\n",
               "(read as tab-separated)"},
};

class FleetRosterForms : public testing::TestWithParam<RosterForm> {};

// Each form differs in its bytes and must lead to the same single player. The test compares the
// file written for that player with the export of the first player's record.
TEST_P(FleetRosterForms, are_read_as_the_same_table)
{
    ScratchFolder folder;
    write_whole_file(folder.path("start"), record_file(full_record()));

    const ToolRun run = run_fleet(folder, GetParam().roster, folder.path("start"));
    ASSERT_EQ(run.status, 0) << run.all();
    // The first two lines are compared in full and from the start of the output, so the separator,
    // the number of players and the absence of notes are all checked at once.
    EXPECT_EQ(run.out.rfind("fleet " + folder.path("roster.csv") + " " + GetParam().reading + " from record " +
                                folder.path("start") + ": 1 player\nline 2    \"Lobby-1\"           ok\n",
                            0),
              0u)
        << run.out;
    EXPECT_EQ(read_whole_file(player_file(folder, "Lobby-1")), exported(folder, record_of(players[0])));
}

INSTANTIATE_TEST_SUITE_P(Forms, FleetRosterForms, testing::ValuesIn(roster_forms),
                         [](const auto& row) { return std::string(row.param.name); });

// A value a row sets that the player never uses in the mode chosen: a note
// under the row, which stays ok and gets its file.
struct RowNoteCase {
    // One roster with a single player, and the note that must follow the row, or a null pointer
    // when nothing may follow it.
    const char* name;
    const char* roster;
    const char* note; // nullptr: the row has none
};

void PrintTo(const RowNoteCase& row, std::ostream* out)
{
    *out << row.name;
}

// The last two rows mark the limits of the notes. A name server is still used while DHCP is on,
// since the lease is said to give address, mask and gateway. An address that comes from the
// starting settings and not from the row is no mistake of the row, so it gets no note.
constexpr std::array row_note_cases = {
    RowNoteCase{"address_while_the_row_sets_dhcp_on", "DeviceName,DHCP,IPAddress\nLobby-1,On,198.51.100.21\n",
                "    note: [IPAddress] (position 3) = \"198.51.100.21\": IPAddress is ignored while DHCP is On (the "
                "player takes its address, mask and gateway from the DHCP lease)\n"},
    RowNoteCase{"wireless_name_on_the_wired_network", "DeviceName,WiFi_SSID\nLobby-1,LobbyNet\n",
                "    note: [WiFi_SSID] (position 7) = \"LobbyNet\": WiFi_SSID is ignored while NETWORK is RJ45 (the "
                "player uses the wired network and never sets up its wireless link)\n"},
    RowNoteCase{"name_server_while_the_network_is_disabled", "DeviceName,NETWORK,DNS\nLobby-1,Disable,198.51.100.53\n",
                "    note: [DNS] (position 6) = \"198.51.100.53\": DNS is ignored while NETWORK is Disable (the player "
                "sets up no network at all)\n"},
    RowNoteCase{"key_with_encryption_none", "DeviceName,NETWORK,Encryption_Mode,WiFi_Encryption\n"
                                            "Lobby-1,WiFi,None,roster-secret\n",
                "    note: [WiFi_Encryption] (position 9) = (hidden): [Encryption_Mode] is None, so the player joins "
                "the network without encryption and never uses this key\n"},
    RowNoteCase{"name_server_while_the_row_sets_dhcp_on", "DeviceName,DHCP,DNS\nLobby-1,On,198.51.100.54\n", nullptr},
    RowNoteCase{"starting_address_while_the_row_sets_dhcp_on", "DeviceName,DHCP\nLobby-1,On\n", nullptr},
};

class FleetRowNotes : public testing::TestWithParam<RowNoteCase> {};

// A note must not turn the row into a problem: the status is 0, the row says ok and the file is
// written.
TEST_P(FleetRowNotes, follow_the_row_without_stopping_it)
{
    ScratchFolder folder;
    write_whole_file(folder.path("start"), record_file(full_record()));

    const ToolRun run = run_fleet(folder, GetParam().roster, folder.path("start"));
    ASSERT_EQ(run.status, 0) << run.all();
    const std::size_t row = run.out.find("line 2    \"Lobby-1\"           ok\n");
    ASSERT_NE(row, std::string::npos) << run.out;
    // The inner search gives the length of the row's line, counted from its start, and 1 steps
    // over the line break. What remains begins with the line after the row.
    const std::string after_row = run.out.substr(row + run.out.substr(row).find('\n') + 1);
    // The note and the closing line are compared as one text from the start, so a second note
    // between them, or any note where none is expected, fails the test.
    if (GetParam().note == nullptr)
        EXPECT_EQ(after_row.rfind("wrote 1 settings file", 0), 0u) << run.out;
    else
        EXPECT_EQ(after_row.rfind(std::string(GetParam().note) + "wrote 1 settings file", 0), 0u) << run.out;
    EXPECT_TRUE(file_exists(player_file(folder, "Lobby-1")));
    // One row sets this password, and its note must say "(hidden)" in place of the value.
    EXPECT_EQ(run.all().find("roster-secret"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Rosters, FleetRowNotes, testing::ValuesIn(row_note_cases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Fleet, reads_rows_that_end_in_carriage_returns_alone)
{
    ScratchFolder folder;
    write_whole_file(folder.path("start"), record_file(full_record()));
    std::string roster = good_roster;
    // Turns the good roster into the form with carriage returns alone. The contents stay the same,
    // so the files must match those of the ordinary roster.
    std::replace(roster.begin(), roster.end(), '\n', '\r');

    const ToolRun run = run_fleet(folder, roster, folder.path("start"));
    ASSERT_EQ(run.status, 0) << run.all();
    for (const Player& player : players)
        EXPECT_EQ(read_whole_file(player_file(folder, player.name)), exported(folder, record_of(player))) << player.name;
}

// The empty Group cell must not clear the group, and the comma between quotes must not begin a new
// column. If either went wrong, the file would differ from the export of the record built below.
TEST(Fleet, an_empty_cell_keeps_the_starting_value_and_a_quoted_comma_is_part_of_a_value)
{
    ScratchFolder folder;
    write_whole_file(folder.path("start"), record_file(full_record()));

    const ToolRun run = run_fleet(folder, "DeviceName,Group,AutoDownload_FTP_Path\nLobby-1,,\"/a,b\"\n",
                                  folder.path("start"));
    ASSERT_EQ(run.status, 0) << run.all();
    PlayerSettings expected = full_record();
    write_text(expected, Field::DeviceName, "Lobby-1");
    write_text(expected, Field::AutoDownload_FTP_Path, "/a,b");
    EXPECT_EQ(read_whole_file(player_file(folder, "Lobby-1")), exported(folder, expected));
}

TEST(Fleet, never_shows_a_password_from_the_roster_or_the_start)
{
    ScratchFolder folder;
    write_whole_file(folder.path("start"), record_file(full_record()));
    // Two cells are wrong on purpose, to make the report speak about passwords: the first has a
    // blank, and the second has 60 characters and 15 more, 75 against a limit of 63. All five
    // values share "roster-secret", so one search finds any of them.
    const std::string roster = "DeviceName,WiFi_Encryption,LockPassword,FTP_Server_PW\n"
                               "Lobby-1,roster-secret-a b,roster-secret-b,roster-secret-c\n"
                               "Lobby-2,roster-secret-d," + std::string(60, 'x') + "roster-secret-e,\n";

    const ToolRun run = run_fleet(folder, roster, folder.path("start"));
    EXPECT_EQ(run.status, 1) << run.all();
    // For other fields the message quotes the value; for a password it has to say what is wrong
    // without it.
    EXPECT_NE(run.out.find("[WiFi_Encryption] (column 2): the password holds a blank"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[LockPassword] (column 3): the password has 75 characters; this field takes at most 63"),
              std::string::npos);
    EXPECT_EQ(run.all().find("roster-secret"), std::string::npos) << run.all();
    for (const char* secret : {"wifi-secret-1", "ftp-secret-2", "lock-secret-5"})
        EXPECT_EQ(run.all().find(secret), std::string::npos) << run.all();
}

TEST(Fleet, names_a_setting_that_neither_the_start_nor_the_roster_can_carry)
{
    ScratchFolder folder;
    PlayerSettings start = full_record();
    // Code 0 means not set, and no word of the settings file stands for it.
    write_code(start, Field::Group, 0);
    write_whole_file(folder.path("start"), record_file(start));

    // The roster has no Group column, so the unset group of the starting record would reach the
    // player's file. It must be reported even though no cell of the roster is wrong.
    const ToolRun blank_group = run_fleet(folder, "DeviceName,IPAddress\nLobby-1,198.51.100.21\n", folder.path("start"));
    EXPECT_EQ(blank_group.status, 1) << blank_group.all();
    EXPECT_NE(blank_group.out.find("    [Group] = 0 (not set): no settings file can carry this value; set it in a "
                                   "column or in the starting settings\n"),
              std::string::npos)
        << blank_group.out;
    EXPECT_FALSE(file_exists(folder.path("fleet")));

    // The same starting record is accepted once the roster gives the group. The check must
    // therefore look at the values after the row has been applied and not at the start alone.
    const ToolRun group_given = run_fleet(folder, "DeviceName,Group\nLobby-1,Group03\n", folder.path("start"));
    EXPECT_EQ(group_given.status, 0) << group_given.all();
}

TEST(Fleet, refuses_a_starting_settings_file_the_player_would_not_take_whole)
{
    ScratchFolder folder;
    // Entries are matched by position. With one line missing, the entries after it stand one place
    // too early, so one absent entry spoils 53 of them.
    write_whole_file(folder.path("start.txt"), text_without("[Mask]"));

    const ToolRun run = run_fleet(folder, good_roster, folder.path("start.txt"));
    EXPECT_EQ(run.status, 1) << run.all();
    EXPECT_NE(run.err.find("start.txt: the player would not take 53 of its entries as written; nothing written"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(file_exists(folder.path("fleet")));
}

// The last entry's remark where its value belongs: the player would store
// the remark as the feed's address.
TEST(Fleet, refuses_a_starting_settings_file_whose_last_value_was_lost)
{
    ScratchFolder folder;
    std::vector<TextEntry> entries = full_entries();
    // The value is the remark that belongs after the key, and the remark itself is empty. As this
    // is the last entry, nothing after it moves, and the count is 1.
    entries.back() = {"[RssAddress]", "text:at-most-63-characters", ""};
    write_whole_file(folder.path("start.txt"), settings_text(entries));

    const ToolRun run = run_fleet(folder, good_roster, folder.path("start.txt"));
    EXPECT_EQ(run.status, 1) << run.all();
    EXPECT_NE(run.err.find("start.txt: the player would not take 1 of its entries as written; nothing written"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(file_exists(folder.path("fleet")));
}

// An empty file has no bytes that show its kind, so it is taken as a settings file in which all 57
// entries are missing. The status is 1, for settings that will not do, and not 2.
TEST(Fleet, refuses_an_empty_starting_file_as_a_settings_file_without_entries)
{
    ScratchFolder folder;
    write_whole_file(folder.path("start.txt"), "");

    const ToolRun run = run_fleet(folder, good_roster, folder.path("start.txt"));
    EXPECT_EQ(run.status, 1) << run.all();
    EXPECT_NE(run.err.find("start.txt: the player would not take 57 of its entries as written"), std::string::npos)
        << run.err;
    EXPECT_FALSE(file_exists(folder.path("fleet")));
}

TEST(Fleet, refuses_a_roster_of_more_than_10000_players)
{
    ScratchFolder folder;
    write_whole_file(folder.path("start"), record_file(full_record()));
    std::string roster = "DeviceName\n";
    for (int player = 1; player <= 10001; ++player)
        roster += "Player-" + std::to_string(player) + "\n";

    const ToolRun run = run_fleet(folder, roster, folder.path("start"));
    EXPECT_EQ(run.status, 1) << run.err;
    // The report counts the 10000 players that were accepted and then names the first line beyond
    // them. The output is cut in the failure message because it can hold thousands of lines.
    EXPECT_NE(run.out.find(": 10000 players\nroster line 10002: more than 10000 players, the most one roster takes: "
                           "split the roster\n"),
              std::string::npos)
        << run.out.substr(0, 400);
    EXPECT_FALSE(file_exists(folder.path("fleet")));

    // Rows ending in carriage returns alone are one line to the reader:
    // those after the first one too many are not read either.
    std::replace(roster.begin(), roster.end(), '\n', '\r');
    // The roster already ends in a carriage return, so the two further players start on rows of
    // their own. That makes three rows beyond the limit.
    const ToolRun one_line = run_fleet(folder, roster + "Player-10002\rPlayer-10003\r", folder.path("start"));
    EXPECT_EQ(one_line.status, 1) << one_line.err;
    const std::size_t first = one_line.out.find("more than 10000 players");
    EXPECT_NE(first, std::string::npos);
    // The complaint must appear once and not again for each further row.
    EXPECT_EQ(one_line.out.find("more than 10000 players", first + 1), std::string::npos) << one_line.out.substr(0, 800);
}

// Every file and folder under `root`, each file with its bytes.
std::map<std::string, std::string> tree_of(const std::string& root)
{
    // Paths are taken relative to the root and kept in a sorted map, so two snapshots can be
    // compared with a single test for equality. The entry "(folder)" makes an empty folder that
    // appears or vanishes count as a difference.
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string path = entry.path().lexically_relative(root).string();
        tree[path] = entry.is_regular_file() ? read_whole_file(entry.path().string()) : "(folder)";
    }
    return tree;
}

// The earlier run fleet leaves, with the folder of a player that the
// roster below no longer names.
void lay_earlier_run(const ScratchFolder& folder)
{
    // Each file gets a text that names its player and is unlike any real settings file, so a later
    // look can tell whether it was kept, replaced or mixed up with another.
    for (const char* name : {"Lobby-1", "Lobby-2", "Old-Player"}) {
        std::filesystem::create_directories(folder.path("fleet/") + name);
        write_whole_file(player_file(folder, name), std::string("earlier file of ") + name + "\n");
    }
}

// A file larger than this cannot be written, as on a full stick: the
// players' files of the roster below fit, the last one does not.
constexpr rlim_t room_for_a_file = 4200;

// The two Lobby rows have empty cells and keep the starting values. The row for Foyer fills both
// texts to 63 characters, which makes its file the largest. It is also the last row, so the
// failure comes after other files could be written.
constexpr const char* roster_with_a_large_file = "DeviceName,NTP_Server,AutoDownload_FTP_Path\n"
                                                 "Lobby-1,,\n"
                                                 "Lobby-2,,\n"
                                                 "Foyer,"
                                                 "ntp.with.a.name.as.long.as.the.field.takes.example.test.lobby.a,"
                                                 "/a/path/as/long/as/the/field/takes/for/one/foyer/player/abcdefg\n";

// A failure while the files are written, and what fleet says about it.
struct OutputFault {
    // One way for the writing to fail: what stands in the scratch folder beforehand, whether file
    // sizes are limited, and what standard error must say, in this order.
    const char* name;
    void (*lay_out)(const ScratchFolder&);
    bool full;                           // files are cut at room_for_a_file
    std::array<const char*, 2> expected; // on standard error
};

void PrintTo(const OutputFault& row, std::ostream* out)
{
    *out << row.name;
}

// The first two rows fail through the size limit, without and with earlier files to restore. The
// other two fail because of something already at the path, with no limit set.
const std::array output_faults = {
    OutputFault{"a_full_stick_and_no_earlier_run", [](const ScratchFolder&) {}, true,
                {"fleet/Foyer/QuillonSetting.txt: File too large\n",
                 "nothing of this run was kept: " /* the folder */}},
    OutputFault{"a_full_stick_over_an_earlier_run", lay_earlier_run, true,
                {"fleet/Foyer/QuillonSetting.txt: File too large\n", "/fleet is as it was\n"}},
    OutputFault{"a_folder_in_place_of_a_players_file",
                [](const ScratchFolder& folder) {
                    // The earlier run comes first, so there are files that must survive. The call
                    // below also makes the Foyer folder, with a folder where its settings file
                    // should go.
                    lay_earlier_run(folder);
                    std::filesystem::create_directories(player_file(folder, "Foyer"));
                },
                false, {"fleet/Foyer/QuillonSetting.txt: is in the way: it is not a file\n", "/fleet is as it was\n"}},
    OutputFault{"a_folder_of_the_same_name_in_another_case",
                [](const ScratchFolder& folder) {
                    // Differs from the roster's Foyer in case alone. The file system under the
                    // test may keep both, so fleet has to find the clash itself.
                    lay_earlier_run(folder);
                    std::filesystem::create_directories(folder.path("fleet/FOYER"));
                    write_whole_file(player_file(folder, "FOYER"), "earlier file of FOYER\n");
                },
                false,
                {"fleet/\"FOYER\": is in the way: it differs from the roster's \"Foyer\" only in case, and a stick "
                 "holds one folder for both\n",
                 "/fleet is as it was\n"}},
};

// Files are limited in size for player_settings only; a write beyond the
// limit fails with EFBIG instead of ending the program.
class FileSizeLimit {
public:
    // When not active, the object leaves the process alone, so a test can create it for every row
    // without a condition of its own.
    explicit FileSizeLimit(bool active) : active_(active)
    {
        if (!active_)
            return;
        getrlimit(RLIMIT_FSIZE, &saved_);
        // The soft limit is lowered and the hard limit stays. An unprivileged process can raise
        // its soft limit again only as far as the hard one, so the destructor depends on this.
        const rlimit limited{room_for_a_file, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limited);
        // By default this signal ends the process that writes too much. Limits and ignored signals
        // pass on to programs the process starts, so the tool sees the write fail and can report
        // it.
        saved_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit()
    {
        if (!active_)
            return;
        // The limit is lifted before the signal gets its old handling back. The other way round,
        // there would be a moment when a large write could end the test program.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, saved_signal_);
    }
    // A copy would restore the limit and the signal a second time, perhaps while the first object
    // is still meant to hold them.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    bool active_;
    // Filled in when the object is active; the destructor does not use it otherwise.
    rlimit saved_{};
    void (*saved_signal_)(int) = SIG_DFL;
};

class FleetOutputFaults : public testing::TestWithParam<OutputFault> {};

// Takes a snapshot of the scratch folder, lets fleet fail and compares. Files already written in
// the failing run must be undone, and files of an earlier run must be back with their old bytes.
TEST_P(FleetOutputFaults, leave_the_output_folder_as_it_was_and_say_so)
{
    ScratchFolder folder;
    write_whole_file(folder.path("start"), record_file(full_record()));
    write_whole_file(folder.path("roster.csv"), roster_with_a_large_file);
    GetParam().lay_out(folder);
    // Taken after the faults are laid out, so that they belong to the state to be kept, and before
    // the tool runs.
    const std::map<std::string, std::string> before = tree_of(folder.root());

    // Declared outside the block because the result is needed after the limit has gone.
    ToolRun run;
    {
        // The block keeps the limit to this one run. Without it, whatever the test program writes
        // afterwards would be under the limit too.
        const FileSizeLimit limit(GetParam().full);
        run = run_tool(folder, {"fleet", folder.path("roster.csv"), "--from", folder.path("start"), "-o",
                                folder.path("fleet")});
    }
    // Status 2 sets a failure to write apart from a roster with problems, which gives 1.
    EXPECT_EQ(run.status, 2) << run.all();
    std::size_t from = 0;
    for (const char* expected : GetParam().expected) {
        const std::size_t at = run.err.find(expected, from);
        EXPECT_NE(at, std::string::npos) << "missing: " << expected << "\nin:\n" << run.err;
        from = at == std::string::npos ? from : at;
    }
    std::map<std::string, std::string> after = tree_of(folder.root());
    // The first snapshot was taken before any tool run, so these two names are dropped before the
    // comparison. Erasing a name that is not in the map does nothing.
    after.erase(".tool_stdout");
    after.erase(".tool_stderr");
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Faults, FleetOutputFaults, testing::ValuesIn(output_faults),
                         [](const auto& row) { return std::string(row.param.name); });

// Guards the tests with the size limit: the same roster must succeed without it, and the limit
// must lie between the sizes of the two files. If the text format grew or shrank past it, this
// test would show that the fault no longer strikes where it is meant to.
TEST(Fleet, writes_the_large_file_when_there_is_room_for_it)
{
    ScratchFolder folder;
    write_whole_file(folder.path("start"), record_file(full_record()));
    const ToolRun run = run_fleet(folder, roster_with_a_large_file, folder.path("start"));
    ASSERT_EQ(run.status, 0) << run.all();
    EXPECT_LE(read_whole_file(player_file(folder, "Lobby-2")).size(), room_for_a_file);
    EXPECT_GT(read_whole_file(player_file(folder, "Foyer")).size(), room_for_a_file);
}

// Runs fleet twice over the same prepared folder. The first run meets a file where a player's
// folder belongs and must leave everything alone. The second, with the obstacle removed, must
// replace the earlier files and leave the folder it does not know as it is.
TEST(Fleet, replaces_existing_files_and_links_but_writes_nothing_when_a_player_folder_is_in_the_way)
{
    ScratchFolder folder;
    write_whole_file(folder.path("start"), record_file(full_record()));
    lay_earlier_run(folder);
    write_whole_file(player_file(folder, "Lobby-1"), "old\n");
    // A wider mode than 0600, so the check at the end shows that the new file did not inherit it.
    chmod(player_file(folder, "Lobby-1").c_str(), 0644);
    std::filesystem::remove(player_file(folder, "Lobby-2"));
    write_whole_file(folder.path("elsewhere.txt"), "elsewhere\n");
    // The second player's file is a link to a file outside the output folder. Writing through it
    // would change elsewhere.txt, which is checked last.
    ASSERT_EQ(symlink(folder.path("elsewhere.txt").c_str(), player_file(folder, "Lobby-2").c_str()), 0);
    write_whole_file(folder.path("fleet/Foyer"), "a file where a folder belongs\n");

    const ToolRun blocked = run_fleet(folder, good_roster, folder.path("start"));
    EXPECT_EQ(blocked.status, 2) << blocked.all();
    EXPECT_NE(blocked.err.find("fleet/Foyer: is in the way: it is not a folder"), std::string::npos) << blocked.err;
    // Foyer is the last row of the roster, yet the first player's file is unchanged: obstacles
    // have to be found before the first file is replaced, or the replacement has to be undone.
    EXPECT_EQ(read_whole_file(player_file(folder, "Lobby-1")), "old\n");

    std::filesystem::remove(folder.path("fleet/Foyer"));
    const ToolRun written = run_fleet(folder, good_roster, folder.path("start"));
    ASSERT_EQ(written.status, 0) << written.all();
    // The link counts as an earlier file too, so both Lobby players are listed. Foyer is not, as
    // its path was cleared before this run.
    EXPECT_NE(written.out.find("/fleet already holds the files of 2 of these players, from an earlier run; each is "
                               "replaced: \"Lobby-1\", \"Lobby-2\"\n"),
              std::string::npos)
        << written.out;
    EXPECT_NE(written.out.find("/fleet also holds 1 player folder this roster does not name, left as it is: "
                               "\"Old-Player\"\n"),
              std::string::npos)
        << written.out;
    EXPECT_EQ(read_whole_file(player_file(folder, "Old-Player")), "earlier file of Old-Player\n");
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path("fleet")))
        entries.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    // The exact list also rules out temporary entries.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"Foyer", "Lobby-1", "Lobby-2", "Old-Player"}));
    for (const char* name : {"Lobby-1", "Lobby-2"}) {
        EXPECT_EQ(mode_of(player_file(folder, name)), 0600u) << name;
        // symlink_status does not follow links, so a link still in place would fail here even
        // though it leads to a regular file.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(player_file(folder, name))));
    }
    EXPECT_EQ(read_whole_file(folder.path("elsewhere.txt")), "elsewhere\n");
}

TEST(Fleet, needs_both_the_starting_settings_and_the_output_folder)
{
    ScratchFolder folder;
    write_whole_file(folder.path("roster.csv"), good_roster);
    // Each command line leaves out one of the two required options. In the second, the roster also
    // serves as the start, which does not matter because the missing option must be what is
    // reported.
    const std::array<std::pair<std::vector<std::string>, const char*>, 2> cases = {{
        {{"fleet", folder.path("roster.csv"), "-o", folder.path("fleet")}, "missing '--from'"},
        {{"fleet", folder.path("roster.csv"), "--from", folder.path("roster.csv")}, "missing '--output'"},
    }};
    for (const auto& [arguments, message] : cases) {
        const ToolRun run = run_tool(folder, arguments);
        EXPECT_EQ(run.status, 2);
        // The whole of standard error is compared, so the missing option must be the one thing
        // reported, with no complaint about the files.
        EXPECT_EQ(run.err, std::string("player_settings: fleet: ") + message + " (see 'player_settings fleet --help')\n");
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(file_exists(folder.path("fleet")));
}

} // namespace
