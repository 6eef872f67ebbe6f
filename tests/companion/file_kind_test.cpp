// SPDX-License-Identifier: Apache-2.0
// A file named in the wrong place is refused before anything of it is shown,
// with a sentence that says which file is which: every kind of file in every
// place a command takes one, two files in each other's place, and the
// recogniser itself on every record and settings file a player can have.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "companion_fixtures.h"
#include "settings_core/export_text.h"
#include "settings_core/file_kind.h"
#include "settings/import_entries.h"
#include "settings/record_fields.h"
#include "tool_run.h"

namespace {

// ---- The recogniser at compile time, on the first bytes of files.

template <std::size_t N>
constexpr FileKind kind_of(const char (&text)[N])
{
    // N counts the zero that ends a string literal, so the array is one shorter. Zeros inside the
    // literal stay: "[\0N\0" gives four bytes. For "" the array is empty and the loop does not
    // run.
    std::array<std::uint8_t, N - 1> bytes{};
    for (std::size_t i = 0; i + 1 < N; ++i)
        bytes[i] = static_cast<std::uint8_t>(text[i]);
    // The second argument is the size of the file. Here the bytes given are the whole file, so
    // both sizes agree.
    return recognise_file(bytes, bytes.size()).kind;
}

// These checks are evaluated by the compiler, so a recogniser that gives another answer stops the
// build before any test can run.
static_assert(kind_of("") == FileKind::empty);
static_assert(kind_of("[NETWORK] RJ45 Disable/RJ45/WiFi\n") == FileKind::settings_text);
// A tab after the first key does not make a roster by itself: here a value follows it. In the
// tab-separated roster below, another bracketed key follows it.
static_assert(kind_of("\xEF\xBB\xBF\r\n  [NETWORK]\tRJ45") == FileKind::settings_text, "a byte-order mark, blanks");
static_assert(kind_of("#[NETWORK] - left-out-by-export\n") == FileKind::settings_text, "as export leaves one out");
static_assert(kind_of("[DeviceName],[IPAddress]\nLobby-1,198.51.100.21\n") == FileKind::text, "a roster");
static_assert(kind_of("[DeviceName]\t[IPAddress]\r\nLobby-1\t198.51.100.21\r\n") == FileKind::text, "a roster");
// A key alone on its line is a column heading, whereas a settings entry has its value on the same
// line.
static_assert(kind_of("[DeviceName]\nLobby-1\n") == FileKind::text, "a roster of one column");
static_assert(kind_of("DeviceName;IPAddress\n") == FileKind::text);
static_assert(kind_of("\xFF\xFE[\0N\0") == FileKind::utf16_text);
static_assert(kind_of("[\0N\0E\0") == FileKind::utf16_text, "UTF-16 without its byte-order mark");
// The first two bytes are the same as in the UTF-16 case above. What follows is not letters paired
// with zero bytes, and that makes it a record.
static_assert(kind_of("\xFF\xFE\x01\x02\0\0") == FileKind::record, "a record's first bytes may look like a mark");
static_assert(kind_of("\x01\x02\0\0") == FileKind::record, "too short to hold a text: a short record");

// ---- Every kind of file in every place, through the commands.

struct KindCase {
    // A sample file: its name in test names, the kind the recogniser must report for it, and a
    // function that builds its bytes when a test needs them.
    const char* name;
    FileKind kind;
    std::string (*bytes)();
};

void PrintTo(const KindCase& row, std::ostream* out)
{
    *out << row.name;
}

// Bytes no record holds: control bytes in every text field.
std::string noise(std::size_t length)
{
    // A linear congruential generator with a fixed start, so the bytes are the same on every run.
    // The state wraps at 32 bits, which is well defined for unsigned arithmetic. The top eight
    // bits are used because the low bits of such a generator repeat after short periods.
    std::string bytes(length, '\0');
    std::uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Works for ASCII text alone: each character is followed by a zero byte, after the little-endian
// byte-order mark. "[N" becomes FF FE 5B 00 4E 00.
std::string utf16(const std::string& text)
{
    std::string bytes = "\xFF\xFE";
    // The braces build a string of two characters, the second of them a zero, which a C string
    // literal passed to += would lose.
    for (const char c : text)
        bytes += std::string{c, '\0'};
    return bytes;
}

// The two long records stand on either side of the limit: 3,192 bytes and a tail of 62,344 make
// 65,536, still a record, and one byte more is too long. The picture has exactly the size of a
// record, so nothing but its content can tell them apart.
const std::array kind_cases = {
    KindCase{"empty", FileKind::empty, [] { return std::string(); }},
    KindCase{"record", FileKind::record, [] { return record_file(full_record()); }},
    KindCase{"record_with_a_tail", FileKind::record,
             [] { return record_file(full_record()) + std::string(largest_record_file - SETTINGS_RECORD_SIZE, '\x5A'); }},
    KindCase{"record_too_long", FileKind::record_too_long,
             [] { return record_file(full_record()) + std::string(largest_record_file - SETTINGS_RECORD_SIZE + 1, '\0'); }},
    KindCase{"picture", FileKind::binary, [] { return noise(SETTINGS_RECORD_SIZE); }},
    KindCase{"utf16_settings_file", FileKind::utf16_text, [] { return utf16(full_text()); }},
    KindCase{"settings_file", FileKind::settings_text, full_text},
    KindCase{"roster", FileKind::text, [] { return std::string("DeviceName;IPAddress\r\nLobby-1;198.51.100.21\r\n"); }},
};

// The places a command takes a file, each with a command that names the
// file "{file}" there and a good file for every other place.
struct SlotCase {
    // One place in one command line. slot says what the recogniser's fits is asked about, and the
    // arguments hold marks that with_paths replaces for each test. The vector is why the table is
    // const and not constexpr.
    const char* name;
    FileSlot slot;
    std::vector<std::string> arguments;
};

void PrintTo(const SlotCase& row, std::ostream* out)
{
    *out << row.name;
}

// Each place is paired with each of the eight kinds above, which gives 56 tests, or 72 when the
// two fleet places are built in.
const std::array slot_cases = {
    SlotCase{"show", FileSlot::record, {"show", "{file}"}},
    SlotCase{"export", FileSlot::record, {"export", "{file}"}},
    SlotCase{"apply_record", FileSlot::record, {"apply", "{dir}/good.txt", "{file}"}},
    SlotCase{"check_record", FileSlot::record, {"check", "{dir}/good.txt", "--record", "{file}"}},
    SlotCase{"check", FileSlot::settings_text, {"check", "{file}"}},
    SlotCase{"apply_file", FileSlot::settings_text, {"apply", "{file}", "{dir}/good.settings"}},
    SlotCase{"next_start", FileSlot::settings_text, {"next-start", "{file}", "--record", "{dir}/good.settings"}},
// fleet is built only where libcsv is (not in the cross builds).
#if defined(PLAYER_SETTINGS_FLEET)
    SlotCase{"fleet_start", FileSlot::start, {"fleet", "{dir}/good.csv", "--from", "{file}", "-o", "{dir}/out"}},
    SlotCase{"fleet_roster", FileSlot::roster, {"fleet", "{file}", "--from", "{dir}/good.settings", "-o", "{dir}/out"}},
#endif
};

// What the refusal says about each kind that does not fit, after the file's
// name: the file's kind first, then what the place takes.
std::string expected_refusal(FileKind kind, FileSlot slot)
{
    // Places that take records have their own wording for bytes that come near to being one,
    // because there the reader needs to know why the file fails as a record.
    const bool takes_records = fits(FileKind::record, slot);
    // The last text is for the remaining place, the start of fleet, which takes a record as well
    // as a settings text.
    const char* slot_words = slot == FileSlot::record          ? ", not a record: a copy of the player's /home/player.settings"
                             : slot == FileSlot::settings_text ? ", not a settings text file: QuillonSetting.txt"
                             : slot == FileSlot::roster        ? ", not a roster: a CSV table"
                                                               : ", not a record or a settings text file";
    switch (kind) {
    case FileKind::record_too_long:
        // The size is that of the record_too_long row, one byte above the limit, so a change of
        // largest_record_file has to be carried into this text as well.
        return takes_records ? " is 65,537 bytes, too long for a record: a player's record is 3,192 bytes"
                             : std::string(" is binary, 65,537 bytes long") + slot_words;
    case FileKind::binary:
        return takes_records ? " is no record: " : std::string(" is binary") + slot_words;
    case FileKind::utf16_text:
        // Where text belongs, the sentence must go on to explain the encoding, since the file may
        // hold the right settings in the wrong form. Where a record belongs, naming the place is
        // enough.
        return slot == FileSlot::record ? std::string(" is text in UTF-16") + slot_words
                                        : " is text in UTF-16, with a zero byte beside every letter";
    case FileKind::record:
        return std::string(" is a player's settings record (binary, with zero bytes in it)") + slot_words;
    case FileKind::settings_text:
        return std::string(" is a settings text file (its first word is \"[NETWORK]\")") + slot_words;
    case FileKind::text:
        return std::string(" is text") + slot_words;
    // No wording is set for an empty file. If a place refused one, the test would compare the
    // message no further than the file's name.
    case FileKind::empty:
        break;
    }
    return "";
}

// Replaces each mark wherever it occurs in the argument, so "{dir}/good.txt" becomes a path in the
// scratch folder. The search restarts at the beginning after each replacement, so a path must not
// contain the mark it replaces, or the loop would not end.
std::string with_paths(std::string text, const ScratchFolder& folder, const std::string& file)
{
    for (const auto& [mark, path] : {std::pair<std::string, std::string>{"{file}", file}, {"{dir}", folder.root()}})
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, mark.size(), path);
    return text;
}

bool only_printable_ascii(const std::string& text)
{
    // A byte of 0x80 or more fails whether char is signed or not: as a negative value it is below
    // 0x20, as a positive one it is above 0x7E.
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7F); });
}

