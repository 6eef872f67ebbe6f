// SPDX-License-Identifier: Apache-2.0
// The dry run of a start is the player's own start, not a model of it: for
// each row, the whole start-up (load, import, every phase) runs on the
// recording seam with the row's files, and the dry run on the same record
// and file must ask for the same shell lines, programs and waits in the
// same order and leave the same resolver file. Then the command line: what
// next-start prints, and that it touches nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <set>
#include <ostream>

#include "companion_fixtures.h"
#include "recording_system.h"
#include "run_state.h"
#include "settings_core/bytes_in_memory.h"
#include "settings_core/dry_run.h"
#include "settings_core/step_sentences.h"
#include "settings/record_fields.h"
#include "start_up.h"
#include "tool_run.h"

namespace {

// Compares a start of the player with its dry run, then runs the next-start command and checks
// what it prints. The first test sends each row through run_start_up on a RecordingSystem and
// through dry_run_next_start, and compares commands, resolver file, settings, save and exit
// status; transcript_of puts the dry run's steps into the recorder's wording for that. Two further
// tests use the dry run alone, for the waiting times and for the sentence that explains each step.
// The last runs the tool on files in a scratch folder and checks that the record and the settings
// file stay as they were.
constexpr std::int32_t rj45 = 170, wifi = 171, disable = 172, dhcp_on = 164, dhcp_off = 165;
constexpr std::int32_t wpa2_aes = 817, wep = 175;

// Fills in every network text whatever the mode uses, so that rows differ only in the three codes.
// The SSID holds a space and a semicolon and must reach iwpriv as the single argument SSID=Foyer
// net;reboot. The key begins with s3cret, the text that the hidden-key row must not find in the
// output.
PlayerSettings network_record(std::int32_t network, std::int32_t dhcp, std::int32_t mode)
{
    return make_record({{Field::RJ45Enable, network}, {Field::DHCP, dhcp}, {Field::Encryption_Mode, mode},
                        {Field::activeVideoOutput, 307}},
                       {{Field::IPAddress, "198.51.100.20"}, {Field::Mask, "255.255.255.0"},
                        {Field::Gateway, "198.51.100.1"}, {Field::DNS, "198.51.100.53"},
                        {Field::WiFi_SSID, "Foyer net;reboot"}, {Field::WiFi_Encryption, "s3cret key"}});
}

// A complete file whose [DHCP] entry lost its value: every key after it is
// read one token late.
std::string shifted_text()
{
    std::vector<TextEntry> entries = full_entries();
    for (TextEntry& entry : entries)
        if (entry.key == "[DHCP]")
            entry.value.clear();
    return settings_text(entries);
}

// The inputs of one start and how it should end. For text, an empty optional means no file on the
// stick, while an empty string is a file that is there and changes nothing. An empty record with
// stored left true stands for a player that holds a blank record.
struct StartCase {
    const char* name;
    std::optional<PlayerSettings> record;
    std::optional<std::string> text;
    std::optional<std::string> status;
    StartUpEnd end;
    bool stored = true; // false: the player holds no record at all
};

void PrintTo(const StartCase& row, std::ostream* out)
{
    *out << row.name;
}

// file_without_a_record and file_on_a_player_without_a_record differ only in stored: the first
// puts a blank record on the device, which the save can rewrite, and the second puts none, so the
// save fails. In the status text it is the leading 1 that brings the restart.
const std::array start_cases = {
    StartCase{"wired_dhcp", network_record(rj45, dhcp_on, 0), {}, {}, StartUpEnd::network_set_up},
    StartCase{"wired_static", network_record(rj45, dhcp_off, 0), {}, {}, StartUpEnd::network_set_up},
    StartCase{"wpa2_dhcp", network_record(wifi, dhcp_on, wpa2_aes), {}, {}, StartUpEnd::network_set_up},
    StartCase{"wep_static", network_record(wifi, dhcp_off, wep), {}, {}, StartUpEnd::network_set_up},
    StartCase{"network_disabled", network_record(disable, dhcp_on, 0), {}, {}, StartUpEnd::network_disabled},
    StartCase{"blank_record", {}, {}, {}, StartUpEnd::network_set_up},
    StartCase{"file_on_a_record", network_record(rj45, dhcp_off, 0), full_text(), {},
              StartUpEnd::network_set_up},
    StartCase{"file_without_a_record", {}, full_text(), {}, StartUpEnd::network_set_up},
    StartCase{"file_with_a_shifted_entry", network_record(rj45, dhcp_off, 0), shifted_text(), {},
              StartUpEnd::network_set_up},
    StartCase{"status_asks_for_a_restart", network_record(rj45, dhcp_on, 0), full_text(),
              "1 0 0 0 0 0 0 0 0 0\n", StartUpEnd::restarting},
    StartCase{"status_sets_the_picture_mode", network_record(wifi, dhcp_on, wep), {}, "0 0 0 0 0 0 5 1 0 0\n",
              StartUpEnd::network_set_up},
    StartCase{"file_on_a_player_without_a_record", {}, full_text(), {}, StartUpEnd::network_set_up, false},
    StartCase{"no_record_and_no_file", {}, {}, {}, StartUpEnd::network_set_up, false},
    StartCase{"file_that_changes_nothing_on_a_player_without_a_record", {}, std::string(), {},
              StartUpEnd::network_set_up, false},
};

// The dry run's steps in the recording seam's words; the files it marks
// have no event there.
std::string transcript_of(const NextStart& start)
{
    // Rebuilds the recorder's log in step order, so that a single string comparison covers kind,
    // text, arguments and order at once. The prefixes and spaces therefore have to match what
    // RecordingSystem writes.
    std::string all;
    for (std::size_t i = 0; i < start.steps.count; ++i) {
        const StartStep& step = start.steps.steps[i];
        switch (step.kind) {
        case StepKind::shell:
            all += "sh: " + std::string(step_text(start.steps, step)) + "\n";
            break;
        case StepKind::program:
            // Each argument gets its own brackets, which keeps the split visible: iwpriv [rausb0]
            // [set] [SSID=Foyer net;reboot] has three arguments, and a name broken at its space
            // would give a different line.
            all += "run: " + std::string(step_text(start.steps, step));
            for_each_argument(start.steps, step,
                              [&](std::string_view argument) { all += " [" + std::string(argument) + "]"; });
            all += "\n";
            break;
        case StepKind::wait:
            all += "wait: " + std::to_string(step.seconds) + "\n";
            break;
        case StepKind::file:
            break;
        }
    }
    return all;
}

class NextStartIsThePlayers : public testing::TestWithParam<StartCase> {};

TEST_P(NextStartIsThePlayers, asking_for_the_same_commands_and_waits_and_writing_the_same_resolver_file)
{
    const StartCase& row = GetParam();
    // A player that holds a record takes the import's save; a row without
    // one is a blank record, unless the player holds none at all.
    RecordingSystem device;
    if (row.stored)
        device.put_file(DevicePath::settings_record, record_file(row.record.value_or(PlayerSettings{})));
    if (row.text)
        device.put_file(DevicePath::settings_text, *row.text);
    if (row.status)
        device.put_file(DevicePath::hardware_status, *row.status);
    RunState state;
    // Keeps the low 8 bits, which is what a process's exit status carries: a save that wrote 3192
    // bytes gives 3192 - 12 * 256 = 120, and a failed one that returned -1 gives 255.
    const int status = run_start_up(state, device) & 0xFF;

    NextStartInput input;
    // Tells a blank stored record from none at all, which input.record cannot do, as it keeps its
    // default in both cases.
    input.record_stored = row.stored;
    if (row.record)
        input.record = *row.record;
    // Opened from the row and not from the device, whose copy the start-up may have deleted by
    // now.
    if (row.text)
        input.text = open_bytes_as_file({reinterpret_cast<const std::uint8_t*>(row.text->data()), row.text->size()});
    // The status table is handed over as a path and not as an open file; it is the one put on the
    // device for the start-up, so both sides work from the same table.
    if (row.status)
        input.status = device.path(DevicePath::hardware_status);
    NextStart start;
    // The comparisons below would mean nothing on a start that was not filled in, so a failed dry
    // run ends the row here.
    ASSERT_TRUE(dry_run_next_start(input, start));
    if (input.text >= 0)
        close(input.text);

    EXPECT_EQ(transcript_of(start), device.transcript());
    const std::optional<std::string> resolver = device.file(DevicePath::resolver_file);
    // Compared as yes or no first, so that a file written by one side only fails even though there
    // are no two contents to compare.
    EXPECT_EQ(start.resolver_written, resolver.has_value());
    if (resolver) {
        // Only the first resolver_length bytes count, so the string is built from pointer and
        // length and not up to a null byte.
        EXPECT_EQ(std::string(start.resolver_file.data(), start.resolver_length), *resolver);
    }
    EXPECT_EQ(start.end, row.end);
    EXPECT_EQ(start.settings.bytes, state.m_settings.bytes);
    // Tells a complete list of steps from one that ran out of room.
    EXPECT_FALSE(start.steps.overflowed);
    EXPECT_EQ(start.exit_status, status);
    // Deletion is read off the device: the file was there at the beginning and is gone now.
    // Without the first half, a row that never had a file would count as deleted.
    EXPECT_EQ(start.text_deleted, row.text && !device.file(DevicePath::settings_text));
    const std::optional<std::string> record_after = device.file(DevicePath::settings_record);
    // A save is recognised by a record file that exists and no longer equals the one made from
    // start.stored, so a row whose file is saved must also change the record for this to hold.
    EXPECT_EQ(start.save == RecordSave::saved, record_after && *record_after != record_file(start.stored));
    // Without a stored record, a save fails as soon as the import has changed something.
    // full_text() on such a player gives failed, while an empty file leaves the settings blank and
    // so counts as no failure.
    EXPECT_EQ(start.save == RecordSave::failed, !row.stored && start.settings.bytes != PlayerSettings{}.bytes);
}

INSTANTIATE_TEST_SUITE_P(Rows, NextStartIsThePlayers, testing::ValuesIn(start_cases),
                         [](const auto& row) { return std::string(row.param.name); });

// The longest start waits for every lease attempt; the shortest finds the
// lease at the first look.
TEST(NextStartTime, counts_every_wait_at_the_longest_and_the_first_lease_at_the_soonest)
{
    struct Row {
        PlayerSettings record;
        bool with_file;
        unsigned longest;
        unsigned shortest;
    };
    // Written as sums so that the parts can be followed. Wireless DHCP waits 2 + 5 s and then up
    // to six times 7 s for the lease: 49 s if none comes, 14 s if the first look finds it. A
    // settings file adds 2 s to both ends, and a static wired address waits for nothing.
    const Row rows[] = {
        {network_record(rj45, dhcp_on, 0), false, 10, 1},
        {network_record(wifi, dhcp_on, wpa2_aes), false, 2 + 5 + 6 * 7, 2 + 5 + 7},
        {network_record(wifi, dhcp_on, wpa2_aes), true, 2 + 2 + 5 + 6 * 7, 2 + 2 + 5 + 7},
        {network_record(rj45, dhcp_off, 0), false, 0, 0},
    };
    for (const Row& row : rows) {
        NextStartInput input;
        input.record = row.record;
        // An empty file is read, changes nothing and is deleted as any other.
        if (row.with_file)
            input.text = open_bytes_as_file({});
        NextStart start;
        ASSERT_TRUE(dry_run_next_start(input, start));
        if (input.text >= 0)
            close(input.text);
        EXPECT_EQ(start.longest_seconds, row.longest);
        EXPECT_EQ(start.shortest_seconds, row.shortest);
    }
}

// Every kind of start the phases know: each network, addressing and
// wireless mode, codes outside them included, and each picture choice with
// and without the driver's status table (a restart, the GPIO7 mode). Each
// step met must have its own sentence, not the generic one.
TEST(StepSentences, every_step_of_every_kind_of_start_has_its_own_sentence)
{
    std::vector<PlayerSettings> records;
    // 5 networks, 4 addressings and 8 modes make 160 records, and the picture loops below add 10 *
    // 3 = 30. With 3 status choices and 2 file choices for each, that comes to 190 * 6 = 1140
    // starts.
    for (const std::int32_t network : {0, 170, 171, 172, 173})
        for (const std::int32_t dhcp : {0, 164, 165, 7})
            for (const std::int32_t mode : {0, 174, 175, 176, 177, 816, 817, 178})
                records.push_back(network_record(network, dhcp, mode));
    for (const std::int32_t output : {0, 200, 210, 212, 215, 219, 280, 285, 290, 307})
        for (const std::int32_t standard : {0, 133, 134}) {
            // The network is held to wired DHCP, so only the picture varies. The output written
            // next replaces the 307 that network_record puts in.
            PlayerSettings record = network_record(rj45, dhcp_on, 0);
            write_code(record, Field::activeVideoOutput, output);
            write_code(record, Field::TVStandard, standard);
            records.push_back(record);
        }
    const char* const statuses[] = {nullptr, "1 0 0 0 0 0 0 0 0 0\n", "0 0 0 0 0 0 0 1 0 0\n"};
    ScratchFolder folder;
    // Kept in a variable outside the loops, because input.status is given only a pointer to its
    // characters.
    const std::string status_path = folder.path("resources");
    std::size_t starts = 0;
    std::set<std::string> lines;
    for (const PlayerSettings& record : records)
        for (const char* status : statuses)
            for (const bool with_file : {false, true}) {
                NextStartInput input;
                input.record = record;
                // A null status leaves input.status at its default. The file written for an
                // earlier start may still be in the folder, but nothing points to it then, so it
                // has no effect.
                if (status != nullptr) {
                    write_whole_file(status_path, status);
                    input.status = status_path.c_str();
                }
                if (with_file)
                    input.text = open_bytes_as_file({});
                NextStart start;
                ASSERT_TRUE(dry_run_next_start(input, start));
                if (input.text >= 0)
                    close(input.text);
                ++starts;
                for (std::size_t i = 0; i < start.steps.count; ++i) {
                    const StartStep& step = start.steps.steps[i];
                    EXPECT_TRUE(has_own_sentence(start, step)) << step_text(start.steps, step);
                    // Program steps are left out because their arguments carry values from the
                    // record, which would make the number of distinct lines depend on the test
                    // data. The set drops repeats across the starts.
                    if (step.kind == StepKind::shell)
                        lines.insert(std::string(step_text(start.steps, step)));
                }
            }
    std::printf("%zu starts, %zu distinct shell lines, each with its sentence\n", starts, lines.size());
    // Every fixed line of the start: the report, the two eth0 lines, reboot,
    // six picture lines, rausb0 up, fourteen iwpriv lines, two DHCP clients.
    EXPECT_EQ(lines.size(), 26U);
}

// One run of next-start. The record is written to the folder for each row, but the tool is pointed
// to it only if the options name it. The expected texts are plain substrings and may span line
// breaks, which ties a step's sentence to the command under it.
struct CommandCase {
    const char* name;
    PlayerSettings record;
    std::vector<std::string> options; // "{dir}" stands for the scratch folder
    // In this table 0 also covers starts that bring notes only, 1 means network warnings, and 2
    // means options that clash or are lacking, or a status file that is not there.
    int status;
    std::vector<std::string> shown;   // each found in what is printed
    std::vector<std::string> unshown; // none of them found
};

void PrintTo(const CommandCase& row, std::ostream* out)
{
    *out << row.name;
}

// Takes the record by value, so the caller's stays as it is and calls can be nested to change
// several fields in one expression.
PlayerSettings with_text(PlayerSettings record, Field field, std::string_view text)
{
    write_text(record, field, text);
    return record;
}

// Defined above the table that copies it, so that it is built first. The scratch folder does not
// exist yet at that point, hence the placeholder.
const std::string record_option = "--record={dir}/player.settings";

const std::array command_cases = {
    CommandCase{"wireless_key_hidden",
                network_record(wifi, dhcp_on, wpa2_aes),
                {record_option},
                0,
                {"secrets hidden; --reveal-secrets shows them\n",
                 "  Tell the wireless driver the network name (SSID) Foyer net;reboot.\n"
                 "        run: iwpriv [rausb0] [set] [SSID=Foyer net;reboot]\n",
                 "  Give the wireless driver the WPA passphrase (hidden).\n"
                 "        run: iwpriv [rausb0] [set] [WPAPSK=(hidden)]\n",
                 "Network: rausb0 (wireless), address by DHCP.\n",
                 "Time: the start waits 49 s in all at the longest, when no DHCP lease comes, besides the time the "
                 "tools take; it stops waiting once /tmp/DHCP.txt is there, after 14 s at the soonest.\n"},
                {"s3cret"}},
    CommandCase{"wireless_key_revealed",
                with_text(network_record(wifi, dhcp_off, wep), Field::WiFi_Encryption, "s3crt"),
                {record_option, "--reveal-secrets"},
                0,
                {"  Give the wireless driver the WEP key s3crt.\n        run: iwpriv [rausb0] [set] [Key1=s3crt]\n",
                 "  Give rausb0 the address 198.51.100.20 with mask 255.255.255.0.\n"
                 "        run: ifconfig [rausb0] [198.51.100.20] [netmask] [255.255.255.0]\n",
                 "Time: the start waits 2 s in all, besides the time the tools take.\n"},
                {"(hidden)", "secrets hidden"}},
    CommandCase{"wired_static_from_a_file_on_a_blank_record",
                PlayerSettings{},
                {"{dir}/settings.txt"},
                0,
                {"next start with a stored record of unknown values, taken as blank (no --record; --no-record "
                 "shows a player without one) and settings file {dir}/settings.txt\n",
                 "driver's status table: cannot be known offline, taken as asking for no restart",
                 "   1  Save the settings record.\n        write: /home/player.settings\n"
                 "   2  Delete the settings file from the stick.\n        delete: /mnt/QuillonSetting.txt\n"
                 "   3  Wait 2 s.\n        wait: 2 s\n",
                 "/etc/resolv.conf as the player will write it (", "  nameserver 198.51.100.53\n",
                 "Record: saved, its first 3192 bytes rewritten in place; ",
                 "  [IPAddress]                \"198.51.100.20\"\n",
                 "Stick: /mnt/QuillonSetting.txt is deleted and, 2 s later, /mnt/message1.txt.\n",
                 "Network: eth0 (wired), static address from [IPAddress], [Mask] and [Gateway].\n",
                 "Time: the start waits 2 s in all, besides the time the tools take.\n",
                 "Exit status: 120 (the low 8 bits of the 3192 bytes the record's save wrote).\n"},
                {"rausb0", "udhcpc"}},
    CommandCase{"a_file_on_a_player_without_a_record_fails_the_save_and_stays",
                PlayerSettings{},
                {"{dir}/settings.txt", "--no-record"},
                0,
                {"next start with no stored record (--no-record) and settings file {dir}/settings.txt\n",
                 "        write: /home/player.settings\n"
                 "   2  Read the driver's status table.\n        read: /proc/driver/em8xxx/0/resources\n",
                 "Record: none stored (--no-record), so the player starts on a blank one; the settings file changes "
                 "it, but the save fails",
                 "Stick: /mnt/QuillonSetting.txt and /mnt/message1.txt both stay, as the save failed",
                 "Exit status: 255 (the low 8 bits of the failed save's -1).\n"},
                {"delete: ", "wait: 2 s", "[IPAddress]                \""}},
    CommandCase{"no_record_and_no_file",
                PlayerSettings{},
                {"--no-record"},
                0,
                {"next start with no stored record (--no-record) and no settings file\n",
                 "Record: none stored (--no-record), so the player starts on a blank one; nothing is saved, as there "
                 "is no settings file.\n",
                 "Stick: no settings file, so /mnt/message1.txt is left alone.\n",
                 "Exit status: 0 (no record was read).\n"},
                {"write: /home/player.settings"}},
    CommandCase{"a_record_alone_keeps_its_count",
                network_record(rj45, dhcp_off, 0),
                {record_option},
                0,
                {"Record: left as it is, as there is no settings file.\n",
                 "Exit status: 120 (the low 8 bits of the 3192 bytes read of the record).\n",
                 // The wireless values a wired player never uses are notes:
                 // they leave the status at 0.
                 "\nNetwork warnings: 0 warnings and 2 notes; the player takes these values without a word:\n"
                 "  note: [WiFi_SSID] (position 7)"},
                {}},
    CommandCase{"network_warnings_stand_beside_their_step_and_at_the_end",
                with_text(with_text(network_record(rj45, dhcp_off, 0), Field::Gateway, "198.51.101.1"), Field::DNS,
                          "010.0.0.1"),
                {record_option},
                1,
                {"  Write the name servers to /etc/resolv.conf, [DNS] first.\n        write: /etc/resolv.conf\n"
                 "        warning: [DNS] (position 6) = \"010.0.0.1\": 010 starts with 0",
                 "  Send traffic for other networks through the gateway 198.51.101.1.\n"
                 "        run: route [add] [default] [gw] [198.51.101.1]\n"
                 "        warning: [Gateway] (position 5) = \"198.51.101.1\": this is outside the player's subnet "
                 "198.51.100.0/24",
                 "\nNetwork warnings: 2 warnings and 2 notes; the player takes these values without a word, and its "
                 "network cannot work as set:\n  warning: [Gateway] (position 5)",
                 "\n  warning: [DNS] (position 6)"},
                {}},
    CommandCase{"a_wrong_key_is_warned_beside_its_step_and_stays_hidden",
                with_text(network_record(wifi, dhcp_on, wep), Field::WiFi_Encryption, "s3cret"),
                {record_option},
                1,
                {"  Give the wireless driver the WEP key (hidden).\n"
                 "        run: iwpriv [rausb0] [set] [Key1=(hidden)]\n"
                 "        warning: [WiFi_Encryption] (position 9) = (hidden): "},
                {"s3cret"}},
    CommandCase{"record_and_no_record_together",
                PlayerSettings{},
                {record_option, "--no-record"},
                2,
                {"give --record RECORD or --no-record, not both"},
                {}},
    CommandCase{"network_disabled",
                network_record(disable, dhcp_on, 0),
                {record_option},
                0,
                {"/etc/resolv.conf: not written\n", "Network: disabled ([NETWORK] Disable), so nothing of the network "
                                                     "runs"},
                {"ifconfig eth0 down", "udhcpc", "wait: "}},
    CommandCase{"restart_from_a_status_copy",
                network_record(rj45, dhcp_on, 0),
                {record_option, "--status", "{dir}/resources"},
                0,
                {"driver's status table: {dir}/resources\n",
                 "   1  Read the driver's status table.\n        read: /proc/driver/em8xxx/0/resources\n"
                 "   2  Wait 50 s.\n        wait: 50 s\n   3  Restart the player.\n        shell: reboot &\n",
                 "Restart: the driver's status table asks for one", "Time: the start waits 50 s in all"},
                {"play_picture", "   4  "}},
    CommandCase{"neither_file_nor_record", PlayerSettings{}, {}, 2,
                {"give a settings FILE, a --record RECORD (or --no-record) or both"},
                {}},
    CommandCase{"missing_status_copy",
                PlayerSettings{},
                {record_option, "--status={dir}/absent"},
                2,
                {"player_settings: {dir}/absent: No such file or directory\n"},
                {}},
};

// Works on its own copy of text and replaces one {dir}, 5 characters long, per turn until none is
// left. The folder's path must not contain {dir} itself, or the loop would find it again and never
// end.
std::string in_folder(std::string text, const std::string& folder)
{
    for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;)
        text.replace(at, 5, folder);
    return text;
}

