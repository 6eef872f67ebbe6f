// SPDX-License-Identifier: Apache-2.0
// No command ever prints a secret value: not the five secret fields of a
// record, not the tokens after the password keys of a settings text file,
// wherever those tokens land in a broken file.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <vector>

#include "companion_fixtures.h"
#include "tool_run.h"

namespace {

// The secrets of the record; the settings text files carry those of
// full_entries() ("wifi-secret-1" to "lock-secret-5").
constexpr std::array<const char*, 5> record_secrets = {"Rw1fiKeyQ", "Rftp0Pass", "Rhttp0Pass", "Rdl0Pass",
                                                       "Rlock0Pass"};
// These must stay equal to the password values that full_entries() holds. If one differed, the
// search for it would find nothing and the tests would pass without looking for the real password.
constexpr std::array<const char*, 5> file_secrets = {"wifi-secret-1", "ftp-secret-2", "http-secret-3",
                                                     "download-secret-4", "lock-secret-5"};

// Starts from full_record() and overwrites its five secret fields. The lock password is a
// parameter because some rows need one with a blank in it; the other four are fixed.
PlayerSettings record_with_secrets(const char* lock_password)
{
    PlayerSettings settings = full_record();
    write_text(settings, Field::WiFi_Encryption, record_secrets[0]);
    write_text(settings, Field::FTP_Server_PW, record_secrets[1]);
    write_text(settings, Field::HTTP_Server_PW, record_secrets[2]);
    write_text(settings, Field::AutoDownload_FTP_PW, record_secrets[3]);
    write_text(settings, Field::LockPassword, lock_password);
    return settings;
}

// A plain substring search, so a secret is caught inside a longer word or path as well. EXPECT
// lets the loops go on, and one run reports each secret it printed.
void expect_no_secret(const ToolRun& run)
{
    for (const char* secret : record_secrets)
        EXPECT_EQ(run.all().find(secret), std::string::npos) << secret << " printed:\n" << run.all();
    // Both lists are searched after each run, because a command given a text file and a record
    // could show values from either. The two lists share no string, so the secret named in a
    // failure tells which input it came from.
    for (const char* secret : file_secrets)
        EXPECT_EQ(run.all().find(secret), std::string::npos) << secret << " printed:\n" << run.all();
}

// One settings text file under test. The text is a function rather than a string, so the fixtures
// run when the test asks for the file, not while the table below is being initialised.
struct SecretFile {
    const char* name;
    std::string (*text)();
};

// Test names and failure messages show the row by its name.
void PrintTo(const SecretFile& row, std::ostream* out)
{
    *out << row.name;
}

// Files in which the passwords land in every slot: value, key and remark,
// refused as too long, cut as over-long, and left in the slots at the end.
const std::array secret_files = {
    SecretFile{"well_formed", full_text},
    SecretFile{"password_in_the_key_slot", [] { return text_without_remark("[FTP_Server_ID]"); }},
    SecretFile{"password_in_the_remark_slot",
               [] {
                   std::vector<TextEntry> entries = full_entries();
                   // Index 7 is the eighth entry. With its value and remark gone it is a lone key,
                   // so the next entry's key is read as its value and the password after that key
                   // as its remark.
                   entries[7].value.clear();
                   entries[7].remark.clear();
                   return settings_text(entries);
               }},
    SecretFile{"password_in_the_key_slot_of_an_aligned_file",
               [] {
                   std::vector<TextEntry> entries = full_entries();
                   // This entry is one token short and the next is one too long, 2 + 4 = 6 tokens,
                   // so the entries after them are aligned again. Read in threes they give key,
                   // value, next key, and then the password, "pw" and "extra": the password stands
                   // where a key belongs.
                   entries[11].remark.clear();
                   entries[12].remark = "pw extra";
                   return settings_text(entries);
               }},
    SecretFile{"password_after_an_extra_token", [] { return text_with_value("[LockRemote]", "On and"); }},
    SecretFile{"password_too_long_for_its_field",
               [] { return text_with_value("[FTP_Server_PW]", "ftp-secret-2-far-too-long-for-its-room"); }},
    SecretFile{"password_longer_than_a_token_slot",
               [] { return text_with_value("[WiFi_Encryption]", "wifi-secret-1" + std::string(70, 'w')); }},
    SecretFile{"file_ends_on_a_password", [] { return text_of_first(8) + "[WiFi_Encryption] wifi-secret-1\n"; }},
    SecretFile{"password_left_over_for_a_choice", [] { return text_of_first(9) + "[FTP_Server]\n"; }},
    SecretFile{"password_left_over_for_a_text", [] { return text_of_first(27) + "[AutoDownload_FTP_Path]\n"; }},
    // Each later word of a password with blanks holds the first, so that a
    // word shown anywhere is caught.
    SecretFile{"password_of_several_words",
               [] { return text_with_value("[WiFi_Encryption]", "wifi-secret-1 more-wifi-secret-1 last-wifi-secret-1"); }},
    SecretFile{"password_of_several_words_on_lines_ending_in_cr_lf",
               [] {
                   return settings_text(full_entries_with({{"[HTTP_Server_PW]", "http-secret-3 x-http-secret-3"}}),
                                        "\r\n");
               }},
    SecretFile{"password_of_several_words_after_an_entry_a_token_short",
               [] {
                   std::vector<TextEntry> entries = full_entries_with(
                       {{"[LockPassword]", "lock-secret-5 more-lock-secret-5 last-lock-secret-5"}});
                   // One token short ahead of the password entry moves the later tokens up by one
                   // slot. That entry's key then closes the group before it, and the three words
                   // of the password fill the key, value and remark of the next.
                   entries[28].remark.clear();
                   return settings_text(entries);
               }},
    SecretFile{"password_entry_swapped_with_its_neighbour", [] { return text_with_entries_swapped("[LockRemote]"); }},
    SecretFile{"file_ends_on_a_password_of_several_words",
               [] {
                   // The key and three words make four tokens with no remark: three fill the last
                   // entry, and the fourth word is left over in the key slot when the file ends.
                   return text_of_first(26) + "[AutoDownload_FTP_PW] download-secret-4 more-download-secret-4 "
                                              "last-download-secret-4\n";
               }},
};

class SecretsInFiles : public testing::TestWithParam<SecretFile> {};

// Exit statuses are not checked, since most of these files are broken on purpose and only the
// output matters here. Apply runs last, so both checks see the record exactly as written above
// them.
TEST_P(SecretsInFiles, are_never_printed_by_check_or_apply)
{
    ScratchFolder folder;
    const std::string record = folder.path("player.settings");
    const std::string text = folder.path("settings.txt");
    write_whole_file(record, record_file(record_with_secrets(record_secrets[4])));
    write_whole_file(text, GetParam().text());

    expect_no_secret(run_tool(folder, {"check", text}));
    expect_no_secret(run_tool(folder, {"check", text, "--record", record}));
    expect_no_secret(run_tool(folder, {"apply", text, record}));
}

// The row's name becomes part of the test's name, so it must be unique in its table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, SecretsInFiles, testing::ValuesIn(secret_files),
                         [](const auto& row) { return std::string(row.param.name); });

