// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "recording_system.h"
#include "run_state.h"
#include "settings/record_file.h"
#include "settings/text_import.h"
#include "settings_fixtures.h"

namespace {

// Searched for in everything the program prints. A password added to the test data has to be
// listed here too, or the check cannot notice it in the trace.
const char* const secrets[] = {"wifi-secret-1", "ftp-secret-2", "http-secret-3", "download-secret-4",
                               "lock-secret-5"};

// The record and the import's trace after a text file is applied to an
// all-zero stored record in a scratch device of its own.
struct ScratchImport {
    PlayerSettings record;
    // Only what the import printed; the load's own output is cut off.
    std::string trace;
};

// Gives a reference result for comparisons. It builds its own system and state, so a test can call
// it before or after its own import without disturbing the fixture's files, output or transcript.
ScratchImport import_on_zero_record(const std::string& text)
{
    RecordingSystem scratch;
    RunState state;
    scratch.put_file(DevicePath::settings_record, std::string(SETTINGS_RECORD_SIZE, '\0'));
    scratch.put_file(DevicePath::settings_text, text);
    load_settings(state, scratch);
    // Has to be taken between the load and the import, since both print to the same output.
    const std::size_t load_output = scratch.output().size();
    import_settings_text(state, scratch);
    // The record is the one in memory after the import, not read back from storage.
    return {state.m_settings, scratch.output().substr(load_output)};
}

// Tests normally call store, then import, then look at the trace and the stored bytes. GoogleTest
// builds a new fixture for each test, so files and state start afresh.
class ImportTest : public testing::Test {
protected:
    RecordingSystem system;
    RunState state;

    // Has to come before import, which loads whatever record is on storage at that moment.
    void store(const PlayerSettings& settings) { system.put_file(DevicePath::settings_record, record_file(settings)); }

    // Loads the stored record (if any) and imports `text` as the technician's file.
    void import(const std::string& text)
    {
        system.put_file(DevicePath::settings_text, text);
        // Laid out with the text file so that expect_consumed can tell whether the import removed
        // it as well.
        system.put_file(DevicePath::settings_message, "message");
        load_settings(state, system);
        // Marks where the load's output ends; import_output and trace_lines show only what
        // follows.
        import_output_start = system.output().size();
        import_settings_text(state, system);
    }