class FileInPlace : public testing::TestWithParam<std::tuple<KindCase, SlotCase>> {};

// Writes good files for the other places, puts one kind of file in the place under test and runs
// the command. A file that fits must not be refused; one that does not must give status 2, a
// single sentence and no other effect.
TEST_P(FileInPlace, is_taken_only_where_it_fits_and_refused_with_what_it_is_before_anything_is_shown)
{
    const auto& [kind, place] = GetParam();
    ScratchFolder folder;
    write_whole_file(folder.path("good.settings"), record_file(full_record()));
    write_whole_file(folder.path("good.txt"), full_text());
    write_whole_file(folder.path("good.csv"), "DeviceName\nLobby-1\n");
    // The name is the same for every kind and has no extension, so the answer can come from
    // nothing but the content.
    const std::string file = folder.path("named");
    const std::string bytes = kind.bytes();
    write_whole_file(file, bytes);
    // Checks the sample itself first, so that a wrong row is not mistaken for a fault of the
    // command. The recogniser gets at most file_head_bytes of content but the full size, without
    // which a record that is too long could not be told from one with a permitted tail.
    ASSERT_EQ(recognise_file({reinterpret_cast<const std::uint8_t*>(bytes.data()),
                              std::min(bytes.size(), file_head_bytes)},
                             bytes.size())
                  .kind,
              kind.kind);
    std::vector<std::string> arguments;
    for (const std::string& argument : place.arguments)
        arguments.push_back(with_paths(argument, folder, file));

    const ToolRun run = run_tool(folder, arguments);
    // Stands before the early return below, so it covers accepted files too.
    EXPECT_TRUE(only_printable_ascii(run.all())) << "a raw byte of a file reached the terminal";
    if (fits(kind.kind, place.slot)) {
        // Status 1 is allowed here: a file of the right kind may still have entries or rows with
        // problems. Status 2 is the refusal that must not happen.
        EXPECT_NE(run.status, 2) << run.all();
        return;
    }
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(read_whole_file(file), bytes);
    EXPECT_EQ(read_whole_file(folder.path("good.settings")), record_file(full_record()));
    EXPECT_EQ(run.out, "") << "something was shown of a file in the wrong place";
    // Searching backwards from position 0 can match nowhere but at the start, so a result of 0
    // means that the message begins with this text.
    EXPECT_EQ(run.err.rfind("player_settings: " + file + expected_refusal(kind.kind, place.slot), 0), 0u) << run.err;
    // One line break means one sentence: the refusal is not followed by further errors from
    // reading the file.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(file_exists(folder.path("out")));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileInPlace, testing::Combine(testing::ValuesIn(kind_cases), testing::ValuesIn(slot_cases)),
                         [](const auto& row) {
                             // Gives names such as "picture_in_show", which say both what was
                             // given and where.
                             return std::string(std::get<0>(row.param).name) + "_in_" + std::get<1>(row.param).name;
                         });

