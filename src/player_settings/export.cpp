// SPDX-License-Identifier: Apache-2.0
#include "player_settings/export.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "settings_core/export_text.h"
#include "settings_core/field_display.h"
#include "player_settings/named_files.h"
#include "player_settings/private_file.h"
#include "settings_core/replay.h"
#include "settings_core/token_scan.h"
#include "settings/record_fields.h"

namespace {

// Writes a stored record out as a settings text, to standard output or to a private file that
// replaces the named one. The record is loaded and the values a text cannot carry are listed on
// the error stream before output starts, so a refusal leaves no partial file. When skipping is
// allowed the same list is printed as a notice and writing goes ahead. Since the text contains
// secrets, file output goes through PrivateFile, and the record itself is refused as a target.
constexpr CommandOption export_options[] = {{"output", 'o', true}, {"skip-unexportable", 0, false}};
constexpr std::string_view export_operands[] = {"RECORD"};

// export_command reads the options by their index in export_options: 0 is the output path and 1
// the skip flag. The two lists must change together.
constexpr CommandLine export_usage{
    "export", export_options, export_operands,
    "Usage: player_settings export RECORD [-o FILE] [--skip-unexportable]\n"
    "\n"
    "Write a complete settings text file of 59 entries, in the player's order,\n"
    "holding every value of the stored record RECORD: applied to that record it\n"
    "changes nothing. Positions 55 and 56, which the player reads and never uses,\n"
    "get the placeholder entry \"[Unused] - read-and-dropped\". Each remark lists\n"
    "the field's words or says what the field takes. The record is only read.\n"
    "\n"
    "The file holds the secret values (the WiFi key and the four passwords), since\n"
    "that is what makes it complete. They go only to the output: with -o FILE they\n"
    "are written to a new file of mode 0600 in FILE's folder, which then replaces\n"
    "FILE (whatever its mode was; a link at FILE is replaced, not followed), and\n"
    "nothing is printed; without -o, standard output is the file, secrets included.\n"
    "\n"
    "Some values cannot be carried by a settings text file: an empty text, a text\n"
    "with a blank, tab or line break in it, a text of more than 63 characters, a\n"
    "choice field holding a number that is no code of its list. They are listed\n"
    "on standard error (secret ones without their value) and nothing is written,\n"
    "unless --skip-unexportable is given. Then each is written as a left-out\n"
    "entry, its key behind a '#' (\"#[DeviceName] - left-out-by-export\"): no\n"
    "position expects such a key, so the player ignores that entry and keeps the\n"
    "field as it is, while every other entry stays in its position.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE     write the file to FILE ('-' for standard output)\n"
    "  --skip-unexportable   write left-out entries for the values listed above\n"
    "  -h, --help            show this help and exit\n"
    "\n"
    "Exit status: 0 when written, 1 when some values cannot be exported (nothing\n"
    "is written), 2 for a usage error, a file that cannot be read or written, or\n"
    "a RECORD that is no record (a settings file, say).\n"};

void print_reason(std::FILE* err, const PlayerSettings& settings, Field field, Unexportable problem)
{
    switch (problem) {
    case Unexportable::empty_text:
        std::fputs("a value cannot be empty", err);
        break;
    case Unexportable::split_text:
        std::fputs("the text holds a blank, tab or line break, which would split it into several tokens", err);
        break;
    case Unexportable::long_text:
        // Gives both the actual length and the limit, so the user can see how much to shorten.
        // Both are size_t, hence %zu.
        std::fprintf(err, "the text has %zu characters, more than the %zu one value can carry",
                     read_text(settings, field).size(), longest_value);
        break;
    case Unexportable::no_word:
        std::fputs("a settings text file carries only the words of the field's list", err);
        break;
    // Listed so that the switch covers the enumerators by name. list_unexportable filters this
    // value out before calling.
    case Unexportable::none:
        break;
    }
}

// Lists the values that cannot be exported; returns how many there are.
int list_unexportable(std::FILE* err, const PlayerSettings& settings, bool skip)
{
    // Counts positions, so the total matches the number of lines printed.
    int count = 0;
    for (std::size_t position = 0; position < import_entry_count; ++position) {
        const EntryRule& rule = import_entries[position];
        const Unexportable problem = unexportable_value(settings, rule);
        if (problem == Unexportable::none)
            continue;
        ++count;
        // The skip flag changes the wording and nothing else: the same values are found either
        // way. Positions are shown from 1, so index 0 appears as "position 1".
        std::fprintf(err, "player_settings: %s %.*s (position %zu) = ", skip ? "left out" : "cannot export",
                     static_cast<int>(rule.key.size()), rule.key.data(), position + 1);
        // Masked because this goes to the error stream, while secrets belong in the exported
        // output alone.
        print_field_content(err, settings, rule.field, Secrets::masked, false);
        std::fputs(": ", err);
        print_reason(err, settings, rule.field, problem);
        std::fputc('\n', err);
    }
    return count;
}

// Whether `output` names the record itself. A link at `output` does not
// count: it is replaced, and what it points to is left alone.
bool is_the_record(const char* output, const char* record)
{
    struct stat target {}, stored {};
    // lstat looks at a symbolic link itself, whose inode differs from the record's, so such a link
    // is not a match. A hard link shares the inode and does match. The device is compared too
    // because inode numbers are unique only within one file system. When the output does not exist
    // yet, lstat fails and the answer is false.
    return lstat(output, &target) == 0 && stat(record, &stored) == 0 && target.st_dev == stored.st_dev &&
           target.st_ino == stored.st_ino;
}

// Writes the 59 entries; false after reporting a write error.
bool write_settings_text(std::FILE* out, const PlayerSettings& settings, const char* name, std::FILE* err)
{
    write_settings_entries(out, settings);
    // Buffered text may not have reached the file yet, so a full disk can show up first in this
    // flush. ferror adds failures from earlier writes, which a later successful flush would not
    // reveal.
    if (std::fflush(out) == 0 && !std::ferror(out))
        return true;
    report_errno(err, name, errno);
    return false;
}

// Standard output, or FILE replaced by a new file of mode 0600, since it
// holds secrets.
bool write_output(const char* output, const char* record, const PlayerSettings& settings, Streams streams)
{
    // A missing option and "-" mean the same. A file really named "-" can be given as "./-".
    if (output == nullptr || std::string_view(output) == "-")
        return write_settings_text(streams.out, settings, "standard output", streams.err);
    // Tested before begin_private_file, so a refused target has nothing started for it.
    if (is_the_record(output, record)) {
        report_file_error(streams.err, output, "is the record itself; export would overwrite it");
        return false;
    }
    PrivateFile file;
    if (!begin_private_file(output, file, streams.err))
        return false;
    const bool written = write_settings_text(file.out, settings, output, streams.err);
    // Called after a failed write as well: it is told the outcome and its answer becomes the
    // result, so a file that was begun is always handed back to it.
    return finish_private_file(file, written, output, streams.err);
}

} // namespace