    std::string import_output() { return system.output().substr(import_output_start); }
    // Splits the import's output at newlines. Empty lines are kept, but text after the last
    // newline is dropped: "a\nb" gives just "a". A trace line therefore counts only once its
    // newline is printed.
    std::vector<std::string> trace_lines()
    {
        std::vector<std::string> lines;
        std::string all = import_output();
        for (std::size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(all.substr(start, end - start));
        return lines;
    }
    // Reads the record back from storage, which shows what was saved and not merely what the state
    // holds.
    PlayerSettings stored() const
    {
        PlayerSettings settings;
        const std::string bytes = system.file(DevicePath::settings_record).value_or("");
        // The smaller of the two sizes is copied: a short file fills only the front of the record,
        // and bytes past the record's size are ignored.
        std::copy_n(bytes.begin(), std::min(bytes.size(), SETTINGS_RECORD_SIZE), settings.bytes.begin());
        return settings;
    }
    // Both files must be gone, with exactly one wait between the two deletions and no command run.
    // The transcript is compared whole, so it holds for a single import per test.
    void expect_consumed()
    {
        EXPECT_FALSE(system.file(DevicePath::settings_text).has_value());
        EXPECT_FALSE(system.file(DevicePath::settings_message).has_value());
        EXPECT_EQ(system.transcript(), "wait: 2\n");
    }
    // Looks through the whole output, the load's part included, and names the secret that was
    // found.
    void expect_no_secret_shown()
    {
        for (const char* secret : secrets)
            EXPECT_EQ(system.output().find(secret), std::string::npos) << secret;
    }

    std::size_t import_output_start = 0;
};

// Checks one full import three ways: the fields read back from storage, the record in memory and
// the printed trace.
TEST_F(ImportTest, a_full_file_sets_every_field_saves_once_and_is_consumed)
{
    store(PlayerSettings{});
    import(settings_text(full_entries()));

    const PlayerSettings saved = stored();
    EXPECT_EQ(read_code(saved, Field::RJ45Enable), 170);
    EXPECT_EQ(read_code(saved, Field::DHCP), 165);
    EXPECT_EQ(read_text(saved, Field::IPAddress), "198.51.100.20");
    EXPECT_EQ(read_code(saved, Field::Encryption_Mode), 817);
    EXPECT_EQ(read_text(saved, Field::LockPassword), "lock-secret-5");
    EXPECT_EQ(read_code(saved, Field::LockRemote), 72);
    EXPECT_EQ(read_code(saved, Field::AutoPlay), 831);
    EXPECT_EQ(read_code(saved, Field::activeVideoOutput), 290);
    EXPECT_EQ(read_code(saved, Field::MultipleDisplay), 186);
    EXPECT_EQ(read_code(saved, Field::ScrollingTextLanguage), 313);
    EXPECT_EQ(read_code(saved, Field::Log_Del), 30);
    EXPECT_EQ(read_text(saved, Field::DeviceName), "Lobby-West");
    EXPECT_EQ(read_text(saved, Field::RssAddress), "http://203.0.113.9/feed.xml");
    // The field checks cover a selection; this compares the rest too, as storage and memory must
    // agree byte for byte.
    EXPECT_EQ(saved.bytes, state.m_settings.bytes);
    EXPECT_EQ(state.last_count, 3192);

    const auto lines = trace_lines();
    // One line per position that is not skipped, however many entries the file holds.
    ASSERT_EQ(lines.size(), 57u);
    EXPECT_EQ(lines[0], "@@@@[NETWORK]:RJ45,Disable/RJ45/WiFi");
    // A hidden password leaves its place empty between the colon and the comma, while key and
    // remark are still shown.
    EXPECT_EQ(lines[8], "@@@@[WiFi_Encryption]:,key");
    EXPECT_EQ(lines[29], "@@@@[LockPassword]:,pw");
    EXPECT_EQ(lines[53], "@@@@[Log_Del]:30,days");
    EXPECT_EQ(lines[54], "@@@@[DeviceName]:Lobby-West,name");
    expect_no_secret_shown();
    expect_consumed();
}

// Loads a record that already holds the file's values, so the import finds no difference to save.
TEST_F(ImportTest, a_file_that_repeats_the_record_saves_nothing_and_leaves_the_file_untouched)
{
    const PlayerSettings first = import_on_zero_record(settings_text(full_entries())).record;
    store(first);
    // Access and modification time are set to one second after the epoch. Any write to the record
    // would move the modification time to the present, so finding 1 again shows that none took
    // place.
    timespec old_times[2] = {{1, 0}, {1, 0}};
    utimensat(AT_FDCWD, system.path(DevicePath::settings_record), old_times, 0);

    import(settings_text(full_entries()));

    struct stat after{};
    stat(system.path(DevicePath::settings_record), &after);
    EXPECT_EQ(after.st_mtim.tv_sec, 1);
    EXPECT_EQ(stored().bytes, first.bytes);
    EXPECT_EQ(state.last_count, 3192); // the load's count: nothing was saved
    EXPECT_EQ(trace_lines().size(), 57u);
    // The text file is still used up: it is kept after a failed save, not when no save was needed.
    expect_consumed();
}

TEST_F(ImportTest, an_empty_file_prints_57_empty_lines_and_changes_nothing)
{
    store(PlayerSettings{});
    import("");
    const auto lines = trace_lines();
    ASSERT_EQ(lines.size(), 57u);
    // With no tokens read, key, value and remark are all empty, which leaves just the mark and the
    // separators.
    EXPECT_TRUE(std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return l == "@@@@:,"; }));
    EXPECT_EQ(stored().bytes, PlayerSettings{}.bytes);
    expect_consumed();
}

// The same entries are imported with CR LF line ends, form feeds for spaces and leading blanks.
// Record and trace must equal those of the plain file.
TEST_F(ImportTest, line_ends_and_separator_runs_carry_no_meaning)
{
    store(PlayerSettings{});
    std::string text = settings_text(full_entries(), "\r\n");
    std::replace(text.begin(), text.end(), ' ', '\f');
    import("\v \t" + text);
    const PlayerSettings crlf = stored();

    const ScratchImport plain = import_on_zero_record(settings_text(full_entries()));
    EXPECT_EQ(crlf.bytes, plain.record.bytes);
    EXPECT_EQ(import_output(), plain.trace);
}

