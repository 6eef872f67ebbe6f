// SPDX-License-Identifier: Apache-2.0
#include "player_settings/next_start.h"

#include <unistd.h>

#include "player_settings/named_files.h"
#include "settings_core/dry_run.h"
#include "settings_core/next_start_report.h"
#include "settings_core/step_sentences.h"

namespace {

// Turns the arguments of next-start into one dry run and prints what came of it.
// next_start_command first refuses contradictory or empty argument sets, then checks the kinds of
// the named files, loads the record and opens the text. It gathers these in a NextStartInput, and
// dry_run_next_start fills a NextStart that the printing functions then read one after another.
// Nothing is written to streams.out before the dry run has succeeded, so a refused command leaves
// its message on streams.err and no half report.
constexpr CommandOption next_start_options[] = {
    {"record", 'r', true},
    {"no-record", 0, false},
    {"status", 's', true},
    {"reveal-secrets", 0, false},
};
// These four positions index arguments.options and must follow the order of the rows in
// next_start_options. A row inserted before "status", for example, would need status_option and
// reveal_option raised by one.
constexpr std::size_t record_option = 0;
constexpr std::size_t no_record_option = 1;
constexpr std::size_t status_option = 2;
constexpr std::size_t reveal_option = 3;
constexpr std::string_view next_start_operands[] = {"FILE"};

constexpr CommandLine next_start_usage{
    "next-start", next_start_options, next_start_operands,
    "Usage: player_settings next-start [FILE] [--record RECORD | --no-record]\n"
    "                                  [--status STATUS] [--reveal-secrets]\n"
    "\n"
    "Show what the player will do at its next start, with the stored record\n"
    "RECORD and the settings text file FILE on its storage (or none); give at\n"
    "least one of FILE, --record and --no-record. The player's own start-up\n"
    "code runs on a stand-in that records instead of acting: the import of\n"
    "FILE and the record's save, then the driver's status and the restart rule,\n"
    "the boot picture, the resolver file, the wireless link and the addresses.\n"
    "No tool is started, nothing waits and no file is written.\n"
    "\n"
    "Shown, in order: each step of the start as a sentence, with beneath it\n"
    "what exactly is done, after its word: \"shell:\" and the line the shell is\n"
    "given, \"run:\" and a program with each argument in brackets, \"wait:\", or\n"
    "what is done with a device file (\"read:\", \"write:\", \"delete:\", \"look\n"
    "for:\") and its path; then the bytes of /etc/resolv.conf as the player will\n"
    "write it, what becomes of the record (the fields its save changes) and of\n"
    "the two files on the stick, the network interface and its addressing, how\n"
    "long the start waits at the longest (with DHCP: when no lease comes) and\n"
    "its exit status.\n"
    "\n"
    "Network warnings: the player checks no network value. A value it takes but\n"
    "cannot bring a network up with (an address that is no dotted quad or is\n"
    "written with a leading zero, a gateway outside the subnet, a key of the\n"
    "wrong length...) is warned about beside the step that hands it on, and all\n"
    "warnings and notes are listed again at the end, as check words them.\n"
    "Without --record only the values the settings file sets are looked at.\n"
    "\n"
    "Without --record the player is taken to hold a record whose values are\n"
    "not known, shown as blank. --no-record shows a player that holds none: it\n"
    "starts on a blank record, and a settings file that changes anything makes\n"
    "a save that fails (the player never creates the record), so both files\n"
    "stay on the stick and the start ends with status 255.\n"
    "\n"
    "The driver's status table cannot be known offline: without --status the\n"
    "start is shown as the table asking for no restart.\n"
    "\n"
    "Secret values ([WiFi_Encryption] and the other password fields) show as\n"
    "(hidden) unless --reveal-secrets is given.\n"
    "\n"
    "Options:\n"
    "  -r, --record RECORD  the player's stored settings record\n"
    "  --no-record          the player holds no stored record\n"
    "  -s, --status STATUS  a copy of the driver's status file\n"
    "                       (/proc/driver/em8xxx/0/resources)\n"
    "  --reveal-secrets     show secret values\n"
    "  -h, --help           show this help and exit\n"
    "\n"
    "Exit status: 0 when shown and the network can work as set (notes\n"
    "allowed), 1 when shown with a network warning, 2 for a usage error or a\n"
    "file that cannot be read or is of the wrong kind (the message says which\n"
    "file is which).\n",
    1};

// What the user named, as the header shows it. A null pointer means the argument was not given;
// no_record is kept apart because a null record alone cannot tell "holds none" from "values not
// known".
struct ShownFiles {
    const char* file;
    const char* record;
    bool no_record;
    const char* status;
};

// Writes the part of the header sentence that says which record the result rests on, without a
// line end, since print_header continues the same line. The order of the tests does not matter:
// next_start_command has already refused --record together with --no-record.
void print_record_assumed(std::FILE* out, const ShownFiles& shown)
{
    if (shown.record != nullptr)
        std::fprintf(out, "record %s", shown.record);
    else if (shown.no_record)
        std::fputs("no stored record (--no-record)", out);
    else
        std::fputs("a stored record of unknown values, taken as blank (no --record; --no-record shows a player "
                   "without one)",
                   out);
}

void print_header(std::FILE* out, const ShownFiles& shown, Secrets secrets)
{
    std::fputs("next start with ", out);
    print_record_assumed(out, shown);
    // Completes the sentence begun above, for example "next start with record r.bin and settings
    // file s.txt".
    if (shown.file != nullptr)
        std::fprintf(out, " and settings file %s\n", shown.file);
    else
        std::fputs(" and no settings file\n", out);
    if (shown.status != nullptr)
        std::fprintf(out, "driver's status table: %s\n", shown.status);
    else
        std::fputs("driver's status table: cannot be known offline, taken as asking for no restart (--status "
                   "uses a copy)\n",
                   out);
    if (secrets == Secrets::masked)
        std::fputs("secrets hidden; --reveal-secrets shows them\n", out);
}

void print_steps(std::FILE* out, const NextStart& start, Secrets secrets)
{
    std::fputs("\nAt its next start the player will:\n", out);
    for (std::size_t i = 0; i < start.steps.count; ++i) {
        const StartStep& step = start.steps.steps[i];
        // Steps are numbered from 1 for the reader. The number takes four columns and two blanks
        // follow it, so sentences start at column seven up to step 9999.
        std::fprintf(out, "%4zu  ", i + 1);
        print_step_sentence(out, start, step, secrets);
        // The word is a view and need not end in a null byte, so its length goes along as the
        // precision, which printf takes as an int. The full stop printed with it closes the step's
        // sentence.
        const std::string_view word = step_word(step);
        std::fprintf(out, ".\n        %.*s: ", static_cast<int>(word.size()), word.data());
        print_step(out, start, step, secrets);
        std::fputc('\n', out);
        // Takes the index counted from 0, not the printed number. The eight blanks line the
        // warnings up with the detail line above them.
        print_step_warnings(out, start, i, "        ");
    }
    // Says that the list is cut, so that a reader does not take the last step shown for the end of
    // the start.
    if (start.steps.overflowed)
        std::fputs("      ... and more steps than the dry run holds\n", out);
}

void print_resolver_file(std::FILE* out, const NextStart& start)
{
    // A start that leaves the file alone is told apart from one that writes it, even with zero
    // bytes; only the latter reaches the length and the lines.
    if (!start.resolver_written) {
        std::fputs("\n/etc/resolv.conf: not written\n", out);
        return;
    }
    std::fprintf(out, "\n/etc/resolv.conf as the player will write it (%zu bytes, each line ending in a line feed):\n",
                 start.resolver_length);
    print_resolver_lines(out, start, "  ");
}

} // namespace