const CommandLine& export_command_line()
{
    return export_usage;
}

int export_command(const Arguments& arguments, Streams streams)
{
    const char* record = arguments.operands[0];
    const char* output = arguments.options[0];
    // A flag's slot holds an empty string when given and null when absent, so the pointer is
    // tested and not its text.
    const bool skip = arguments.options[1] != nullptr;
    const NamedFile named[] = {{record, FileSlot::record}};
    PlayerSettings settings;
    // The order matters: the kind of file is checked first, and the load is skipped when that
    // fails. Each step has reported its own error by the time this returns.
    if (!check_named_files(export_usage.name, named, streams.err) || !load_named_record(record, settings, streams.err))
        return exit_usage;
    // Runs with skipping on as well, so the user still learns which fields were left out.
    const int unexportable = list_unexportable(streams.err, settings, skip);
    // Without the skip flag a single such value stops the export before the output is opened. An
    // existing file at the output path therefore stays as it was.
    if (unexportable > 0 && !skip) {
        std::fprintf(streams.err,
                     "player_settings: %d value%s cannot be exported; nothing written (--skip-unexportable writes "
                     "the file without %s)\n",
                     unexportable, unexportable == 1 ? "" : "s", unexportable == 1 ? "it" : "them");
        return exit_problems;
    }
    // A failed write gives 2, which keeps it apart from the 1 used for values that cannot be
    // exported.
    return write_output(output, record, settings, streams) ? exit_clean : exit_usage;
}