// A message file alone sets nothing off. The import is called without a load, so the expected
// output is empty from the start.
TEST_F(ImportTest, an_absent_text_file_does_nothing_and_leaves_the_message_file)
{
    system.put_file(DevicePath::settings_message, "message");
    import_settings_text(state, system);
    EXPECT_EQ(system.output(), "");
    EXPECT_EQ(system.transcript(), "");
    EXPECT_TRUE(system.file(DevicePath::settings_message).has_value());
}

// What a stick may hold in the text file's place besides a file. Each maker
// returns a descriptor the test keeps open while the import runs, or -1.
struct NotAFileCase {
    const char* name;
    // A plain function pointer, so the table of cases can be constexpr. The second argument is the
    // device's root folder, for makers that need another file besides the path.
    int (*make)(const std::string& path, const std::string& folder);
};

void PrintTo(const NotAFileCase& row, std::ostream* out)
{
    *out << row.name;
}

// A directory can be opened for reading, so a successful open alone does not show that a file is
// there.
int make_directory(const std::string& path, const std::string&)
{
    mkdir(path.c_str(), 0755);
    return -1;
}

// A whole settings file waits in the pipe and its writer stays: reading it
// would apply the file; a pipe that no one writes would block the open.
int make_pipe_holding_a_settings_file(const std::string& path, const std::string&)
{
    mkfifo(path.c_str(), 0644);
    // On Linux, opening a pipe for both reading and writing returns at once; opening it for
    // writing only would wait for a reader.
    const int writer = open(path.c_str(), O_RDWR | O_CLOEXEC);
    const std::string text = settings_text(full_entries());
    // No one reads the pipe yet, so the text has to fit into its buffer or this write would block.
    EXPECT_EQ(write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // Kept open by the caller, because a pipe drops its content when the last descriptor is
    // closed.
    return writer;
}

// The target is a complete settings file, so an import that followed the link would change the
// record and print a trace.
int make_link_to_a_settings_file(const std::string& path, const std::string& folder)
{
    const std::string target = folder + "/elsewhere.txt";
    write_whole_file(target, settings_text(full_entries()));
    symlink(target.c_str(), path.c_str());
    return -1;
}

// /dev/null opens without error and reads as empty. Taken for an empty text file, it would give 57
// blank trace lines and be deleted.
int make_link_to_a_device(const std::string& path, const std::string&)
{
    symlink("/dev/null", path.c_str());
    return -1;
}

// ImportTest itself has no parameter, so the interface is added here to let TEST_P use its
// helpers.
class ImportNotAFileTest : public ImportTest, public testing::WithParamInterface<NotAFileCase> {};

// Does not use import(), which would put a regular file where the maker has to place something
// else.
TEST_P(ImportNotAFileTest, is_left_alone_like_a_file_that_cannot_be_opened)
{
    store(PlayerSettings{});
    system.put_file(DevicePath::settings_message, "message");
    load_settings(state, system);
    const std::string path = system.path(DevicePath::settings_text);
    const int kept_open = GetParam().make(path, system.root());
    struct stat before {};
    // lstat looks at the link itself and not at its target. The assertion also stops the test if
    // the maker created nothing.
    ASSERT_EQ(lstat(path.c_str(), &before), 0);
    const std::size_t load_output = system.output().size();

    import_settings_text(state, system);
    // Only after the import, so that the pipe still holds its text while the import looks at it.
    if (kept_open >= 0)
        close(kept_open);

    struct stat after {};
    ASSERT_EQ(lstat(path.c_str(), &after), 0) << "it was deleted";
    // The mode includes the file type and the inode number tells one file from another, so the two
    // checks together catch a replacement under the same name.
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(system.output().substr(load_output), "");
    EXPECT_EQ(system.transcript(), "");
    // The fallback text makes a missing file fail with a readable message instead of comparing as
    // empty.
    EXPECT_EQ(system.file(DevicePath::settings_message).value_or("(deleted)"), "message");
    EXPECT_EQ(state.m_settings.bytes, PlayerSettings{}.bytes);
    EXPECT_EQ(stored().bytes, PlayerSettings{}.bytes);
}

constexpr NotAFileCase not_a_file_cases[] = {
    {"a_directory", make_directory},
    {"a_pipe_holding_a_settings_file", make_pipe_holding_a_settings_file},
    {"a_link_to_a_settings_file", make_link_to_a_settings_file},
    {"a_link_to_a_device", make_link_to_a_device},
};

INSTANTIATE_TEST_SUITE_P(InTheTextFilesPlace, ImportNotAFileTest, testing::ValuesIn(not_a_file_cases),
                         [](const auto& test) { return std::string(test.param.name); });

// What may stand in the stored record's place when a save is needed. Each
// maker lays it out at the record's path and returns the most bytes a file
// may grow to during the import (RLIM_INFINITY: no limit).
struct FailedSaveCase {
    const char* name;
    // Runs before the load; the limit it returns is applied later, around the import alone.
    rlim_t (*make)(const std::string& path);
    // -1 when the save failed outright, otherwise the bytes the write took, even if too few.
    int last_count; // the save's count, which the run's exit status reports
};

void PrintTo(const FailedSaveCase& row, std::ostream* out)
{
    *out << row.name;
}

// The save does not create a record, so its absence is a failure like the others.
rlim_t make_nothing(const std::string&)
{
    return RLIM_INFINITY;
}

// The path exists but cannot be opened for writing, as it names a directory.
rlim_t make_record_directory(const std::string& path)
{
    mkdir(path.c_str(), 0755);
    return RLIM_INFINITY;
}

// A short record on storage that takes only 1000 bytes of the file: the
// write returns 1000.
rlim_t make_record_that_takes_a_short_write(const std::string& path)
{
    // Shorter than the limit, so the write can begin; a write that crosses the limit takes the
    // bytes up to it and returns their number.
    write_whole_file(path, std::string(100, '\0'));
    return 1000;
}

// Every byte is written, but a device cannot be synced: fsync fails.
rlim_t make_record_linked_to_a_device(const std::string& path)
{
    symlink("/dev/null", path.c_str());
    return RLIM_INFINITY;
}

// The file-size limit of this process for one scope. A write past it fails
// with EFBIG instead of ending the test process with SIGXFSZ.
class FileSizeLimit {
public:
    // The signal is ignored before the limit is lowered, so no write can meet the limit while the
    // default action still applies. `bytes` must not exceed the process's hard limit.
    explicit FileSizeLimit(rlim_t bytes)
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &saved_action_);
        getrlimit(RLIMIT_FSIZE, &saved_limit_);
        rlimit limited = saved_limit_;
        // Only the soft limit changes. The hard limit stays, which lets the destructor raise the
        // soft one again without privileges.
        limited.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    // Undoes the steps in reverse order: the limit goes back first, and the signal stays ignored
    // until it has.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_limit_);
        sigaction(SIGXFSZ, &saved_action_, nullptr);
    }
    // A copy would restore the saved limit and action a second time, possibly in the middle of
    // another scope.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_limit_{};
    struct sigaction saved_action_ {};
};