TEST(FileInPlace, a_record_too_long_says_why_the_limit_and_what_the_player_would_do)
{
    ScratchFolder folder;
    // 3,192 bytes of record and 3,000,000 of tail make the 3,003,192 bytes named in the message
    // below. The record at the front is valid, so the size is the sole reason for the refusal.
    write_whole_file(folder.path("picture.jpg"), record_file(full_record()) + std::string(3000000, '\0'));
    const ToolRun run = run_tool(folder, {"show", folder.path("picture.jpg")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "player_settings: " + folder.path("picture.jpg") +
                           " is 3,003,192 bytes, too long for a record: a player's record is 3,192 bytes, and these "
                           "tools take a file of at most 65,536 bytes as one, room enough for bytes the player "
                           "application keeps after its settings; a longer file is most likely a picture, an archive "
                           "or another file named by mistake (the player itself would read its first 3,192 bytes as "
                           "settings)\n");
}

// ---- Two files in each other's place.

struct SwapCase {
    const char* name;
    std::vector<std::string> arguments; // {record}, {text} and {roster} stand for the files
    const char* first;                  // the file named first, as the sentence names it
};

void PrintTo(const SwapCase& row, std::ostream* out)
{
    *out << row.name;
}

// In each row the record stands where a text or a roster belongs, and the other way round. The
// name is the command's short name, and the test compares it with "fleet" to find the second file.
const std::array swap_cases = {
    SwapCase{"apply", {"apply", "{record}", "{text}"}, "record"},
    SwapCase{"check", {"check", "{record}", "--record", "{text}"}, "record"},
    SwapCase{"next_start", {"next-start", "{record}", "--record", "{text}"}, "record"},
#if defined(PLAYER_SETTINGS_FLEET)
    SwapCase{"fleet", {"fleet", "{record}", "--from", "{roster}", "-o", "{dir}/out"}, "record"},
#endif
};

class SwappedFiles : public testing::TestWithParam<SwapCase> {};

// When both files would fit if exchanged, the command must name them together in one sentence and
// not just complain about the first.
TEST_P(SwappedFiles, are_named_in_one_sentence_and_nothing_is_done)
{
    ScratchFolder folder;
    const std::string record = folder.path("player.settings");
    write_whole_file(record, record_file(full_record()));
    write_whole_file(folder.path("QuillonSetting.txt"), full_text());
    write_whole_file(folder.path("roster.csv"), "DeviceName\nLobby-1\n");
    std::vector<std::string> arguments;
    // A copy, because the marks are replaced in it while the shared table must stay as it is for
    // other tests.
    for (std::string argument : GetParam().arguments) {
        for (const auto& [mark, name] : {std::pair<std::string, std::string>{"{record}", "player.settings"},
                                         {"{text}", "QuillonSetting.txt"},
                                         {"{roster}", "roster.csv"}})
            if (argument == mark)
                argument = folder.path(name);
        arguments.push_back(with_paths(argument, folder, ""));
    }
    // The fleet row ends with its output folder, so its second file is argument 3, after the
    // command, the first file and --from. In the other rows the second file comes last.
    const std::string other = arguments[std::string(GetParam().name) == "fleet" ? 3 : arguments.size() - 1];

    const ToolRun run = run_tool(folder, arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // Stops before the description of the second file, which is a settings text in some rows and a
    // roster in another. The advice at the end of the sentence is looked for on its own.
    const std::string expected = "player_settings: " + arguments[0] + ": " + record + " and " + other +
                                 " are in each other's place: " + record +
                                 " is a player's settings record (binary, with zero bytes in it), and " + other + " is ";
    EXPECT_EQ(run.err.rfind(expected, 0), 0u) << run.err;
    EXPECT_NE(run.err.find("; name them the other way round (see 'player_settings " + arguments[0] + " --help')\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(read_whole_file(record), record_file(full_record()));
    EXPECT_FALSE(file_exists(folder.path("out")));
}

INSTANTIATE_TEST_SUITE_P(Commands, SwappedFiles, testing::ValuesIn(swap_cases),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- Every record a player can hold, and every file export writes for one.

// A record of random settings: each choice a word of its list or unset,
// each text printable or empty, and the player application's own bytes
// (between and after the fields, and after each text's end) random.
PlayerSettings random_record(std::mt19937& random)
{
    PlayerSettings settings;
    std::uniform_int_distribution<int> byte(0, 255);
    // Random bytes go everywhere first, and the fields are written over them. In the other order
    // the fields would be lost, and the gaps are what should look unlike any tidy record.
    for (std::uint8_t& each : settings.bytes)
        each = static_cast<std::uint8_t>(byte(random));
    for (const EntryRule& rule : import_entries) {
        // An entry of this kind sets nothing in the record, so its rule has no field to fill.
        if (rule.kind == EntryKind::skipped)
            continue;
        const FieldLayout& field = layout_of(rule.field);
        if (rule.kind == EntryKind::choice) {
            // Both ends of the range are included, so one result more than there are words can
            // come up. With 4 words the pick runs from 0 to 4, and 4 stands for the unset code 0.
            // Using it as an index would read past the list.
            std::uniform_int_distribution<std::size_t> pick(0, field.codes.size());
            const std::size_t word = pick(random);
            write_code(settings, rule.field, word == field.codes.size() ? 0 : field.codes[word].code);
        } else if (rule.kind == EntryKind::number) {
            write_code(settings, rule.field, byte(random));
        } else {
            // A length of 0 is possible, so empty texts occur as well. The upper end is the
            // longest value the rule's field can take in a settings text.
            std::uniform_int_distribution<std::size_t> length(0, longest_text_value(rule.field));
            // From '!' to '~' is printable ASCII without the blank, which a value in a settings
            // text cannot hold.
            std::uniform_int_distribution<int> printable('!', '~');
            std::string text(length(random), ' ');
            for (char& c : text)
                c = static_cast<char>(printable(random));
            write_text(settings, rule.field, text);
        }
    }
    return settings;
}

// For each random record, the raw bytes must be recognised as a record and the text written from
// them as a settings file. Unset choices and empty texts occur among the values, so entries that
// cannot be exported are covered too.
TEST(FileKinds, every_record_a_player_holds_is_a_record_and_every_file_export_writes_is_a_settings_file)
{
    // The seed differs on each run and is printed, so a failure can be repeated by putting the
    // printed seed here.
    const unsigned seed = std::random_device{}();
    constexpr int records = 2000;
    std::printf("seed %u, %d records\n", seed, records);
    std::mt19937 random(seed);
    for (int i = 0; i < records; ++i) {
        const PlayerSettings settings = random_record(random);
        EXPECT_EQ(recognise_file(settings.bytes, settings.bytes.size()).kind, FileKind::record) << "seed " << seed;
        // The stream below writes into this buffer and cannot grow it, so the whole text of one
        // record must fit.
        char text[16384];
        std::FILE* out = fmemopen(text, sizeof text, "w");
        ASSERT_NE(out, nullptr);
        write_settings_entries(out, settings);
        // The position must be read before the stream is closed, and the buffer after it: closing
        // flushes what the stream still holds into text.
        const long length = std::ftell(out);
        std::fclose(out);
        EXPECT_EQ(recognise_file({reinterpret_cast<const std::uint8_t*>(text), static_cast<std::size_t>(length)},
                                 static_cast<std::uint64_t>(length))
                      .kind,
                  FileKind::settings_text)
            << "seed " << seed;
    }
}

} // namespace