const CommandLine& next_start_command_line()
{
    return next_start_usage;
}

int next_start_command(const Arguments& arguments, Streams streams)
{
    const ShownFiles shown{arguments.operands[0], arguments.options[record_option],
                           arguments.options[no_record_option] != nullptr, arguments.options[status_option]};
    const Secrets secrets = arguments.options[reveal_option] != nullptr ? Secrets::revealed : Secrets::masked;
    // Both argument checks come before any file is opened, so a usage error is reported even when
    // a named file is missing too.
    if (shown.record != nullptr && shown.no_record) {
        report_usage_error(streams.err, next_start_usage.name, "give --record RECORD or --no-record, not both", "");
        return exit_usage;
    }
    // A status table alone is not enough to start from: one of FILE, --record and --no-record has
    // to be there.
    if (shown.file == nullptr && shown.record == nullptr && !shown.no_record) {
        report_usage_error(streams.err, next_start_usage.name,
                           "give a settings FILE, a --record RECORD (or --no-record) or both", "");
        return exit_usage;
    }
    // Either path may be null here, which check_named_files takes as a file left out.
    const NamedFile named[] = {{shown.file, FileSlot::settings_text}, {shown.record, FileSlot::record}};
    if (!check_named_files(next_start_usage.name, named, streams.err))
        return exit_usage;
    NextStartInput input;
    // The two flags give three cases: --record makes stored and known both true, --no-record makes
    // stored false and known true, and neither option makes stored true and known false. Known
    // therefore also covers knowing that there is no record.
    input.record_stored = !shown.no_record;
    input.record_known = shown.record != nullptr || shown.no_record;
    if (shown.record != nullptr && !load_named_record(shown.record, input.record, streams.err, &input.record_read))
        return exit_usage;
    // The status file is opened only to find out now, with a message, whether it can be used. The
    // descriptor is closed at once and the dry run gets the path instead.
    if (shown.status != nullptr) {
        const int status_fd = open_named_text(shown.status, streams.err);
        if (status_fd < 0)
            return exit_usage;
        close(status_fd);
        input.status = shown.status;
    }
    // Unlike the status file, the text is handed over as an open descriptor, which has to stay
    // open until the dry run returns.
    if (shown.file != nullptr && (input.text = open_named_text(shown.file, streams.err)) < 0)
        return exit_usage;
    NextStart start;
    const bool done = dry_run_next_start(input, start);
    // Closed before the result is looked at, so that the failing and the succeeding path both
    // release it. The test skips the case where no FILE was given.
    if (input.text >= 0)
        close(input.text);
    if (!done) {
        report_file_error(streams.err, "next-start", "the record and /etc/resolv.conf cannot be made in memory");
        return exit_usage;
    }
    print_header(streams.out, shown, secrets);
    print_steps(streams.out, start, secrets);
    print_resolver_file(streams.out, start);
    std::fputc('\n', streams.out);
    print_record_sentence(streams.out, start);
    print_saved_changes(streams.out, start, secrets);
    print_stick_sentence(streams.out, start);
    print_network_sentence(streams.out, start);
    print_time_sentence(streams.out, start);
    print_exit_sentence(streams.out, start);
    // The blank line sets the summary off from the sentences above and is left out when there is
    // nothing to list.
    if (start.warnings.count > 0)
        std::fputc('\n', streams.out);
    print_warnings_summary(streams.out, start);
    // The exit status goes by warnings(), not by count, which decides the blank line above: a
    // start with notes alone still ends with exit_clean, as the usage text promises.
    return start.warnings.warnings() > 0 ? exit_problems : exit_clean;
}
