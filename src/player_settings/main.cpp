// SPDX-License-Identifier: Apache-2.0
// player_settings: the technicians' tool beside boot_setup. It loads and
// saves the player's settings record and replays the settings text import
// with the very code the player runs at start-up, offline, so what it says
// about a settings file is what the player will do with it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "player_settings/apply.h"
#include "player_settings/arguments.h"
#include "player_settings/check.h"
#include "player_settings/export.h"
#include "player_settings/next_start.h"
#include "player_settings/repair.h"
#include "player_settings/show.h"
#ifdef PLAYER_SETTINGS_FLEET
#include "player_settings/fleet.h"
#endif

namespace {

// One row of the command table: the word typed, the function that returns the command line
// parse_arguments() reads by, and the function run once parsing succeeds. The return value of run
// becomes the exit status, unless the last flush in main() fails.
struct Command {
    std::string_view name;
    const CommandLine& (*command_line)();
    int (*run)(const Arguments& arguments, Streams streams);
};

// Searched from the top for an exact match, so names must differ and no shortened form is taken. A
// new command needs a row here and its own lines in the usage text. Without PLAYER_SETTINGS_FLEET
// the fleet row is absent, and typing "fleet" ends in the unknown command message.
constexpr Command commands[] = {
    {"check", check_command_line, check_command},
    {"show", show_command_line, show_command},
    {"export", export_command_line, export_command},
    {"apply", apply_command_line, apply_command},
    {"repair", repair_command_line, repair_command},
    {"next-start", next_start_command_line, next_start_command},
#ifdef PLAYER_SETTINGS_FLEET
    {"fleet", fleet_command_line, fleet_command},
#endif
};

// The pieces join into one string literal, so BOOT_SETUP_VERSION must expand to a string literal
// too. The semicolon stands after the #endif so that it ends the declaration in both builds.
constexpr const char* version =
    "player_settings " BOOT_SETUP_VERSION ", part of boot_setup\n"
    "Licence: Apache-2.0 (the LICENSE file of the release)\n"
#ifdef PLAYER_SETTINGS_FLEET
    "The fleet command reads rosters with libcsv, LGPL-2.1-or-later\n"
    "(THIRD-PARTY-NOTICES.md of the release)\n"
#endif
    ;

// Printed with fputs(), so a percent sign here would be plain text. Scripts may rely on the exit
// statuses listed at the end, so the text and the returned values must change together.
constexpr const char* usage =
    "Usage: player_settings COMMAND ARGUMENTS...\n"
    "       player_settings COMMAND --help\n"
    "       player_settings --version\n"
    "\n"
    "Check, show, export and apply the player's settings offline, with the same\n"
    "rules the player applies at start-up, and show what its next start will\n"
    "do. RECORD is a copy of the stored settings record (/home/player.settings\n"
    "on the player), FILE a settings text file (QuillonSetting.txt on the\n"
    "player's storage). Only the files named are touched. Secret values are shown\n"
    "only by show and next-start with --reveal-secrets, and in what export writes\n"
    "(a file of mode 0600, or standard output without -o).\n"
    "\n"
    "Commands:\n"
    "  check FILE [--record RECORD]   what the player would do with FILE, entry\n"
    "                                 by entry, and where a broken file went off\n"
    "  show RECORD [--reveal-secrets] the settings held in RECORD\n"
    "  export RECORD [-o FILE]        a complete settings text file for RECORD\n"
    "  apply FILE RECORD              apply FILE to RECORD as the player does\n"
    "  repair FILE [--record RECORD] -o OUT\n"
    "                                 FILE with every sure repair made, written\n"
    "                                 to OUT; what it cannot decide is listed\n"
    "  next-start [FILE] [--record RECORD] [--status STATUS]\n"
    "                                 show what the player will do at its next\n"
    "                                 start: each command and wait, the resolver\n"
    "                                 file, the network and the longest time\n"
#ifdef PLAYER_SETTINGS_FLEET
    "  fleet ROSTER --from RECORD_OR_FILE -o DIR\n"
    "                                 a settings file per player of a CSV roster\n"
#endif
    "\n"
    "Exit status: 0 when all is well, 1 when the player would ignore or refuse\n"
    "something, when its network could not work with a value it takes, when\n"
    "export meets values it cannot carry, or when repair leaves something\n"
    "undecided, 2 for a usage error or a file that cannot be used.\n";

int run_command(int argc, char** argv, Streams streams)
{
    // main() has already turned away argc below 2, so argv[1] is there to read.
    const std::string_view name = argv[1];
    // Only the first word is looked at here. In "player_settings show --help" the first word is
    // "show", so the option goes to parse_arguments() with that command's own command line.
    if (name == "--help" || name == "-h") {
        std::fputs(usage, streams.out);
        return exit_clean;
    }
    if (name == "--version") {
        std::fputs(version, streams.out);
        return exit_clean;
    }
    for (const Command& command : commands) {
        if (command.name != name)
            continue;
        Arguments arguments;
        // Skipping one word puts the command's name where a program's name would stand:
        // "player_settings show RECORD" has argc 3, and the parser gets 2 words, "show" and
        // "RECORD".
        switch (parse_arguments(command.command_line(), argc - 1, argv + 1, arguments, streams)) {
        case Parse::help:
            return exit_clean;
        case Parse::usage_error:
            return exit_usage;
        case Parse::ok:
            break;
        }
        // Reached only for Parse::ok, since the other two results return above; a command never
        // runs on arguments that did not parse.
        return command.run(arguments, streams);
    }
    std::fprintf(streams.err, "player_settings: unknown command '%s' (see 'player_settings --help')\n", argv[1]);
    return exit_usage;
}

} // namespace

int main(int argc, char** argv)
{
    const Streams streams{stdout, stderr};
    // A missing command is an error, so the usage goes to the error stream and a redirected
    // standard output stays empty. With --help the same text goes to standard output.
    if (argc < 2) {
        std::fputs(usage, streams.err);
        return exit_usage;
    }
    // The status is held back until the output is flushed. A short report may sit in the buffer
    // until then, so a full disk can first show up at the flush, after the command has returned
    // exit_clean.
    const int status = run_command(argc, argv, streams);
    // A report or an exported file that did not reach its reader is a failure.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        // This replaces whatever status the command gave. ferror() also catches a write that
        // failed earlier, even when the last flush itself succeeds.
        std::fprintf(stderr, "player_settings: standard output: %s\n", std::strerror(errno));
        return exit_usage;
    }
    return status;
}