// One command line run on a record full of secrets. Besides the two placeholders named below,
// "{exported}" stands for a settings text file that the test exports from the record beforehand.
struct SecretRecordCommand {
    const char* name;
    std::vector<std::string> arguments; // "{record}" and "{out}" stand for paths
    const char* lock_password;          // one with a blank cannot be exported
};

void PrintTo(const SecretRecordCommand& row, std::ostream* out)
{
    *out << row.name;
}

// "Rlock0Pass with blank" begins with record_secrets[4], so the search for the plain password also
// finds the longer one. A new variant must keep that word whole to be caught.
const std::array secret_record_commands = {
    SecretRecordCommand{"show", {"show", "{record}"}, record_secrets[4]},
    SecretRecordCommand{"export_to_a_file", {"export", "{record}", "-o", "{out}"}, record_secrets[4]},
    SecretRecordCommand{"export_refusing_a_secret", {"export", "{record}", "-o", "{out}"}, "Rlock0Pass with blank"},
    SecretRecordCommand{"export_leaving_out_a_secret",
                        {"export", "{record}", "--skip-unexportable", "--output={out}"}, "Rlock0Pass with blank"},
    SecretRecordCommand{"check_an_exported_file", {"check", "{exported}", "--record", "{record}"}, record_secrets[4]},
    SecretRecordCommand{"apply_an_exported_file", {"apply", "{exported}", "{record}"}, record_secrets[4]},
};

