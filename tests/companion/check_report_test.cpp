// SPDX-License-Identifier: Apache-2.0
// check replays a settings text file as the player would and says, for a
// broken file, what went wrong and where.
#include <gtest/gtest.h>

#include <array>
#include <ostream>

#include "companion_fixtures.h"
#include "tool_run.h"

namespace {

// One row pairs a settings file, intact or damaged in one way, with what check must answer. A
// settings file is read as 59 positions of three tokens (key, value, remark), 177 in all, so a
// missing or extra token shifts what the later positions find, while a misspelt key spoils only
// its own position. The rows differ in which of these happens, and in whether the values that do
// arrive fit their field and the player's network.
struct BrokenFile {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores only; GoogleTest rejects other names.
    const char* name;
    // A plain function pointer, which a lambda converts to only while it captures nothing. The
    // text is built when the test runs, not when the table is set up.
    std::string (*text)();
    // Exit status of check: 1 when an entry is not taken as written or a network value gets a
    // warning, 0 when there are at most notes. So address_above_255 expects 1 although the player
    // takes every entry, and key_with_encryption_none expects 0.
    int status;
    // A row may give fewer than three strings; the rest are null pointers and end the search. A
    // string may span several report lines, which also proves that nothing stands between them.
    std::array<const char*, 3> expected; // in the report, in this order
};

// Test names and failure messages show the row by its name.
void PrintTo(const BrokenFile& row, std::ostream* out)
{
    *out << row.name;
}

// Checked on the record the full file was made from, so that every entry
// that reaches its field is reported unchanged.
const std::array broken_files = {
    BrokenFile{"clean_file", full_text, 0,
               {" 1 [NETWORK]                  unchanged RJ45\n",
                "summary: 0 applied, 57 unchanged, 0 ignored, 0 refused;",
                "verdict: the player would take every entry of this file\n"}},
    BrokenFile{"missing_mask_entry", [] { return text_without("[Mask]"); }, 1,
               {" 4 [Mask]                     ignored   found \"[Gateway]\" instead of this key\n"
                "   -> entry [Mask] (position 4) seems to be missing\n",
                "59 [RssAddress]               unchanged",
                "off at position 4: entry [Mask] (position 4) seems to be missing\n"}},
    BrokenFile{"two_entries_missing",
               [] {
                   // Indexes count from 0 and positions from 1, so index 3 is [Mask] at position
                   // 4.
                   std::vector<TextEntry> entries = full_entries();
                   // The end of the range is not erased: indexes 3 and 4 go, and [DNS] at index 5
                   // moves up to where position 4 is read. Two whole entries are six tokens, so
                   // keys still land where keys are expected, only two positions early.
                   entries.erase(entries.begin() + 3, entries.begin() + 5);
                   return settings_text(entries);
               },
               1, {"entries [Mask] (position 4) to [Gateway] (position 5) seem to be missing\n"}},
    BrokenFile{"remark_missing_before_a_password", [] { return text_without_remark("[FTP_Server_ID]"); }, 1,
               {"13 [FTP_Server_PW]            ignored   found a secret value instead of this key\n",
                "-> one token missing before position 13: entry [FTP_Server_ID] (position 12) has 2 of its 3 "
                "tokens"}},
    BrokenFile{"password_where_a_key_belongs",
               [] {
                   // Two faults that cancel out: the entry at position 12 loses a token and the
                   // one at position 13 gains one, so the file keeps 177 tokens and position 14
                   // lines up again.
                   std::vector<TextEntry> entries = full_entries();
                   // An empty remark writes no token, so position 12 takes the next key,
                   // [FTP_Server_PW], as its remark and position 13 starts at the password itself.
                   // The report must call that a secret value and not quote it.
                   entries[11].remark.clear();
                   // The blank makes two tokens of this remark. Position 13 then reads the
                   // password, "pw" and "extra", and [HTTP_Server] is found where position 14
                   // expects it.
                   entries[12].remark = "pw extra";
                   return settings_text(entries);
               },
               1,
               {"-> a secret value found where [FTP_Server_PW] was expected; the entries after it are in place",
                "14 [HTTP_Server]              unchanged"}},
    BrokenFile{"byte_order_mark_before_the_first_key", [] { return "\xEF\xBB\xBF" + full_text(); }, 1,
               {" 1 [NETWORK]                  ignored   found \"\\xEF\\xBB\\xBF[NETWORK]\" instead of this key\n",
                "-> the file starts with an invisible byte-order mark"}},
    BrokenFile{"two_byte_order_marks_before_the_first_key", [] { return "\xEF\xBB\xBF\xEF\xBB\xBF" + full_text(); }, 1,
               {"-> the file starts with an invisible byte-order mark"}},
    BrokenFile{"byte_order_mark_alone_where_the_first_key_is_missing",
               [] { return "\xEF\xBB\xBF " + full_text().substr(std::string("[NETWORK]").size()); }, 1,
               {"-> \"\\xEF\\xBB\\xBF\" found where [NETWORK] was expected; the entries after it are in place"}},
    BrokenFile{"value_with_a_blank", [] { return text_with_value("[DeviceName]", "Lobby West"); }, 1,
               {"57 [DeviceName]               applied   \"Lobby-West\" -> \"Lobby\"\n",
                "-> one extra token before position 58: entry [DeviceName] (position 57) has 4 tokens instead of 3: the "
                "file does not tell which belong to its value: either its value is \"Lobby\" and the next word is "
                "extra, or its value is \"Lobby West\", with a blank no settings file can carry\n"}},
    BrokenFile{"misspelt_key", [] { return text_with_key("[DHCP]", "[Dhcp]"); }, 1,
               {"-> \"[Dhcp]\" found where [DHCP] was expected; the entries after it are in place",
                " 3 [IPAddress]                unchanged", "summary: 0 applied, 56 unchanged, 1 ignored"}},
    BrokenFile{"extra_entry", [] { return text_with_entry_before("[TimeZone_Min]", {"[Volume]", "11", "max"}); }, 1,
               {"-> one extra entry before position 21, starting with \"[Volume]\"\n",
                "note: the file goes on after position 59"}},
    BrokenFile{"repeated_entry", [] { return text_with_entry_before("[Gateway]", {"[DNS]", "203.0.113.53", "dns"}); },
               1, {"-> one extra entry before position 5, starting with \"[DNS]\" (the key of position 6)\n"}},
    BrokenFile{"file_ends_early", [] { return text_of_first(10); }, 1,
               {"11 [FTP_Server_Port]          ignored   nothing left to read: the file has ended\n",
                "-> the file ends before position 11: it holds 30 of the 177 tokens"}},
    BrokenFile{"file_ends_after_a_key", [] { return text_of_first(5) + "[DNS]\n"; }, 1,
               {" 6 [DNS]                      leftover  the file ends after this key, so the value is the one left "
                "over from the entry before: \"198.51.100.53\" -> \"198.51.100.1\"\n"}},
    BrokenFile{"placeholder_missing", [] { return text_without("[Reserved2]"); }, 1,
               {"-> one missing entry between [Log_Del] (position 54) and [DeviceName] (position 57)"}},
    BrokenFile{"word_outside_the_list", [] { return text_with_value("[TVStandard]", "SECAM"); }, 1,
               {"31 [TVStandard]               ignored   \"SECAM\" is no word of this field; allowed: NTSC, PAL\n"}},
    BrokenFile{"word_in_the_wrong_case", [] { return text_with_value("[DHCP]", "off"); }, 1,
               {" 2 [DHCP]                     ignored   \"off\" is no word of this field (words are "
                "case-sensitive: \"Off\"?); allowed: On, Off\n"}},
    BrokenFile{"value_too_long_for_its_field", [] { return text_with_value("[FTP_Server_Port]", "1234567"); }, 1,
               {"11 [FTP_Server_Port]          refused   \"1234567\" has 7 characters; this field takes at most 5\n"}},
    BrokenFile{"value_longer_than_a_token_slot", [] { return text_with_value("[NTP_Server]", std::string(64, 'n')); },
               1, {"19 [NTP_Server]               refused   the value is longer than 63 characters"}},
    BrokenFile{"entries_after_the_last", [] { return full_text() + "[Volume] 11 max\n"; }, 0,
               {"note: the file goes on after position 59; the player never reads the rest\n"}},
    BrokenFile{"neighbouring_entries_swapped", [] { return text_with_entries_swapped("[TVStandard]"); }, 1,
               {"31 [TVStandard]               ignored   found \"[AspectRatio]\" instead of this key\n"
                "   -> [AspectRatio] and [TVStandard] are in each other's place (positions 31 and 32): the player "
                "ignores both; swap them back\n"
                "32 [AspectRatio]              ignored   found \"[TVStandard]\" instead of this key\n"
                "33 [AutoPlay]                 unchanged",
                "summary: 0 applied, 55 unchanged, 2 ignored",
                "off at position 31: [AspectRatio] and [TVStandard] are in each other's place"}},
    BrokenFile{"first_two_entries_swapped", [] { return text_with_entries_swapped("[NETWORK]"); }, 1,
               {"   -> [DHCP] and [NETWORK] are in each other's place (positions 1 and 2)"}},
    BrokenFile{"last_two_entries_swapped", [] { return text_with_entries_swapped("[Rss]"); }, 1,
               {"   -> [RssAddress] and [Rss] are in each other's place (positions 58 and 59)"}},
    BrokenFile{"password_entry_swapped_with_its_neighbour", [] { return text_with_entries_swapped("[LockRemote]"); },
               1,
               {"29 [LockRemote]               ignored   found \"[LockPassword]\" instead of this key\n"
                "   -> [LockPassword] and [LockRemote] are in each other's place (positions 29 and 30)",
                "30 [LockPassword]             ignored   found \"[LockRemote]\" instead of this key\n"}},
    BrokenFile{"log_del_as_a_word", [] { return text_with_value("[Log_Del]", "seven"); }, 1,
               {"54 [Log_Del]                  misread   \"seven\" is no number from 0 to 255; the player stores 0 "
                "instead (was 30)\n",
                "summary: 0 applied, 56 unchanged, 0 ignored, 0 refused, 1 misread;",
                "verdict: the player would not take 1 of the 57 entries of this file"}},
    BrokenFile{"log_del_above_255", [] { return text_with_value("[Log_Del]", "263"); }, 1,
               {"54 [Log_Del]                  misread   \"263\" is no number from 0 to 255; the player stores 7 "
                "instead (was 30)\n"}},
    BrokenFile{"password_of_three_words", [] { return text_with_value("[WiFi_Encryption]", "my secret phrase"); }, 1,
               {" 9 [WiFi_Encryption]          applied   (hidden) -> (hidden)\n"
                "   -> this password has 3 words; the player takes only the first, since a value in this file cannot "
                "hold a blank\n",
                "10 [FTP_Server]               ignored   found a secret value instead of this key\n",
                "note: line 9, [WiFi_Encryption]: this password has 3 words; the player takes only the first, since "
                "a value in this file cannot hold a blank\n"}},
    BrokenFile{"address_above_255", [] { return text_with_value("[IPAddress]", "198.51.100.300"); }, 1,
               {" 3 [IPAddress]                applied   \"198.51.100.20\" -> \"198.51.100.300\"\n"
                "   -> warning: [IPAddress] (position 3) = \"198.51.100.300\": 300 is above 255, so the player cannot "
                "use it; write four numbers from 0 to 255 with dots between them, such as 198.51.100.20 (the entry is "
                "still applied: the player checks none of this)\n",
                "warnings: 1 value the player takes but its network cannot work with: [IPAddress] (position 3)\n",
                "verdict: the player would take every entry of this file, but its network cannot work as set\n"}},
    BrokenFile{"short_wireless_key",
               [] { return settings_text(full_entries_with({{"[NETWORK]", "WiFi"}, {"[WiFi_Encryption]", "abcde"}})); },
               1,
               {" 9 [WiFi_Encryption]          applied   (hidden) -> (hidden)\n"
                "   -> warning: [WiFi_Encryption] (position 9) = (hidden): the key has 5 characters; a WPA or WPA2 key "
                "is a passphrase of 8 to 63 characters, so the player cannot join the network; enter the passphrase: "
                "a key written as 64 hex digits does not fit this field, which takes 63 characters (the entry is "
                "still applied: the player checks none of this)\n",
                "warnings: 1 value the player takes but its network cannot work with: [WiFi_Encryption] (position 9)\n"}},
    BrokenFile{"key_with_encryption_none",
               [] { return settings_text(full_entries_with({{"[NETWORK]", "WiFi"}, {"[Encryption_Mode]", "None"}})); },
               0,
               {"   -> note: [WiFi_Encryption] (position 9) = (hidden): [Encryption_Mode] is None, so the player joins "
                "the network without encryption and never uses this key\n",
                "verdict: the player would take every entry of this file\n"}},
    BrokenFile{"wireless_key_as_64_hex_digits",
               [] { return text_with_value("[WiFi_Encryption]", std::string(64, 'a')); }, 1,
               {" 9 [WiFi_Encryption]          refused   the value is longer than 63 characters, the most one value "
                "can carry; this field takes at most 63; a key written as 64 hex digits does not fit: enter the "
                "passphrase instead\n"}},
    BrokenFile{"value_lost_in_the_last_entry",
               [] {
                   // The last entry is used because nothing follows it: the missing token shifts
                   // no other position, and the other 56 settings stay unchanged.
                   std::vector<TextEntry> entries = full_entries();
                   // The value is gone and the entry's own remark stands right after the key.
                   // Because the word equals the remark that belongs to this key, check can say
                   // the value is lost, rather than only that a token is missing.
                   entries.back() = {"[RssAddress]", "text:at-most-63-characters", ""};
                   return settings_text(entries);
               },
               1,
               {"59 [RssAddress]               lost      no value: the word after the key is this entry's remark "
                "\"text:at-most-63-characters\", which the player takes as the value: \"http://203.0.113.9/feed.xml\" "
                "-> \"text:at-most-63-characters\"\n",
                "summary: 0 applied, 56 unchanged, 0 ignored, 0 refused, 1 with a lost value;",
                "verdict: the player would not take 1 of the 57 entries of this file"}},
    BrokenFile{"choice_value_lost_in_its_place", [] { return text_with_value("[DHCP]", "On/Off"); }, 1,
               {" 2 [DHCP]                     lost      no value: the word after the key is this entry's remark "
                "\"On/Off\", so the field keeps Off\n",
                " 3 [IPAddress]                unchanged"}},
    BrokenFile{"number_value_lost_in_its_place", [] { return text_with_value("[Log_Del]", "number:0-255"); }, 1,
               {"54 [Log_Del]                  lost      no value: the word after the key is this entry's remark "
                "\"number:0-255\", which the player takes as the value: 30 -> 0\n"}},
    BrokenFile{"remark_of_another_key_without_a_remark",
               [] {
                   // Counterpart of the lost value above: here the word after the key is the
                   // remark of a different key, which proves nothing, so the report has to offer
                   // both readings.
                   std::vector<TextEntry> entries = full_entries();
                   // position_of counts from 1, hence the 1 taken off for the index. With two
                   // tokens in this entry, position 7 takes the next key as its remark and
                   // position 8 starts one token late, which is where the report places the fault.
                   entries[position_of("[WiFi_SSID]") - 1] = {"[WiFi_SSID]", "On/Off", ""};
                   return settings_text(entries);
               },
               1,
               {" 7 [WiFi_SSID]                applied   \"PlayerNet\" -> \"On/Off\"\n",
                "   -> one token missing before position 8: entry [WiFi_SSID] (position 7) has 2 of its 3 tokens: the "
                "file does not tell which is missing: either \"On/Off\" is its value and its remark is missing, or "
                "\"On/Off\" is a remark (export writes it for [DHCP]) and its value is missing\n"}},
    BrokenFile{"line_written_twice_with_two_values",
               [] { return text_with_entry_before("[Gateway]", {"[Mask]", "255.255.0.0", "mask"}); }, 1,
               {"   -> one extra entry before position 5, starting with \"[Mask]\" (the key of position 4): it repeats "
                "the entry before it with another value, and the file does not tell which one was meant: "
                "\"255.255.255.0\" in the first and \"255.255.0.0\" in the second (the player takes the first)\n"}},
    BrokenFile{"empty_file", [] { return std::string(); }, 1,
               {"-> the file ends before position 1: it holds 0 of the 177 tokens"}},
};

// Needs no members, since the set-up differs only by the row. Its tests run under the suite name
// Files/CheckReport, so they do not collide with the plain tests below that use the name
// CheckReport.
class CheckReport : public testing::TestWithParam<BrokenFile> {};

// Runs check on the row's text with the full record as the base, then looks for the expected
// strings in the order in which the report must give them.
TEST_P(CheckReport, says_what_the_player_would_do_and_why)
{
    // A folder for this row alone, so that no row reads a record or text left by another.
    ScratchFolder folder;
    write_whole_file(folder.path("player.settings"), record_file(full_record()));
    write_whole_file(folder.path("settings.txt"), GetParam().text());

    // The record is named with the short option here; later tests use --record=path and --record
    // path, so the three spellings are covered between them.
    const ToolRun checked = run_tool(folder, {"check", folder.path("settings.txt"), "-r", folder.path("player.settings")});
    // The whole output is added to a failure, since the status alone does not tell which entry was
    // judged differently.
    EXPECT_EQ(checked.status, GetParam().status) << checked.all();
    // Findings about the file belong to the report on standard output; even for an empty file
    // nothing goes to the error stream.
    EXPECT_EQ(checked.err, "");
    // Where the next search starts. It makes the order count: a summary found before the line it
    // should follow does not satisfy the row.
    std::size_t from = 0;
    // A missing string does not stop the loop, so one run names all the strings of the row that
    // were not found.
    for (const char* expected : GetParam().expected) {
        // Searching for a null pointer would be undefined behaviour, so the unused places at the
        // end of the array must end the loop here.
        if (expected == nullptr)
            break;
        // The search starts at the beginning of the last match, not behind it, so two expected
        // strings may overlap or share a line, but a later one may not begin earlier.
        const std::size_t at = checked.out.find(expected, from);
        EXPECT_NE(at, std::string::npos) << "missing: " << expected << "\nin:\n" << checked.out;
        // After a miss the old start is kept. Taking npos over would make the searches for the
        // remaining strings fail too and hide which one was really absent.
        from = at == std::string::npos ? from : at;
    }
}

// The generator replaces the default index with the row's name, so a single row can be picked with
// a test filter and keeps its name when rows are added before it.
INSTANTIATE_TEST_SUITE_P(Files, CheckReport, testing::ValuesIn(broken_files),
                         [](const auto& row) { return std::string(row.param.name); });

// With no record named there is no old value to compare with, so an entry that fits counts as
// applied, and its line shows the new value alone instead of "old -> new".
TEST(CheckReport, without_a_record_shows_what_each_entry_would_set)
{
    ScratchFolder folder;
    write_whole_file(folder.path("settings.txt"), full_text());
    const ToolRun checked = run_tool(folder, {"check", folder.path("settings.txt")});
    EXPECT_EQ(checked.status, 0) << checked.all();
    EXPECT_NE(checked.out.find(" 1 [NETWORK]                  applied   RJ45\n"), std::string::npos) << checked.out;
    // 57 and not 59: the summary counts settings, and two of the 59 positions are none.
    EXPECT_NE(checked.out.find("summary: 57 applied, 0 unchanged"), std::string::npos) << checked.out;
}

// The record differs from the file in exactly two fields, one stored as a code and one as text, to
// show how each kind of change is printed.
TEST(CheckReport, with_a_record_shows_old_and_new_values_and_never_writes)
{
    ScratchFolder folder;
    PlayerSettings settings = full_record();
    // 164 is the code the report prints as On, while the full file says Off.
    write_code(settings, Field::DHCP, 164);
    write_text(settings, Field::Mask, "255.255.0.0");
    write_whole_file(folder.path("player.settings"), record_file(settings));
    write_whole_file(folder.path("settings.txt"), full_text());

    // Joins option and path in one argument, unlike the test above that passes them separately.
    const ToolRun checked = run_tool(folder, {"check", folder.path("settings.txt"), "--record=" + folder.path("player.settings")});
    // A difference from the record is no fault, so the status stays 0.
    EXPECT_EQ(checked.status, 0) << checked.all();
    // The old value comes first. Words of a choice are printed bare, whereas text values such as
    // the mask below are put in quotes.
    EXPECT_NE(checked.out.find(" 2 [DHCP]                     applied   On -> Off\n"), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find(" 4 [Mask]                     applied   \"255.255.0.0\" -> \"255.255.255.0\"\n"),
              std::string::npos);
    // Compared byte for byte after a run that reported changes, the case in which an accidental
    // write would show.
    EXPECT_EQ(read_whole_file(folder.path("player.settings")), record_file(settings));
    EXPECT_EQ(read_whole_file(folder.path("settings.txt")), full_text());
}

// A value the file leaves to the record is warned of only when the record
// is known, and the sentence says it was kept.
TEST(CheckReport, warns_of_a_network_value_kept_from_the_record_only_when_the_record_is_named)
{
    ScratchFolder folder;
    PlayerSettings settings = full_record();
    write_text(settings, Field::Gateway, "198.51.101.1");
    write_whole_file(folder.path("player.settings"), record_file(settings));
    // The misspelt key keeps the file's good gateway from reaching the field, so the value to be
    // judged is the one in the record.
    write_whole_file(folder.path("settings.txt"), text_with_key("[Gateway]", "[Gatewy]"));

    // The misspelling and the warning each lead to status 1, so the warning is proved by its
    // sentence and not by the status.
    const ToolRun on_record = run_tool(folder, {"check", folder.path("settings.txt"), "-r", folder.path("player.settings")});
    EXPECT_EQ(on_record.status, 1) << on_record.out;
    EXPECT_NE(on_record.out.find("   -> warning: [Gateway] (position 5) = \"198.51.101.1\": this is outside the "
                                 "player's subnet 198.51.100.0/24 ([IPAddress] with [Mask]), so the default route cannot "
                                 "be added and the player reaches nothing beyond its subnet; enter the address of the "
                                 "subnet's router, one from 198.51.100.1 to 198.51.100.254 (the player keeps this value "
                                 "from the record: it checks none of this)\n"),
              std::string::npos)
        << on_record.out;

    // Same file without a record: the gateway that would stay in the player is unknown, so there
    // is nothing to judge.
    const ToolRun blank = run_tool(folder, {"check", folder.path("settings.txt")});
    EXPECT_EQ(blank.status, 1) << "the misspelt key";
    // The bare word also rules out the "warnings:" line that totals them.
    EXPECT_EQ(blank.out.find("warning"), std::string::npos) << blank.out;
}

TEST(CheckReport, looks_at_no_address_while_dhcp_or_the_network_is_unknown)
{
    ScratchFolder folder;
    write_whole_file(folder.path("settings.txt"),
                     settings_text(full_entries_with({{"[DHCP]", "off"}, {"[IPAddress]", "198.51.100.300"}})));
    const ToolRun checked = run_tool(folder, {"check", folder.path("settings.txt")});
    EXPECT_EQ(checked.out.find("warning"), std::string::npos) << checked.out;
}

// How many words a password written with blanks has: the words after its
// key on its line, but the last, which is the line's remark.
struct PasswordLine {
    // Suffix of the test's name, as in the table of files.
    const char* name;
    // Written to the file as it stands: blanks in it become token borders, which is the fault
    // under test.
    const char* value;
    // Empty leaves the remark out, so the entry is one token short although the password itself is
    // whole.
    const char* remark;
    // Ends the lines of the file, not just the password's, so the line number in the note depends
    // on it too.
    const char* line_end;
    int words; // 0: no sentence about the password
};

// GoogleTest finds this by the type's namespace, so it must stay beside the struct. Without it a
// failure would show the row as raw bytes, pointers included.
void PrintTo(const PasswordLine& row, std::ostream* out)
{
    *out << row.name;
}

// All words start with "pw-" and the remark does not, so one search can tell a leaked password
// from a harmless remark. For "pw-1 pw-2 pw" three words follow the key; leaving out the last
// gives 2.
constexpr std::array password_lines = {
    PasswordLine{"one_word_and_a_remark", "pw-1", "pw", "\n", 0},
    PasswordLine{"one_word_and_no_remark", "pw-1", "", "\n", 0},
    PasswordLine{"two_words_and_a_remark", "pw-1 pw-2", "pw", "\n", 2},
    PasswordLine{"four_words_on_lines_ending_in_cr_lf", "pw-1 pw-2 pw-3 pw-4", "pw", "\r\n", 4},
    PasswordLine{"two_words_on_lines_ending_in_cr", "pw-1 pw-2", "pw", "\r", 2},
};

// A type of its own because a parameterized suite takes its rows from one parameter type.
class PasswordWithBlanks : public testing::TestWithParam<PasswordLine> {};

// Puts the row's password into an otherwise full file and checks three things: the count of words,
// the line it is reported on, and that none of its words is printed.
TEST_P(PasswordWithBlanks, is_named_by_its_number_of_words_and_never_shown)
{
    ScratchFolder folder;
    std::vector<TextEntry> entries = full_entries();
    // Replaces the whole entry, as the remark changes with the row as well; the 1 turns a position
    // into an index.
    entries[position_of("[LockPassword]") - 1] = {"[LockPassword]", GetParam().value, GetParam().remark};
    write_whole_file(folder.path("settings.txt"), settings_text(entries, GetParam().line_end));

    // No record is named: the sentence about the words depends on the text alone.
    const ToolRun checked = run_tool(folder, {"check", folder.path("settings.txt")});
    // Only one word with its remark gives three tokens and status 0. More words add tokens and a
    // missing remark removes one, both of which displace the entries behind. The remark is made a
    // std::string because comparing two char pointers would compare addresses.
    EXPECT_EQ(checked.status, GetParam().words == 0 && std::string(GetParam().remark) == "pw" ? 0 : 1) << checked.out;
    const std::string sentence = "this password has " + std::to_string(GetParam().words) +
                                 " words; the player takes only the first, since a value in this file cannot hold "
                                 "a blank\n";
    // The search leaves the number out, so a sentence with a wrong count is caught too.
    if (GetParam().words == 0) {
        EXPECT_EQ(checked.out.find("this password has"), std::string::npos) << checked.out;
    } else {
        // The leading line break and arrow require the sentence to start its own line under the
        // entry.
        EXPECT_NE(checked.out.find("\n   -> " + sentence), std::string::npos) << checked.out;
        EXPECT_NE(checked.out.find("\nnote: line 30, [LockPassword]: " + sentence), std::string::npos) << checked.out;
    }
    // With extra words, a later part of the password lands where the next key is expected, and
    // there an ordinary word would be quoted in the report. This proves that such parts stay
    // hidden as well.
    EXPECT_EQ(checked.all().find("pw-"), std::string::npos) << checked.all();
}

INSTANTIATE_TEST_SUITE_P(Lines, PasswordWithBlanks, testing::ValuesIn(password_lines),
                         [](const auto& row) { return std::string(row.param.name); });

// [Log_Del] takes a number from 0 to 255; anything else the player turns
// into a number of its own, which check names and apply stores.
struct LogDelValue {
    // Suffix of the test's name; the value itself could not serve, as "-1" and "+" hold characters
    // not allowed there.
    const char* name;
    const char* value;
    // The leading number cut to its low eight bits, and 0 when there is none: 256 gives 0, -1
    // gives 255, and 4294967303 is 4294967296 + 7 and gives 7.
    int stored;
    // Whether the text is a number from 0 to 255, not whether the stored number looks right:
    // "7days" stores 7 and is still misread, while "007" is accepted.
    bool as_written;
};

// Prints the row by name in failures; it has to be in the same namespace as the struct to be
// found.
void PrintTo(const LogDelValue& row, std::ostream* out)
{
    *out << row.name;
}

// Covers both ends of the range, the first value above it, numbers that wrap round, and text with
// digits only in front or none at all.
constexpr std::array log_del_values = {
    LogDelValue{"zero", "0", 0, true},
    LogDelValue{"the_largest", "255", 255, true},
    LogDelValue{"leading_zeros", "007", 7, true},
    LogDelValue{"one_above_the_largest", "256", 0, false},
    LogDelValue{"far_above", "4294967303", 7, false},
    LogDelValue{"negative", "-1", 255, false},
    LogDelValue{"digits_then_a_word", "7days", 7, false},
    LogDelValue{"a_word", "seven", 0, false},
    LogDelValue{"a_sign_alone", "+", 0, false},
};

// Holds no state; the record and the file are written anew by the test for its row.
class LogDel : public testing::TestWithParam<LogDelValue> {};

// Ties the two commands together: the number that check announces must be the very byte that apply
// leaves in the record.
TEST_P(LogDel, outside_0_to_255_is_reported_with_what_the_player_stores)
{
    ScratchFolder folder;
    PlayerSettings settings = full_record();
    // No row stores 99, so the report always has a change to show, and the byte read back at the
    // end cannot be a leftover that happens to match.
    write_code(settings, Field::Log_Del, 99);
    const std::string record = folder.path("player.settings");
    write_whole_file(record, record_file(settings));
    write_whole_file(folder.path("settings.txt"), text_with_value("[Log_Del]", GetParam().value));

    const ToolRun checked = run_tool(folder, {"check", folder.path("settings.txt"), "--record", record});
    // The same text serves both branches, so the number announced for a misread value and the one
    // shown for a good value come from one field of the row.
    const std::string stored = std::to_string(GetParam().stored);
    if (GetParam().as_written) {
        EXPECT_EQ(checked.status, 0) << checked.out;
        // The full start of the line is included so that the numbers are matched on this entry and
        // under this verdict.
        EXPECT_NE(checked.out.find(report_line("[Log_Del]", "applied") + "99 -> " + stored + "\n"), std::string::npos)
            << checked.out;
    } else {
        EXPECT_EQ(checked.status, 1) << checked.out;
        // A misread line quotes the text as written and gives the number stored instead, along
        // with the old one.
        EXPECT_NE(checked.out.find(report_line("[Log_Del]", "misread") + "\"" + GetParam().value +
                                   "\" is no number from 0 to 255; the player stores " + stored + " instead (was 99)\n"),
                  std::string::npos)
            << checked.out;
    }

    // The player stores that number only along with another change.
    write_text(settings, Field::DeviceName, "Elsewhere");
    // The file holds another device name, so apply now has a change to save whatever becomes of
    // [Log_Del].
    write_whole_file(record, record_file(settings));
    // Status 1 here does not mean that nothing was written: for a misread value the record is
    // saved and the status still reports the entry.
    EXPECT_EQ(run_tool(folder, {"apply", folder.path("settings.txt"), record}).status, GetParam().as_written ? 0 : 1);
    // Read straight from the record's bytes, not through the tool. The cast matters where char is
    // signed: 255 would otherwise compare as -1. A record too short to hold the field makes at()
    // throw instead of reading past its end.
    EXPECT_EQ(static_cast<std::uint8_t>(read_whole_file(record).at(layout_of(Field::Log_Del).offset)),
              GetParam().stored);
}

// Names the runs Values/LogDel with the row's name at the end.
INSTANTIATE_TEST_SUITE_P(Values, LogDel, testing::ValuesIn(log_del_values),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
