// SPDX-License-Identifier: Apache-2.0
// player_settings repair, run as a technician runs it: every sure repair of
// a damaged export made at once, what it cannot decide left as it was and
// said, and the repaired file written privately, never over the input.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "companion_fixtures.h"
#include "tool_run.h"

namespace {

// The line of the text that starts with this key.
std::size_t line_start(const std::string& text, const std::string& key)
{
    // The leading newline ties the match to the start of a line, so a key that stands as a value
    // or behind a "#" is not taken. The first line has no newline before it and is tried apart. A
    // key that is nowhere gives npos.
    const std::size_t at = text.find("\n" + key + " ");
    return at == std::string::npos ? (text.starts_with(key + " ") ? 0 : std::string::npos) : at + 1;
}

// The line comes with its newline, so it can be erased or inserted whole. The key must be in the
// text: substr throws std::out_of_range when line_start gives npos.
std::string line_of(const std::string& text, const std::string& key)
{
    const std::size_t start = line_start(text, key);
    return text.substr(start, text.find('\n', start) + 1 - start);
}

// The text is taken by value, so a row can damage its copy while the test keeps the export to
// compare with.
std::string without_line(std::string text, const std::string& key)
{
    return text.erase(line_start(text, key), line_of(text, key).size());
}

// The copy goes in right before the first line of this key, so the two equal lines stand next to
// each other.
std::string with_line_twice(std::string text, const std::string& key)
{
    return text.insert(line_start(text, key), line_of(text, key));
}

// The line's last word (its remark) dropped.
std::string without_remark(std::string text, const std::string& key)
{
    const std::string line = line_of(text, key);
    // From the last blank, the one before the remark, back to the last character that is no blank:
    // the end of the value. In "[K]  ab  r" the last blank is at 8 and the value ends at 6, so the
    // first 7 characters, "[K]  ab", are kept.
    const std::size_t value_end = line.find_last_not_of(' ', line.find_last_of(' ')) + 1;
    return text.replace(line_start(text, key), line.size(), line.substr(0, value_end) + "\n");
}

// The line's second word replaced.
std::string with_value(std::string text, const std::string& key, const std::string& value)
{
    const std::size_t start = line_start(text, key);
    const std::size_t value_start = text.find_first_not_of(' ', start + key.size());
    const std::size_t value_end = text.find(' ', value_start);
    // Only the value changes; the blanks on both sides stay. An empty value therefore leaves a
    // line of two words, where the remark reads as the value, and a value with a blank in it
    // leaves a line of four.
    return text.replace(value_start, value_end - value_start, value);
}

std::string swapped_with_next(const std::string& text, const std::string& key, const std::string& next)
{
    // The line is taken out first and the place after `next` is looked up in the shortened text,
    // since every offset behind the removed line has moved. The line itself still comes from the
    // untouched `text`.
    std::string result = without_line(text, key);
    return result.insert(line_start(result, next) + line_of(result, next).size(), line_of(text, key));
}

// The values column moved a line from the line of `key` on: up (the value
// there deleted, the last line given a new one) or down (a value inserted
// there, the last value off the end).
std::string with_values_shifted(const std::string& text, const std::string& key, bool up, const std::string& typed)
{
    std::vector<std::array<std::string, 3>> lines;
    std::istringstream in(text);
    // Reading goes by words and not by lines, so each entry must have exactly three; one short
    // line would pull in the key of the next. The column spacing is lost here, which is why the
    // shift rows compare with single blanks.
    for (std::array<std::string, 3> line; in >> line[0] >> line[1] >> line[2];)
        lines.push_back(line);
    std::size_t first = 0;
    while (first < lines.size() && lines[first][0] != key)
        ++first;
    // The values are copied before any is moved, so that each line takes its neighbour's old
    // value.
    std::vector<std::string> values;
    for (const auto& line : lines)
        values.push_back(line[1]);
    std::string shifted;
    // With the values a b c d, the key on the second line and x typed, up gives a c d x (b is
    // lost) and down gives a x b c (d is lost). Keys and remarks stay where they are.
    for (std::size_t at = 0; at < lines.size(); ++at) {
        std::string value = values[at];
        if (at >= first && up)
            value = at + 1 < lines.size() ? values[at + 1] : typed;
        else if (at >= first)
            value = at == first ? typed : values[at - 1];
        shifted += lines[at][0] + " " + value + " " + lines[at][2] + "\n";
    }
    return shifted;
}

// The words of each line with single blanks between them: a shift's repair
// keeps the file's own spacing and writes the value from the record as
// export writes its line.
std::string single_spaced(const std::string& text)
{
    std::string result;
    std::istringstream in(text);
    // A line with a word missing shifts all the words after it in these groups of three, so such a
    // file cannot compare equal to a whole export by accident.
    for (std::array<std::string, 3> line; in >> line[0] >> line[1] >> line[2];)
        result += line[0] + " " + line[1] + " " + line[2] + "\n";
    return result;
}

struct RepairCase {
    // Also the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    // A plain function pointer: the lambdas in the table can convert to it only as long as they
    // capture nothing.
    std::string (*damage)(const std::string& exported);
    // The exit status: 0 in the rows where everything is repaired, 1 in those where a place is
    // left undecided.
    int status;
    const char* printed;   // a line of the report
    bool gives_the_export; // otherwise the file is written as it was
    bool single_spaced = false; // the export compared with single blanks
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RepairCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const RepairCase& row, std::ostream* out)
{
    *out << row.name;
}

// Where `printed` ends in a newline, it also pins the end of the report's line; the others match
// only a part. In two_readings_left_undecided the extra word is put on the [IPAddress] line, but
// the place reported is [Mask].
const std::array repair_cases = {
    RepairCase{"lost_remark", [](const std::string& text) { return without_remark(text, "[FTP_Server_ID]"); }, 0,
               "repaired: Write FTP user [FTP_Server_ID] again in its place, keeping its value\n", true},
    RepairCase{"lost_entry", [](const std::string& text) { return without_line(text, "[Mask]"); }, 0,
               "repaired: Put Network mask [Mask] back in its place, with its value from the record\n", true},
    RepairCase{"lost_password_entry", [](const std::string& text) { return without_line(text, "[FTP_Server_PW]"); },
               0, "repaired: Put FTP password [FTP_Server_PW] back in its place, with its value from the record\n",
               true},
    RepairCase{"lost_value", [](const std::string& text) { return with_value(text, "[Gateway]", ""); }, 0,
               "repaired: Write Gateway [Gateway] again in its place, with its value from the record\n", true},
    RepairCase{"swapped_pair",
               [](const std::string& text) { return swapped_with_next(text, "[TVStandard]", "[AspectRatio]"); }, 0,
               "repaired: Swap TV standard [TVStandard] and Aspect ratio [AspectRatio] back into their places\n",
               true},
    RepairCase{"doubled_line", [](const std::string& text) { return with_line_twice(text, "[Mask]"); }, 0,
               "repaired: Drop the second Network mask [Mask], which repeats the first\n", true},
    RepairCase{"two_lost_lines_far_apart",
               [](const std::string& text) { return without_line(without_line(text, "[Mask]"), "[DeviceName]"); }, 0,
               "summary: 2 repairs made, 0 places left undecided", true},
    RepairCase{"values_shifted_up",
               [](const std::string& text) { return with_values_shifted(text, "[Gateway]", true, "http://203.0.113.5/x"); },
               0, "repaired: Move the values from line 5 on back down by one line, with the value of Gateway [Gateway] "
                  "from the record\n",
               true, true},
    RepairCase{"values_shifted_down",
               [](const std::string& text) { return with_values_shifted(text, "[FTP_Server]", false, "Off"); }, 0,
               "repaired: Move the values from line 10 on back up by one line, with the value of Feed address "
               "[RssAddress] from the record\n",
               true, true},
    RepairCase{"two_readings_left_undecided",
               [](const std::string& text) { return with_value(text, "[IPAddress]", "198.51.100.9 extra"); }, 1,
               "left undecided at position 4, Network mask [Mask]: ", false},
    RepairCase{"word_in_the_wrong_case_left_undecided",
               [](const std::string& text) { return with_value(text, "[DHCP]", "on"); }, 1,
               "left undecided at position 2, Address from DHCP [DHCP]: \"on\" is no word of this field", false},
};

class RepairCommand : public testing::TestWithParam<RepairCase> {};

TEST_P(RepairCommand, makes_every_sure_repair_and_says_what_it_left)
{
    const RepairCase& row = GetParam();
    ScratchFolder folder;
    write_whole_file(folder.path("player.settings"), record_file(full_record()));
    ASSERT_EQ(run_tool(folder, {"export", folder.path("player.settings"), "-o", folder.path("export.txt")}).status, 0);
    const std::string exported = read_whole_file(folder.path("export.txt"));
    const std::string damaged = row.damage(exported);
    // A helper that changed nothing would let the rows that expect the export back pass without
    // any repair.
    ASSERT_NE(damaged, exported);
    write_whole_file(folder.path("QuillonSetting.txt"), damaged);

    const ToolRun run = run_tool(folder, {"repair", folder.path("QuillonSetting.txt"), "--record",
                                          folder.path("player.settings"), "-o", folder.path("mended.txt")});
    EXPECT_EQ(run.status, row.status) << run.all();
    // Only looked for somewhere in the output, so a row does not fix what else the report says.
    EXPECT_NE(run.out.find(row.printed), std::string::npos) << run.out;
    // Read for every row: a run that ends with status 1 must still write its output, equal to the
    // damaged input.
    const std::string mended = read_whole_file(folder.path("mended.txt"));
    // gives_the_export is not looked at here; a row with single_spaced set is always held against
    // the export.
    if (row.single_spaced)
        EXPECT_EQ(single_spaced(mended), single_spaced(exported)) << mended;
    else
        EXPECT_EQ(mended, row.gives_the_export ? exported : damaged);
    EXPECT_EQ(read_whole_file(folder.path("QuillonSetting.txt")), damaged) << "the input is only read";
    // Checked in every row, but it matters most for lost_password_entry: that repair takes a
    // password from the record, and the report may name the entry but not show its value.
    for (const char* secret : {"wifi-secret-1", "ftp-secret-2", "http-secret-3", "download-secret-4", "lock-secret-5"})
        EXPECT_EQ(run.all().find(secret), std::string::npos) << secret;
    struct stat info {};
    ASSERT_EQ(stat(folder.path("mended.txt").c_str(), &info), 0);
    // The mask drops the file type bits. The mode must be exactly read and write for the owner,
    // whatever the row.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The rows run as Damaged/RepairCommand, so the plain tests below can use the suite name
// RepairCommand without the parameter.
INSTANTIATE_TEST_SUITE_P(Damaged, RepairCommand, testing::ValuesIn(repair_cases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(RepairCommand, refuses_to_write_over_the_file_it_repairs_unless_asked)
{
    ScratchFolder folder;
    const std::string damaged = without_line(full_text(), "[Mask]");
    write_whole_file(folder.path("QuillonSetting.txt"), damaged);
    const ToolRun refused =
        run_tool(folder, {"repair", folder.path("QuillonSetting.txt"), "-o", folder.path("QuillonSetting.txt")});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("is FILE itself"), std::string::npos) << refused.err;
    // The message alone would not show that the refusal came before anything was written, so the
    // file is read again.
    EXPECT_EQ(read_whole_file(folder.path("QuillonSetting.txt")), damaged);

    const ToolRun missing = run_tool(folder, {"repair", folder.path("QuillonSetting.txt")});
    // With neither -o nor --in-place there is no default output: status 2, as for the refusal
    // above, and not the 1 of a repair that leaves something open.
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("missing '-o OUT'"), std::string::npos) << missing.err;

    // Without a record the lost value is unknown: the entry is put back left
    // out, which the player ignores, and that is left to the technician.
    const ToolRun in_place = run_tool(folder, {"repair", folder.path("QuillonSetting.txt"), "--in-place"});
    EXPECT_EQ(in_place.status, 1) << in_place.all();
    EXPECT_NE(in_place.out.find("repaired: Put Network mask [Mask] back in its place, left out (no record to take it from): "
                                "the player keeps what it holds\n"),
              std::string::npos)
        << in_place.out;
    // The same entry is reported twice, as put back and as undecided, which is why the status is 1
    // although a repair was made.
    EXPECT_NE(in_place.out.find("left undecided at position 4, Network mask [Mask]: left out"), std::string::npos)
        << in_place.out;
    // This time the input file itself has changed. The newline and "#" show that the entry stands
    // on a line of its own and is marked as left out.
    EXPECT_NE(read_whole_file(folder.path("QuillonSetting.txt")).find("\n#[Mask] "), std::string::npos);
}

TEST(RepairCommand, refuses_a_record_named_as_the_file_to_repair)
{
    ScratchFolder folder;
    write_whole_file(folder.path("player.settings"), record_file(full_record()));
    const ToolRun run = run_tool(folder, {"repair", folder.path("player.settings"), "-o", folder.path("out.txt")});
    EXPECT_EQ(run.status, 2);
    // The refusal must not leave an output file behind, not even an empty one.
    EXPECT_FALSE(file_exists(folder.path("out.txt")));
}

// check says the line to type back for a lost entry: the record's value as
// export writes it, a placeholder for a password or without a record.
TEST(CheckWriteBack, gives_the_line_of_a_lost_entry_and_never_a_password)
{
    ScratchFolder folder;
    write_whole_file(folder.path("player.settings"), record_file(full_record()));
    ASSERT_EQ(run_tool(folder, {"export", folder.path("player.settings"), "-o", folder.path("export.txt")}).status, 0);
    const std::string exported = read_whole_file(folder.path("export.txt"));
    write_whole_file(folder.path("mask.txt"), without_line(exported, "[Mask]"));
    write_whole_file(folder.path("password.txt"), without_line(exported, "[FTP_Server_PW]"));

    const ToolRun mask = run_tool(folder, {"check", folder.path("mask.txt"), "--record", folder.path("player.settings")});
    EXPECT_NE(mask.out.find("   -> write back before line 4: " + line_of(exported, "[Mask]")), std::string::npos)
        << mask.out;
    const ToolRun blank = run_tool(folder, {"check", folder.path("mask.txt")});
    EXPECT_NE(blank.out.find("   -> write back before line 4: [Mask]                     <its-value>     "
                             "text:at-most-63-characters\n"),
              std::string::npos)
        << blank.out;
    const ToolRun password =
        run_tool(folder, {"check", folder.path("password.txt"), "--record", folder.path("player.settings")});
    // The record is given here and holds the value, yet the advice shows the placeholder, unlike
    // the one for [Mask] above.
    EXPECT_NE(password.out.find("   -> write back before line 13: [FTP_Server_PW]            <its-password>  "
                                "text:at-most-31-characters\n"),
              std::string::npos)
        << password.out;
    EXPECT_EQ(password.all().find("ftp-secret-2"), std::string::npos);
}

} // namespace
