// SPDX-License-Identifier: Apache-2.0
// The command line follows the usual conventions: --help everywhere, usage
// errors as one line on standard error with status 2.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <vector>

#include "companion_fixtures.h"
#include "tool_run.h"

namespace {

// The version is the build's own; the licence line and, where the fleet
// command is built, libcsv's.
constexpr const char* version_text = "player_settings " BOOT_SETUP_VERSION ", part of boot_setup\n"
                                     "Licence: Apache-2.0 (the LICENSE file of the release)\n"
#ifdef PLAYER_SETTINGS_FLEET
                                     "The fleet command reads rosters with libcsv, LGPL-2.1-or-later\n"
                                     "(THIRD-PARTY-NOTICES.md of the release)\n"
#endif
    ;

// One run of the tool and the answer it must give. Rows are filled by position, so the order of
// the fields matters to the whole table below.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments; // "{dir}" stands for the scratch folder
    // Exit status: 0 where help, the version or a record is shown, 2 where the command line or a
    // file it names is refused.
    int status;
    bool on_stdout;     // where `expected` shows up; the other stream stays empty
    // Compared as a prefix after "{dir}" is filled in here too, so a row may stop early, as
    // "record {dir}/" does.
    const char* expected; // the start of that stream
};

// Test names and failure messages show the row by its name.
void PrintTo(const CommandLineCase& row, std::ostream* out)
{
    *out << row.name;
}

// The array's size is deduced from the rows, so a new row needs no count to be changed. Each name
// becomes part of a test name, so it has to be unique and made of letters, digits and underscores.
const std::array command_line_cases = {
    CommandLineCase{"no_command", {}, 2, false, "Usage: player_settings COMMAND"},
    CommandLineCase{"global_help", {"--help"}, 0, true, "Usage: player_settings COMMAND"},
    CommandLineCase{"version_and_licence", {"--version"}, 0, true, version_text},
    CommandLineCase{"unknown_command", {"verify"}, 2, false,
                    "player_settings: unknown command 'verify' (see 'player_settings --help')\n"},
    CommandLineCase{"check_help", {"check", "--help"}, 0, true, "Usage: player_settings check FILE [--record RECORD]\n"},
    CommandLineCase{"show_help", {"show", "-h"}, 0, true, "Usage: player_settings show RECORD [--reveal-secrets]\n"},
    CommandLineCase{"export_help", {"export", "x", "--help"}, 0, true,
                    "Usage: player_settings export RECORD [-o FILE] [--skip-unexportable]\n"},
    CommandLineCase{"apply_help", {"apply", "--help"}, 0, true, "Usage: player_settings apply FILE RECORD\n"},
    CommandLineCase{"repair_help", {"repair", "--help"}, 0, true,
                    "Usage: player_settings repair FILE [--record RECORD] -o OUT\n"},
    CommandLineCase{"next_start_help", {"next-start", "--help"}, 0, true,
                    "Usage: player_settings next-start [FILE] [--record RECORD | --no-record]\n"},
    CommandLineCase{"missing_operand", {"apply", "{dir}/settings.txt"}, 2, false,
                    "player_settings: apply: missing 'RECORD' (see 'player_settings apply --help')\n"},
    CommandLineCase{"extra_operand", {"show", "{dir}/player.settings", "more"}, 2, false,
                    "player_settings: show: unexpected argument 'more' (see 'player_settings show --help')\n"},
    CommandLineCase{"unknown_option", {"check", "--verbose", "{dir}/settings.txt"}, 2, false,
                    "player_settings: check: unknown option '--verbose' (see 'player_settings check --help')\n"},
    CommandLineCase{"option_without_its_value", {"check", "{dir}/settings.txt", "--record"}, 2, false,
                    "player_settings: check: option needs a value '--record' (see 'player_settings check --help')\n"},
    CommandLineCase{"flag_given_a_value", {"show", "--reveal-secrets=yes", "{dir}/player.settings"}, 2, false,
                    "player_settings: show: option takes no value '--reveal-secrets=yes'"},
    CommandLineCase{"missing_file", {"check", "{dir}/absent.txt"}, 2, false,
                    "player_settings: {dir}/absent.txt: No such file or directory\n"},
    CommandLineCase{"folder_for_a_record", {"show", "{dir}"}, 2, false, "player_settings: {dir}: Is a directory\n"},
    CommandLineCase{"operand_after_double_dash", {"show", "--", "{dir}/player.settings"}, 0, true, "record {dir}/"},
    CommandLineCase{"output_is_the_record", {"export", "{dir}/player.settings", "-o{dir}/player.settings"}, 2, false,
                    "player_settings: {dir}/player.settings: is the record itself; export would overwrite it\n"},
};

// Works on its own copy of the text, so the shared table keeps its markers for the other rows.
std::string with_folder(std::string text, const std::string& folder)
{
    // Each search starts again at the front and ends when no marker is left, so the folder's path
    // must not contain "{dir}" itself. With the folder /tmp/a, "-o{dir}/player.settings" becomes
    // "-o/tmp/a/player.settings" in one pass; 5 is the marker's length.
    for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;)
        text.replace(at, 5, folder);
    return text;
}

// Holds no state: the folder and its files are made in the test body, separately for every row.
class CommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, answers_with_the_usual_status_and_stream)
{
    ScratchFolder folder;
    // Both files are written even for rows that name neither, so a refusal can't come from a
    // missing settings.txt or player.settings. The missing_file row names absent.txt, which is not
    // created here.
    write_whole_file(folder.path("player.settings"), record_file(full_record()));
    write_whole_file(folder.path("settings.txt"), full_text());
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments)
        arguments.push_back(with_folder(argument, folder.root()));

    const ToolRun run = run_tool(folder, arguments);
    EXPECT_EQ(run.status, GetParam().status) << run.all();
    const std::string& shown = GetParam().on_stdout ? run.out : run.err;
    const std::string& quiet = GetParam().on_stdout ? run.err : run.out;
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with test: 0 on a match, npos otherwise.
    EXPECT_EQ(shown.rfind(with_folder(GetParam().expected, folder.root()), 0), 0u) << shown;
    EXPECT_EQ(quiet, "");
    // No row may change the record. This matters most for output_is_the_record, where -o names the
    // record that export reads.
    EXPECT_EQ(read_whole_file(folder.path("player.settings")), record_file(full_record()));
}

// The generator replaces the default numbering, so a failing row appears under its name, such as
// no_command, instead of an index.
INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine, testing::ValuesIn(command_line_cases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
