// SPDX-License-Identifier: Apache-2.0
#include "player_settings/check.h"

#include <unistd.h>

#include "settings_core/check_report.h"
#include "player_settings/named_files.h"
#include "settings_core/replay.h"

namespace {

// Shows what an import would do by replaying the settings text on settings held in memory, then
// printing a report and a summary from that replay. Neither input is written. With --record the
// replay starts from a stored record, otherwise from the blank one a new Replay holds. Whether a
// record was given is passed on to the report, the summary and the final verdict, so the three
// judge the same case.
constexpr CommandOption check_options[] = {{"record", 'r', true}};
// One required operand: the record is an option here, unlike in apply, because a check can do
// without it.
constexpr std::string_view check_operands[] = {"FILE"};

// The order of check_options fixes where values land: check_command reads the record from
// options[0], so an option added in front would shift it.
constexpr CommandLine check_usage{
    "check", check_options, check_operands,
    "Usage: player_settings check FILE [--record RECORD]\n"
    "\n"
    "Replay the import of the settings text file FILE exactly as the player does\n"
    "at start-up, on a copy of the stored record RECORD (or of a blank record),\n"
    "and report what happens at each of the 59 positions. Nothing is written.\n"
    "\n"
    "Verdicts:\n"
    "  applied    the field takes the file's value (old -> new with --record)\n"
    "  unchanged  the field already holds that value\n"
    "  ignored    the key is not the one expected at this position, or the value\n"
    "             is no word of the field's list (the allowed words are listed)\n"
    "  refused    the value is too long for the field\n"
    "  leftover   the file ends right after the key: the player takes the value\n"
    "             left over from the entry before\n"
    "  misread    [Log_Del] is no number from 0 to 255: the player stores the\n"
    "             number shown instead\n"    "  lost       the value is missing: the word after the key is the remark\n"
    "             export writes for this entry, which the player stores as a\n"
    "             text, ignores as a choice and reads as 0 for [Log_Del]\n"
    "  left-out   an entry that 'export --skip-unexportable' left out ('#' key)\n"
    "  dropped    positions 55 and 56, which the player reads and never uses\n"
    "Where the keys stop lining up, the report says where the file most likely\n"
    "lost or gained an entry or a token. The word after a key is its value unless\n"
    "it is the remark export writes for that key; where it may be either (a\n"
    "remark export writes for another key, or a text followed by an extra word),\n"
    "the report names both readings.\n"
    "\n"
    "Network warnings: the player checks no network value. A value it takes but\n"
    "cannot bring its network up with (an address that is no dotted quad of\n"
    "numbers from 0 to 255 or one the kernel refuses or routes nowhere, a mask\n"
    "with a gap, a gateway outside the subnet or one the kernel refuses, an SSID\n"
    "or wireless key of the wrong length, a port outside 1 to 65535) gets a\n"
    "'warning:' line under its entry, which keeps its verdict; a 'note:' line says\n"
    "what the player does instead of what may have been meant. Only the values the\n"
    "chosen network uses are looked at (none when it is disabled), and without\n"
    "--record only those the file sets.\n"
    "\n"
    "Secret values (the tokens after [WiFi_Encryption], [FTP_Server_PW],\n"
    "[HTTP_Server_PW], [AutoDownload_FTP_PW] and [LockPassword], wherever they\n"
    "land, and every other token on a line that starts with one of those keys)\n"
    "and the contents of those five fields are never printed. A password written\n"
    "with blanks is named by its number of words (the line's last word counts as\n"
    "its remark): the player takes only its first word.\n"
    "\n"
    "Options:\n"
    "  -r, --record RECORD  replay on this stored settings record\n"
    "  -h, --help           show this help and exit\n"
    "\n"
    "Exit status: 0 when the player would take every entry and the network\n"
    "can work with them (notes allowed), 1 when it would ignore or refuse any, an\n"
    "entry lost its value, or there is a network warning, 2 for a usage error or\n"
    "a file that cannot be read or is of the wrong kind (a record as FILE, a\n"
    "settings file as RECORD: the message says which file is which).\n"};

} // namespace

const CommandLine& check_command_line()
{
    return check_usage;
}

int check_command(const Arguments& arguments, Streams streams)
{
    const char* file = arguments.operands[0];
    // Null when --record was not given; the tests on it below choose between a stored and a blank
    // record.
    const char* record = arguments.options[0];
    // The record entry stays in the list even without --record, and its path is then null, so
    // check_named_files has to accept a null path.
    const NamedFile named[] = {{file, FileSlot::settings_text}, {record, FileSlot::record}};
    if (!check_named_files(check_usage.name, named, streams.err))
        return exit_usage;
    Replay replay;
    // The null test comes first, so that without --record nothing is loaded and replay.before
    // stays as it was constructed.
    if (record != nullptr && !load_named_record(record, replay.before, streams.err))
        return exit_usage;
    // Opened after the record has loaded, so the earlier error return has no descriptor to close.
    const int fd = open_named_text(file, streams.err);
    if (fd < 0)
        return exit_usage;
    // Must follow the record load, since the replay works from replay.before. It fills the same
    // object that the printing below reads.
    replay_settings_text(fd, replay);
    // The descriptor can go at once, because the report, the summary and the status are drawn from
    // the replay alone.
    close(fd);
    // The heading tells the reader which starting point was used, since the same file can get
    // "unchanged" on one record and "applied" on another.
    if (record != nullptr)
        std::fprintf(streams.out, "check %s on record %s\n", file, record);
    else
        std::fprintf(streams.out, "check %s on a blank record (no --record: old values unknown)\n", file);
    // The flag says whether replay.before holds real old values; on a blank record there are none
    // worth showing.
    print_check_report(streams.out, replay, record != nullptr);
    print_check_summary(streams.out, replay, record != nullptr);
    // Status 1 means that the check ran and found something, while the returns above use 2 for
    // input that could not be used. A script can thus tell a doubtful file from an unreadable one.
    return check_is_clean(replay, record != nullptr) ? exit_clean : exit_problems;
}