class ImportFailedSaveTest : public ImportTest, public testing::WithParamInterface<FailedSaveCase> {};

// A save that fails must leave the text and message files, so that the next start can apply them
// again.
TEST_P(ImportFailedSaveTest, keeps_both_files_for_the_next_start)
{
    const std::string text = settings_text(full_entries());
    // The maker comes first, since the load has to meet whatever stands in the record's place.
    const rlim_t file_size_limit = GetParam().make(system.path(DevicePath::settings_record));
    system.put_file(DevicePath::settings_text, text);
    system.put_file(DevicePath::settings_message, "message");
    load_settings(state, system);
    import_output_start = system.output().size();
    {
        // The limit covers the whole process, so its scope holds only the import; the fixture's
        // files and the test's own output are written outside it.
        FileSizeLimit limit(file_size_limit);
        import_settings_text(state, system);
    }

    EXPECT_EQ(state.last_count, GetParam().last_count);
    EXPECT_EQ(system.file(DevicePath::settings_text).value_or("(deleted)"), text);
    EXPECT_EQ(system.file(DevicePath::settings_message).value_or("(deleted)"), "message");
    EXPECT_EQ(system.transcript(), "") << "no wait between deletions that did not happen";
    const auto lines = trace_lines();
    // The trace is complete even though the save failed, as the entries are applied and printed in
    // any case.
    EXPECT_EQ(lines.size(), 57u);
    EXPECT_TRUE(std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("@@@@"); }))
        << "only the trace is printed";
    expect_no_secret_shown();
}

