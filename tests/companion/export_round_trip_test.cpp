// SPDX-License-Identifier: Apache-2.0
// export writes a file that, checked or applied on the record it came from,
// changes nothing; values a settings text file cannot carry are refused or,
// when asked, left out without moving the other entries.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <ostream>
#include <regex>
#include <set>

#include "companion_fixtures.h"
#include "settings/import_entries.h"
#include "tool_run.h"

namespace {

// Fills each text field of the full record with as many 'q' characters as both the field and a
// settings text value can hold. The result must still export, but addresses and ports made of
// letters are no use to a network, which is where the seven warnings of its table row come from.
PlayerSettings texts_at_their_longest()
{
    PlayerSettings settings = full_record();
    // The loop variable must stay a reference: subtracting the table's start from its address
    // gives the row's index, which is taken as the Field value. A copy would have an unrelated
    // address. This also relies on Field and record_fields having the same order.
    for (const FieldLayout& field_layout : record_fields)
        if (field_layout.type == FieldType::text) {
            // One byte of the room is kept for the terminator, and 63 is the longest value a
            // settings text carries. A room of 18 would give 17 characters, a room of 128 would
            // give 63.
            const std::size_t length = std::min<std::size_t>(field_layout.room - 1u, 63);
            write_text(settings, static_cast<Field>(&field_layout - record_fields.data()), std::string(length, 'q'));
        }
    return settings;
}

// A text that fills its whole room has no terminator; the player reads it
// as the whole room, and so must the export.
PlayerSettings text_filling_its_room()
{
    PlayerSettings settings = full_record();
    const FieldLayout& port = layout_of(Field::FTP_Server_Port);
    // Writes a digit into every byte of the room, the last one included, where a terminator would
    // otherwise stand. With a room of six the text is "123456", which is also above 65535, the
    // highest port number.
    for (std::size_t i = 0; i < port.room; ++i)
        settings.bytes[port.offset + i] = static_cast<std::uint8_t>('1' + i);
    return settings;
}

// Puts other codes into six fields of the full record. Each must still be a value its field can
// export, because the row expects export to succeed and check to report no warning. 255 is the top
// of the range for Log_Del.
PlayerSettings codes_that_break_the_pattern()
{
    PlayerSettings settings = full_record();
    write_code(settings, Field::MultipleDisplay, 186);
    write_code(settings, Field::LockRemote, 71);
    write_code(settings, Field::PlayButton, 157);
    write_code(settings, Field::AutoPlay, 830);
    write_code(settings, Field::Log_Del, 255);
    write_code(settings, Field::activeVideoOutput, 307);
    return settings;
}

// Bytes of the player application's own between and after the known fields.
PlayerSettings foreign_bytes_everywhere()
{
    const PlayerSettings known = full_record();
    PlayerSettings settings;
    // The fill must come before the fields are written, or it would wipe them. A value other than
    // zero makes a lost or cleared gap show up when the stored file is compared byte by byte.
    settings.bytes.fill(0xA5);
    for (const FieldLayout& field_layout : record_fields) {
        const auto field = static_cast<Field>(&field_layout - record_fields.data());
        if (field_layout.type == FieldType::text)
            write_text(settings, field, std::string(read_text(known, field)));
        else
            write_code(settings, field, read_code(known, field));
    }
    return settings;
}

// One record to send through export, check and apply. The record is built by a plain function
// pointer when the test runs, so the table itself can stay constexpr.
struct RecordCase {
    const char* name;
    PlayerSettings (*make)();
    const char* tail; // bytes of the stored file after the record
    int network_warnings; // values check warns of: the player takes them, its network cannot use them
};

// Test names and failure messages show the row by its name.
void PrintTo(const RecordCase& row, std::ostream* out)
{
    *out << row.name;
}

// The names become parts of test names, so each must be unique and made of letters, digits and
// underscores. A new row needs its number of network warnings worked out, since that number also
// decides the exit status expected from check.
constexpr std::array record_cases = {
    RecordCase{"every_field_set", full_record, "", 0},
    // Addresses, mask, gateway, name server and the three ports.
    RecordCase{"texts_at_their_longest", texts_at_their_longest, "", 7},
    // The FTP port's six digits.
    RecordCase{"text_filling_its_room", text_filling_its_room, "", 1},
    RecordCase{"codes_that_break_the_pattern", codes_that_break_the_pattern, "", 0},
    RecordCase{"foreign_bytes_and_a_tail", foreign_bytes_everywhere, "tail of the stored file", 0},
};

class ExportRoundTrip : public testing::TestWithParam<RecordCase> {};

// An old, fixed modification time shows whether the record was written.
void age(const std::string& path)
{
    // The first element is the access time and the second the modification time. Whole seconds are
    // enough, as modification_time compares seconds.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
}

// The structure starts zeroed, so a file that cannot be examined gives 0, which differs from the
// time set by age and fails the comparison.
long modification_time(const std::string& path)
{
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mtim.tv_sec;
}

// Counts matches that do not overlap by walking the regex iterator to its end. A pattern that
// starts with a line break therefore must not also consume the break that begins the next line.
int count_matches(const std::string& text, const std::regex& pattern)
{
    return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

// Stores a record, exports it to text, then gives that text back to check and apply together with
// the same record. Both must find nothing to change, and the stored file must keep its bytes and
// its modification time.
TEST_P(ExportRoundTrip, export_then_check_and_apply_change_nothing)
{
    ScratchFolder folder;
    const std::string record = folder.path("player.settings");
    const std::string text = folder.path("exported.txt");
    const std::string stored = record_file(GetParam().make()) + GetParam().tail;
    write_whole_file(record, stored);
    // This has to follow the write, which sets the modification time to the present.
    age(record);

    const ToolRun exported = run_tool(folder, {"export", record, "-o", text});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.all(), "");
    // The export has 59 lines, one for each entry, while check below counts 57 as unchanged. The
    // other two fall under none of the four counts in its summary.
    EXPECT_EQ(count_matches(read_whole_file(text), std::regex("\n")), 59);

    const ToolRun checked = run_tool(folder, {"check", text, "--record", record});
    const int warnings = GetParam().network_warnings;
    // Warnings alone raise the status of check to 1, although no entry is ignored or refused. The
    // status of apply below stays 0 for the same file.
    EXPECT_EQ(checked.status, warnings == 0 ? 0 : 1) << checked.out;
    EXPECT_EQ(count_matches(checked.out, std::regex("\n   -> warning: ")), warnings) << checked.out;
    // Matches a report line by its position, key and outcome. The optional blank allows for
    // one-digit positions that are padded to two columns. The match stops after "unchanged ",
    // which leaves the next line break free to begin another match.
    EXPECT_EQ(count_matches(checked.out, std::regex(R"(\n\s?\d+ \S+\s+unchanged )")), 57) << checked.out;
    EXPECT_NE(checked.out.find("summary: 0 applied, 57 unchanged, 0 ignored, 0 refused;"), std::string::npos);
    EXPECT_EQ(checked.out.find("note: the file goes on"), std::string::npos) << "the file holds more than 59 entries";

    const ToolRun applied = run_tool(folder, {"apply", text, record});
    EXPECT_EQ(applied.status, 0) << applied.all();
    EXPECT_EQ(read_whole_file(record), stored);
    // Equal bytes cannot tell an untouched file from one rewritten with the same content; the old
    // time can.
    EXPECT_EQ(modification_time(record), 1000000000) << "the record was written";
    EXPECT_TRUE(file_exists(text));
}

INSTANTIATE_TEST_SUITE_P(Records, ExportRoundTrip, testing::ValuesIn(record_cases),
                         [](const auto& row) { return std::string(row.param.name); });

// One value that a settings text cannot carry. The key is written in brackets as in the text file,
// spoil changes that one field of a full record, and reason is a part of the message expected from
// export.
struct UnexportableCase {
    const char* name;
    const char* key;
    void (*spoil)(PlayerSettings&);
    const char* reason;
};

void PrintTo(const UnexportableCase& row, std::ostream* out)
{
    *out << row.name;
}

// A key and its Field name can differ: [Output] belongs to Field::activeVideoOutput. The long text
// has 64 characters, one more than a value may have. For the password the message must show
// "(hidden)" in place of the value.
constexpr std::array unexportable_cases = {
    UnexportableCase{"empty_text", "[IPAddress]", [](PlayerSettings& s) { write_text(s, Field::IPAddress, ""); },
                     "a value cannot be empty"},
    UnexportableCase{"text_with_a_blank", "[DeviceName]",
                     [](PlayerSettings& s) { write_text(s, Field::DeviceName, "Lobby West"); }, "blank"},
    UnexportableCase{"text_with_a_line_break", "[NTP_Server]",
                     [](PlayerSettings& s) { write_text(s, Field::NTP_Server, "ntp\r\nexample"); }, "line break"},
    UnexportableCase{"text_longer_than_a_value", "[AutoDownload_FTP_Path]",
                     [](PlayerSettings& s) { write_text(s, Field::AutoDownload_FTP_Path, std::string(64, 'p')); },
                     "64 characters, more than the 63"},
    UnexportableCase{"choice_never_set", "[Group]", [](PlayerSettings& s) { write_code(s, Field::Group, 0); },
                     "0 (not set)"},
    UnexportableCase{"code_of_another_field", "[Output]",
                     [](PlayerSettings& s) { write_code(s, Field::activeVideoOutput, 210); },
                     "the code of [HDMI] \"576I50\""},
    UnexportableCase{"secret_with_a_blank", "[LockPassword]",
                     [](PlayerSettings& s) { write_text(s, Field::LockPassword, "lock pw"); }, "(hidden)"},
};

class Unexportable : public testing::TestWithParam<UnexportableCase> {};

// Without the option to skip, one such value makes the whole export fail: status 1, the entry
// named on standard error, and no output file, not even a partial one.
TEST_P(Unexportable, is_listed_and_nothing_is_written)
{
    ScratchFolder folder;
    PlayerSettings settings = full_record();
    GetParam().spoil(settings);
    const std::string record = folder.path("player.settings");
    write_whole_file(record, record_file(settings));

    const ToolRun exported = run_tool(folder, {"export", record, "-o", folder.path("out.txt")});
    EXPECT_EQ(exported.status, 1);
    // For the first row this gives "player_settings: cannot export [IPAddress] (position 3) = ".
    // The reason is looked for separately, because the value printed after the equals sign differs
    // from row to row.
    const std::string listed = "player_settings: cannot export " + std::string(GetParam().key) + " (position " +
                               std::to_string(position_of(GetParam().key)) + ") = ";
    EXPECT_NE(exported.err.find(listed), std::string::npos) << exported.err;
    EXPECT_NE(exported.err.find(GetParam().reason), std::string::npos) << exported.err;
    EXPECT_EQ(exported.out, "");
    EXPECT_FALSE(file_exists(folder.path("out.txt")));
}

// With the option, the entry stays on its line behind a '#'. The entries after it keep their
// positions, so check and apply can still match them.
TEST_P(Unexportable, is_left_out_on_request_keeping_every_other_entry_in_place)
{
    ScratchFolder folder;
    PlayerSettings settings = full_record();
    GetParam().spoil(settings);
    const std::string record = folder.path("player.settings");
    const std::string text = folder.path("out.txt");
    write_whole_file(record, record_file(settings));

    const ToolRun exported = run_tool(folder, {"export", record, "--skip-unexportable", "-o", text});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const std::string marked = "\n#" + std::string(GetParam().key) + " ";
    // The added line break lets the search find the entry even on the first line of the file.
    EXPECT_NE(("\n" + read_whole_file(text)).find(marked), std::string::npos) << read_whole_file(text);

    const ToolRun checked = run_tool(folder, {"check", text, "--record", record});
    EXPECT_EQ(checked.status, 1);
    // The 57 entries of a full export become 56 unchanged and 1 ignored. The ignored entry is why
    // both check and apply end with status 1.
    EXPECT_NE(checked.out.find("summary: 0 applied, 56 unchanged, 1 ignored, 0 refused;"), std::string::npos)
        << checked.out;
    EXPECT_NE(checked.out.find(report_line(GetParam().key, "left-out")), std::string::npos) << checked.out;

    const ToolRun applied = run_tool(folder, {"apply", text, record});
    EXPECT_EQ(applied.status, 1);
    // The value that could not be exported must survive in the record, since apply has nothing to
    // put in its place.
    EXPECT_EQ(read_whole_file(record), record_file(settings));
}

INSTANTIATE_TEST_SUITE_P(Values, Unexportable, testing::ValuesIn(unexportable_cases),
                         [](const auto& row) { return std::string(row.param.name); });

// What stands at the output path before export writes there; "other.txt"
// beside it is a file that must keep its content.
struct OutputTargetCase {
    const char* name;
    // The function returns void because the ASSERT macros used in some rows leave the function
    // with a plain return.
    void (*prepare)(const std::string& target, const std::string& other);
};

void PrintTo(const OutputTargetCase& row, std::ostream* out)
{
    *out << row.name;
}

const std::array output_target_cases = {
    OutputTargetCase{"nothing", [](const std::string&, const std::string&) {}},
    OutputTargetCase{"a_world_readable_file",
                     [](const std::string& target, const std::string&) {
                         write_whole_file(target, "old content\n");
                         // The mode is set explicitly because the process umask may have narrowed
                         // it when the file was created. The test then shows whether the old mode
                         // is carried over to the new file.
                         chmod(target.c_str(), 0666);
                     }},
    OutputTargetCase{"a_link_to_another_file",
                     [](const std::string& target, const std::string& other) {
                         ASSERT_EQ(symlink(other.c_str(), target.c_str()), 0);
                     }},
    OutputTargetCase{"a_link_to_nowhere",
                     [](const std::string& target, const std::string& other) {
                         // With its target gone the link dangles, so an export that followed it
                         // would create other.txt.
                         std::filesystem::remove(other);
                         ASSERT_EQ(symlink(other.c_str(), target.c_str()), 0);
                     }},
};

class ExportOutput : public testing::TestWithParam<OutputTargetCase> {};

TEST_P(ExportOutput, replaces_what_stands_at_the_path_with_a_new_file_only_its_owner_can_read)
{
    ScratchFolder folder;
    const std::string record = folder.path("player.settings");
    const std::string target = folder.path("out.txt");
    const std::string other = folder.path("other.txt");
    write_whole_file(record, record_file(full_record()));
    write_whole_file(other, "another file\n");
    chmod(other.c_str(), 0644);
    GetParam().prepare(target, other);
    // Read after prepare and before the export, because one row removes the file. It decides
    // whether the file must keep its content or must stay absent.
    const bool other_kept = file_exists(other);

    const ToolRun exported = run_tool(folder, {"export", record, "-o", target});
    ASSERT_EQ(exported.status, 0) << exported.all();
    EXPECT_EQ(exported.all(), "");

    struct stat info {};
    // lstat describes the link itself, whereas stat would follow it and report a regular file even
    // if the link were still there.
    ASSERT_EQ(lstat(target.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode)) << "a link at the path was followed";
    // The mask drops the file type and keeps the permission and special bits, so 0600 also rules
    // out set-user-ID and the like.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // Without -o the same export goes to standard output, which gives the expected text without a
    // stored copy of it.
    EXPECT_EQ(read_whole_file(target), run_tool(folder, {"export", record}).out);
    if (other_kept)
        EXPECT_EQ(read_whole_file(other), "another file\n");
    else
        EXPECT_FALSE(file_exists(other)) << "the link's target was created";
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.root()))
        names.insert(entry.path().filename());
    std::set<std::string> expected = {"player.settings", "out.txt"};
    if (other_kept)
        expected.insert("other.txt");
    EXPECT_EQ(names, expected) << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Targets, ExportOutput, testing::ValuesIn(output_target_cases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