class SecretsInRecords : public testing::TestWithParam<SecretRecordCommand> {};

TEST_P(SecretsInRecords, are_never_printed)
{
    ScratchFolder folder;
    const std::string record = folder.path("player.settings");
    write_whole_file(record, record_file(record_with_secrets(GetParam().lock_password)));
    // Stays empty for the rows whose lock password has a blank; a row that uses "{exported}"
    // therefore needs the plain password.
    write_whole_file(folder.path("exported.txt"), "");
    // The conversion to std::string compares the characters; two const char pointers would be
    // compared by address.
    if (std::string(GetParam().lock_password) == record_secrets[4]) {
        // An assertion, because after a failed export the check and apply rows would run on a file
        // without secrets and prove nothing.
        ASSERT_EQ(run_tool(folder, {"export", record, "-o", folder.path("exported.txt")}).status, 0);
    }
    std::vector<std::string> arguments;
    const std::array<std::pair<std::string, std::string>, 3> paths = {
        {{"{record}", record}, {"{out}", folder.path("out.txt")}, {"{exported}", folder.path("exported.txt")}}};
    // Taken by value, so the placeholder is replaced in a copy and the shared row stays as it is.
    for (std::string argument : GetParam().arguments) {
        for (const auto& [name, path] : paths) {
            // Looks inside the argument rather than comparing it whole: in "--output={out}" the
            // placeholder is found at 9 and the option's name before it is kept. One occurrence of
            // each placeholder is replaced.
            if (const std::size_t at = argument.find(name); at != std::string::npos)
                argument.replace(at, name.size(), path);
        }
        arguments.push_back(argument);
    }

    const ToolRun run = run_tool(folder, arguments);
    // Statuses 0 and 1 both pass; 2 or more fails the row even when no secret was printed.
    EXPECT_LT(run.status, 2) << run.all();
    expect_no_secret(run);
}

INSTANTIATE_TEST_SUITE_P(Commands, SecretsInRecords, testing::ValuesIn(secret_record_commands),
                         [](const auto& row) { return std::string(row.param.name); });

// The other side of the same rules: the secrets are there when asked for,
// so the tests above would see them if they leaked.
TEST(Secrets, are_shown_on_request_and_exported_whole)
{
    ScratchFolder folder;
    const std::string record = folder.path("player.settings");
    write_whole_file(record, record_file(record_with_secrets(record_secrets[4])));

    const ToolRun revealed = run_tool(folder, {"show", record, "--reveal-secrets"});
    const ToolRun exported = run_tool(folder, {"export", record});
    ASSERT_EQ(run_tool(folder, {"export", record, "-o", folder.path("exported.txt")}).status, 0);
    for (const char* secret : record_secrets) {
        // The closing quote and line end in the searched text require the value to be shown whole
        // and last on its line.
        EXPECT_NE(revealed.out.find("\"" + std::string(secret) + "\"\n"), std::string::npos) << secret;
        // A blank on each side means the secret stands as a token of its own, not as part of a
        // longer word.
        EXPECT_NE(exported.out.find(" " + std::string(secret) + " "), std::string::npos) << secret;
    }
    // Export writes the same bytes to its standard output as to the file named with -o.
    EXPECT_EQ(exported.out, read_whole_file(folder.path("exported.txt")));
}

} // namespace