// In the last row all bytes are accepted, yet the count is -1: a save that could not be synced
// counts as failed. The short write keeps its 1000, and both files stay as well.
constexpr FailedSaveCase failed_save_cases[] = {
    {"no_record_file", make_nothing, -1},
    {"a_directory_in_the_records_place", make_record_directory, -1},
    {"a_short_write", make_record_that_takes_a_short_write, 1000},
    {"a_failed_sync", make_record_linked_to_a_device, -1},
};

INSTANTIATE_TEST_SUITE_P(RecordCannotBeSaved, ImportFailedSaveTest, testing::ValuesIn(failed_save_cases),
                         [](const auto& test) { return std::string(test.param.name); });

struct ValueCase {
    const char* name;
    const char* key;
    const char* value;
    Field field;
    // A stored code is never negative here, so -1 is free as a mark; even the text "-1" for
    // Log_Del is expected as 255.
    std::int32_t expected; // -1: the field keeps its content
};

void PrintTo(const ValueCase& row, std::ostream* out)
{
    *out << row.name;
}

class ImportValueTest : public ImportTest, public testing::WithParamInterface<ValueCase> {};

TEST_P(ImportValueTest, stores_the_expected_code_or_keeps_the_field)
{
    const ValueCase& row = GetParam();
    // Values other than 0, so that a field wrongly cleared can be told from one that was kept.
    const PlayerSettings start = make_record({{Field::TVStandard, 133}, {Field::DHCP, 165}, {Field::Log_Del, 7}});
    store(start);
    // Entries are matched by position, so the positions before the one under test have to be
    // filled. "[None]" matches no field and changes nothing.
    std::vector<TextEntry> entries(import_entry_count, TextEntry{"[None]", "-", "-"});
    for (std::size_t i = 0; i < import_entries.size(); ++i)
        if (import_entries[i].key == row.key)
            entries[i] = {row.key, row.value, "remark"};
    import(settings_text(entries));
    // For a kept field the expectation is read from the starting record, which spares the row from
    // repeating the value.
    const std::int32_t expected = row.expected < 0 ? read_code(start, row.field) : row.expected;
    EXPECT_EQ(read_code(state.m_settings, row.field), expected);
}

// Log_Del takes a number and keeps its low 8 bits: 300 is 256 + 44 and gives 44, -1 gives 255, and
// 4294967553 is 2^32 + 257 and gives 1. Digits count up to the first other character, and none at
// all gives 0. The other fields take words from a list, matched with their case.
constexpr ValueCase value_cases[] = {
    {"word_outside_the_list", "[TVStandard]", "SECAM", Field::TVStandard, -1},
    {"word_in_the_wrong_case", "[DHCP]", "on", Field::DHCP, -1},
    {"xml", "[MultipleDisplay]", "XML", Field::MultipleDisplay, 186},
    {"layout_xml_synonym", "[MultipleDisplay]", "LayoutXML", Field::MultipleDisplay, 186},
    {"lock_remote_on", "[LockRemote]", "On", Field::LockRemote, 72},
    {"lock_remote_off", "[LockRemote]", "Off", Field::LockRemote, 71},
    {"play_button_all", "[PlayButton]", "All", Field::PlayButton, 159},
    {"wide_code_in_16_bits", "[AutoPlay]", "VIDEO-In", Field::AutoPlay, 836},
    {"log_del_low_8_bits", "[Log_Del]", "300", Field::Log_Del, 44},
    {"log_del_without_digits", "[Log_Del]", "abc", Field::Log_Del, 0},
    {"log_del_negative", "[Log_Del]", "-1", Field::Log_Del, 255},
    {"log_del_digits_then_text", "[Log_Del]", "+12days", Field::Log_Del, 12},
    {"log_del_beyond_32_bits", "[Log_Del]", "4294967553", Field::Log_Del, 1},
    {"vga_word_is_not_a_vga_resolution", "[VGA]", "VGA", Field::VGA, -1},
};

INSTANTIATE_TEST_SUITE_P(Words, ImportValueTest, testing::ValuesIn(value_cases),
                         [](const auto& test) { return std::string(test.param.name); });