class NextStartCommand : public testing::TestWithParam<CommandCase> {};

TEST_P(NextStartCommand, shows_the_start_and_touches_no_file)
{
    const CommandCase& row = GetParam();
    ScratchFolder folder;
    // All three files are laid out for each row, so the options alone decide what the tool is told
    // to read. The status file asks for a restart, yet only the row that names it expects one.
    write_whole_file(folder.path("player.settings"), record_file(row.record));
    write_whole_file(folder.path("settings.txt"), full_text());
    write_whole_file(folder.path("resources"), "1 0 0 0 0 0 0 0 0 0\n");
    std::vector<std::string> arguments = {"next-start"};
    for (const std::string& option : row.options)
        arguments.push_back(in_folder(option, folder.root()));

    const ToolRun run = run_tool(folder, arguments);
    EXPECT_EQ(run.status, row.status) << run.all();
    for (const std::string& text : row.shown)
        EXPECT_NE(run.all().find(in_folder(text, folder.root())), std::string::npos) << text << "\n" << run.all();
    // Searched in run.out alone and without in_folder, so these texts cannot use {dir}; the shown
    // ones are looked for in run.all().
    for (const std::string& text : row.unshown)
        EXPECT_EQ(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    // Checked after each run, also where the output speaks of saving the record or deleting the
    // settings file: those lines describe the player's start, and the files given to the tool must
    // stay the same byte for byte.
    EXPECT_EQ(read_whole_file(folder.path("player.settings")), record_file(row.record));
    EXPECT_EQ(read_whole_file(folder.path("settings.txt")), full_text());
}

INSTANTIATE_TEST_SUITE_P(Rows, NextStartCommand, testing::ValuesIn(command_cases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