// Log_Del is stored as a number and not looked up as a word, so a change from 7 to 9 has to be
// noticed as a difference by itself.
TEST_F(ImportTest, a_new_log_del_alone_is_saved)
{
    store(make_record({{Field::Log_Del, 7}}));
    std::vector<TextEntry> entries(import_entry_count, TextEntry{"[None]", "-", "-"});
    // Position 53 is the one for Log_Del; the same entry elsewhere would be skipped over as a
    // mismatch.
    entries[53] = {"[Log_Del]", "9", "days"};
    import(settings_text(entries));
    EXPECT_EQ(read_code(stored(), Field::Log_Del), 9);
    EXPECT_EQ(state.last_count, 3192);
}

// Without its entry, position 3 meets [Gateway] where it wants [Mask], and the entries after it
// come one position early too. The last one is still applied, because its tokens stay in place
// when the file runs out and the final position finds its own key.
TEST_F(ImportTest, a_missing_mask_entry_shifts_everything_after_it_but_the_last_entry)
{
    store(PlayerSettings{});
    auto entries = full_entries();
    entries.erase(entries.begin() + 3);
    import(settings_text(entries));

    const PlayerSettings expected = make_record({{Field::RJ45Enable, 170}, {Field::DHCP, 165}},
                                                {{Field::IPAddress, "198.51.100.20"},
                                                 {Field::RssAddress, "http://203.0.113.9/feed.xml"}});
    EXPECT_EQ(stored().bytes, expected.bytes);
    EXPECT_EQ(trace_lines().size(), 57u);
    expect_no_secret_shown();
}

// Removing the ten characters' tab and "id" leaves the FTP entry one token short. The next
// position then reads the password as its key, "pw" as its value and [HTTP_Server] as its remark,
// so hiding cannot depend on the slot.
TEST_F(ImportTest, a_missing_remark_puts_the_password_in_the_key_slot_and_hides_it_there)
{
    store(PlayerSettings{});
    auto text = settings_text(full_entries());
    text.replace(text.find("ftpuser\tid"), 10, "ftpuser");
    import(text);
    const auto lines = trace_lines();
    EXPECT_EQ(lines[11], "@@@@[FTP_Server_ID]:ftpuser,[FTP_Server_PW]");
    EXPECT_EQ(lines[12], "@@@@:pw,[HTTP_Server]");
    expect_no_secret_shown();
}

// The extra word pushes "On/Off" into the key slot of position 29, [LockPassword] into the value
// slot and the password into the remark slot, which is printed empty.
TEST_F(ImportTest, an_extra_token_puts_the_password_in_the_remark_slot_and_hides_it_there)
{
    store(PlayerSettings{});
    auto text = settings_text(full_entries());
    text.replace(text.find("[LockRemote] On"), 15, "[LockRemote] On extra");
    import(text);
    EXPECT_EQ(trace_lines()[29], "@@@@On/Off:[LockPassword],");
    expect_no_secret_shown();
}

// The file ends with the password, so the last slot keeps the previous remark, "h". The 48
// positions after it print the same three slots again, and the password has to stay hidden in each
// of those lines.
TEST_F(ImportTest, a_password_left_in_a_slot_at_the_end_of_the_file_stays_hidden)
{
    store(PlayerSettings{});
    import("[NETWORK] WiFi a [DHCP] On b [IPAddress] 1 c [Mask] 2 d [Gateway] 3 e [DNS] 4 f "
           "[WiFi_SSID] net g [Encryption_Mode] WEP h [WiFi_Encryption] wifi-secret-1");
    const auto lines = trace_lines();
    EXPECT_EQ(lines[8], "@@@@[WiFi_Encryption]:,h");
    EXPECT_EQ(lines[56], "@@@@[WiFi_Encryption]:,h");
    EXPECT_EQ(read_text(state.m_settings, Field::WiFi_Encryption), "wifi-secret-1");
    expect_no_secret_shown();
}

// Position 54 is skipped: its entry is read, but neither printed nor applied, and the next printed
// line shows the entry that follows.
TEST_F(ImportTest, skipped_positions_print_nothing_and_their_tokens_stay_for_later_positions)
{
    store(PlayerSettings{});
    auto entries = full_entries();
    entries.resize(56);
    entries[54] = {"[LockPassword]", "lock-secret-5", "x"};
    entries[55] = {"[DeviceName]", "Kiosk", "name"};
    import(settings_text(entries));
    const auto lines = trace_lines();
    ASSERT_EQ(lines.size(), 57u);
    EXPECT_EQ(lines[53], "@@@@[Log_Del]:30,days");
    EXPECT_EQ(lines[54], "@@@@[DeviceName]:Kiosk,name"); // applied at its own position
    EXPECT_EQ(read_text(stored(), Field::DeviceName), "Kiosk");
    EXPECT_EQ(read_text(stored(), Field::LockPassword), "lock-secret-5"); // from position 30
    expect_no_secret_shown();
}

// The file's last three tokens are read by a skipped position and stay in the slots. A later
// position prints them, and the third must be hidden because the token before it was
// [LockPassword], though no line was printed when it was read.
TEST_F(ImportTest, tokens_of_skipped_positions_count_for_secret_marks)
{
    store(PlayerSettings{});
    auto entries = full_entries();
    entries.resize(54);
    import(settings_text(entries) + "[Reserved1] [LockPassword] lock-secret-5");
    const auto lines = trace_lines();
    ASSERT_EQ(lines.size(), 57u);
    EXPECT_EQ(lines[54], "@@@@[Reserved1]:[LockPassword],");
    expect_no_secret_shown();
}

// At position 5 only the key is new; value and remark are still those of [Gateway]. The address is
// therefore applied to DNS as well.
TEST_F(ImportTest, a_file_ending_after_a_key_applies_the_previous_value_to_that_field)
{
    store(PlayerSettings{});
    import("[NETWORK] RJ45 a [DHCP] Off b [IPAddress] 198.51.100.20 c [Mask] 255.255.255.0 d "
           "[Gateway] 198.51.100.1 e [DNS]");
    EXPECT_EQ(read_text(stored(), Field::Gateway), "198.51.100.1");
    EXPECT_EQ(read_text(stored(), Field::DNS), "198.51.100.1");
    EXPECT_EQ(trace_lines()[5], "@@@@[DNS]:198.51.100.1,e");
}

// A token longer than its slot is cut, but its remainder is read away too, so it is not taken for
// the next token. The trace shows what fits: 63 characters of the value and 31 of the key, which
// is "[FTP_Server]" (12) plus 19 of the 40 added letters.
TEST_F(ImportTest, over_long_tokens_are_consumed_whole_and_never_applied)
{
    const PlayerSettings start = make_record({}, {{Field::IPAddress, "198.51.100.9"}, {Field::FTP_Server_Port, "21"}});
    store(start);
    const std::string long_value(70, '7');
    auto entries = full_entries_with({{"[IPAddress]", long_value}, {"[FTP_Server_Port]", "123456"},
                                      {"[AutoDownload_FTP_Path]", std::string(200, 'p')}});
    entries[9].key = "[FTP_Server]" + std::string(40, 'k');
    import(settings_text(entries));
    const PlayerSettings saved = stored();
    EXPECT_EQ(read_text(saved, Field::IPAddress), "198.51.100.9");
    EXPECT_EQ(read_text(saved, Field::FTP_Server_Port), "21"); // fits the slot, not the room
    EXPECT_EQ(read_code(saved, Field::FTP_Server), 0);         // the long key matched nothing
    EXPECT_EQ(read_text(saved, Field::AutoDownload_FTP_Path), "");
    EXPECT_EQ(read_text(saved, Field::Mask), "255.255.255.0"); // later entries stay in place
    EXPECT_EQ(read_text(saved, Field::DeviceName), "Lobby-West");
    EXPECT_EQ(trace_lines()[2], "@@@@[IPAddress]:" + std::string(63, '7') + ",ip");
    EXPECT_EQ(trace_lines()[9], "@@@@[FTP_Server]" + std::string(19, 'k') + ":On,On/Off");
}

// Every byte starts out non-zero, so a cleared or padded area anywhere in the record would show.
// The old address is longer than the new one, which leaves old bytes behind the new terminator
// that have to survive.
TEST_F(ImportTest, a_text_change_writes_only_the_value_and_its_terminator)
{
    PlayerSettings start;
    start.bytes.fill(0x5A);
    write_text(start, Field::DNS, "203.0.113.250");
    store(start);
    std::vector<TextEntry> entries(import_entry_count, TextEntry{"[None]", "-", "-"});
    entries[5] = {"[DNS]", "1.2.3.4", "dns"};
    import(settings_text(entries));
    PlayerSettings expected = start;
    // The expectation is the starting record with write_text applied to this one field, so the
    // import must touch the same bytes and no others.
    write_text(expected, Field::DNS, "1.2.3.4");
    EXPECT_EQ(stored().bytes, expected.bytes);
}

} // namespace
