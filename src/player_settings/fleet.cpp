// SPDX-License-Identifier: Apache-2.0
#include "player_settings/fleet.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string_view>
#include <vector>

#include "settings_core/export_text.h"
#include "settings_core/fleet_core.h"
#include "settings_core/fleet_report.h"
#include "player_settings/fleet_output.h"
#include "player_settings/named_files.h"
#include "settings/import_entries.h"
#include "settings/record_fields.h"

namespace {

// Builds one settings text per roster row from a common set of starting settings. The starting
// settings are read first, then the roster is read whole and checked row by row into a vector of
// FleetRow, and the findings are printed. Output begins only after the header and the rows have
// passed, so one bad row holds back the whole fleet. The roster bytes, the starting settings and
// the rows are all passed on to the writer and must stay as they were when checked.
constexpr CommandOption fleet_options[] = {{"from", 0, true}, {"output", 'o', true}};
constexpr std::string_view fleet_operands[] = {"ROSTER"};

// The parser treats both options as optional although the command cannot run without them;
// fleet_command makes that test itself. Their order here fixes the indexes it reads: 0 for --from
// and 1 for --output.
constexpr CommandLine fleet_usage{
    "fleet", fleet_options, fleet_operands,
    "Usage: player_settings fleet ROSTER --from RECORD_OR_FILE -o DIR\n"
    "\n"
    "Write one settings text file per player of ROSTER, a CSV table: its header\n"
    "names keys of the settings file (DeviceName, IPAddress, Group, SYNCType, ...;\n"
    "with or without brackets) and each further row is a player. Cells are\n"
    "separated by ',', ';' or tab, whichever the header holds most, as\n"
    "spreadsheets save CSV (a byte-order mark and CR LF line ends are taken).\n"
    "Each row is applied over the starting settings with the player's own rules,\n"
    "and goes to DIR/<DeviceName>/QuillonSetting.txt (mode 0600), the very file\n"
    "'player_settings export' writes for that player's record.\n"
    "\n"
    "RECORD_OR_FILE is a copy of a player's stored record (a file holding a zero\n"
    "byte) or a settings text file, which is applied to a blank record and must\n"
    "be one the player takes whole ('player_settings check' tells).\n"
    "\n"
    "Every row is checked before anything is written, and nothing is written when\n"
    "any is wrong: a column that names no key or names one twice, no DeviceName\n"
    "column, a row with another number of cells than the header, more than 10000\n"
    "players, a value that is no word of its field, no number from 0 to 255 for\n"
    "[Log_Del], too long, or with a blank in it; an empty DeviceName, one that\n"
    "cannot name a folder on a stick and on Windows (only printable ASCII; none of\n"
    "< > : \" / \\ | ? *; not CON, PRN, AUX, NUL, COM1-9, LPT1-9 with or without an\n"
    "extension; no final dot; not \".\" or \"..\"), two players of the same name\n"
    "(case ignored, as on a stick), a setting no file can carry (set it in a\n"
    "column or in the starting settings), and a network value the player would\n"
    "take but could not bring its network up with (the warnings of\n"
    "'player_settings check', such as an address that is no dotted quad or a\n"
    "gateway outside the subnet). An empty cell keeps the starting value; a row\n"
    "whose cells are all empty is left out. Passwords are never shown. Rows are\n"
    "checked only once the header is right. A 'note:' under a row names a value\n"
    "it sets that the player never uses in the mode chosen (an [IPAddress] while\n"
    "[DHCP] is On); it does not stop the row.\n"
    "\n"
    "ROSTER must be text, and RECORD_OR_FILE a record or a settings file: a\n"
    "file of another kind (a record as the roster, a roster as the start) is\n"
    "refused before anything is read of it, saying which file is which.\n"
    "\n"
    "All files are written and flushed into a hidden folder beside or inside DIR\n"
    "first, then moved into place: on any failure DIR is left as it was. In an\n"
    "existing DIR each player's file replaces the earlier one and everything\n"
    "else stays; the folders of players the roster does not name are listed.\n"
    "\n"
    "Options:\n"
    "  --from RECORD_OR_FILE  the settings every player starts from\n"
    "  -o, --output DIR       where the players' folders go (made when missing)\n"
    "  -h, --help             show this help and exit\n"
    "\n"
    "Exit status: 0 when every file was written, 1 when a row or the header is\n"
    "wrong (nothing written), 2 for a usage error, a file of the wrong kind, or a\n"
    "file that cannot be read or written.\n"};

// A roster or starting file larger than this is no roster or settings file.
constexpr std::size_t largest_input = 16u << 20;

// The whole of a regular file; false after reporting why not.
bool read_named_file(const char* path, std::vector<std::uint8_t>& bytes, std::FILE* err)
{
    const int fd = open_named_text(path, err);
    if (fd < 0)
        return false;
    // The vector is reused storage, so old contents must go before bytes are appended.
    bytes.clear();
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        // A signal that interrupts the read is no failure; the read is simply tried again.
        if (got < 0 && errno == EINTR)
            continue;
        // The negative case is tested first, so the cast sees no negative number. The size is
        // checked before the bytes are appended, which keeps the vector within the limit; a file
        // of exactly largest_input bytes is accepted.
        if (got < 0 || bytes.size() + static_cast<std::size_t>(got) > largest_input) {
            // Saved before close, which may overwrite errno. An oversized file sets no error of
            // its own, so EFBIG stands in.
            const int error_number = got < 0 ? errno : EFBIG;
            close(fd);
            report_errno(err, path, error_number);
            return false;
        }
        // Zero means end of file. A short read does not, so the loop goes on until it sees zero.
        if (got == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    close(fd);
    return true;
}

// The starting settings; the exit status when they cannot be used, else -1.
int read_start(const char* path, PlayerSettings& start, FleetStart& kind, Streams streams)
{
    std::vector<std::uint8_t> bytes;
    if (!read_named_file(path, bytes, streams.err))
        return exit_usage;
    // Fills `kind` even when the answer is false, and the messages below depend on it.
    const bool usable = read_fleet_start(bytes, start, kind);
    // A short record is a warning and does not stop the run: the check of `usable` below decides
    // that on its own.
    if (kind.kind == FleetStartKind::record && kind.record_bytes < SETTINGS_RECORD_SIZE)
        std::fprintf(streams.err, "player_settings: warning: %s holds %zu of the %u bytes of a record; the rest reads "
                                  "as zero\n",
                     path, kind.record_bytes, static_cast<unsigned>(SETTINGS_RECORD_SIZE));
    // The exit statuses are 0, 1 and 2, so -1 cannot be mistaken for one, and the caller tests for
    // >= 0.
    if (usable)
        return -1;
    // Unusable with no rejected entries means that the input as a whole could not be read, which
    // is status 2. Rejected entries mean a readable settings file with problems, which is status
    // 1.
    if (kind.entries_not_taken == 0) {
        report_file_error(streams.err, path, "cannot be read");
        return exit_usage;
    }
    std::fprintf(streams.err, "player_settings: %s: the player would not take %d of its entries as written; nothing "
                              "written ('player_settings check %s' tells which)\n",
                 path, kind.entries_not_taken, path);
    return exit_problems;
}

// The name quoted, so that no byte of it reaches the terminal as it is.
void print_row(std::FILE* out, const FleetCheck& check, const FleetRow& row)
{
    // Zero-filled so that, should fmemopen fail, the name prints as an empty string and the row's
    // findings still appear.
    char name[4 * device_name_room + 8] = {};
    if (std::FILE* quoted = fmemopen(name, sizeof name, "w")) {
        write_row_name(quoted, row);
        // The text sits in the stream's buffer until it is flushed, so the stream must be closed
        // before `name` is printed.
        std::fclose(quoted);
    }
    // Left-aligned widths keep the columns straight for short values; a longer line number or name
    // is printed in full and pushes the rest along.
    std::fprintf(out, "line %-4u %-19s ", static_cast<unsigned>(row.line), name);
    write_row_status(out, row);
    std::fputc('\n', out);
    // A row may have more problems than it stores, so the loop is bounded by the kept number, not
    // by problem_count, which would run past the stored ones.
    for (std::size_t i = 0; i < kept_row_problems(row); ++i) {
        std::fputs("    ", out);
        write_row_problem(out, check, row.problems[i]);
        std::fputc('\n', out);
    }
    // States the difference, so nothing is dropped silently: with 12 problems and 8 kept it says
    // "and 4 more".
    if (row.problem_count > kept_row_problems(row))
        std::fprintf(out, "    and %zu more\n", row.problem_count - kept_row_problems(row));
    // Notes follow the same pattern with their own counts. They are informative and do not hold
    // back the row.
    for (std::size_t i = 0; i < kept_row_notes(row); ++i) {
        std::fputs("    ", out);
        write_row_note(out, check, row, i);
        std::fputc('\n', out);
    }
    if (row.note_count > kept_row_notes(row))
        std::fprintf(out, "    and %zu more notes\n", row.note_count - kept_row_notes(row));
}

void print_report(std::FILE* out, const FleetCheck& check, std::span<const FleetRow> rows)
{
    // Problems of the roster as a whole come before the rows, as a bad header explains why the
    // rows have no verdict yet. Here too the bound is the number kept.
    for (std::size_t i = 0; i < kept_roster_problems(check); ++i) {
        write_roster_problem(out, check, check.roster_problems[i]);
        std::fputc('\n', out);
    }
    for (const FleetRow& row : rows)
        print_row(out, check, row);
}

} // namespace

const CommandLine& fleet_command_line()
{
    return fleet_usage;
}

int fleet_command(const Arguments& arguments, Streams streams)
{
    const char* roster_path = arguments.operands[0];
    const char* from = arguments.options[0];
    const char* dir = arguments.options[1];
    // With both options missing, --from is the one reported, and --output follows on the next try.
    if (from == nullptr || dir == nullptr) {
        report_usage_error(streams.err, "fleet", "missing", from == nullptr ? "--from" : "--output");
        return exit_usage;
    }
    const NamedFile named[] = {{roster_path, FileSlot::roster}, {from, FileSlot::start}};
    // Done before either file is read in full, so swapped arguments are caught by kind instead of
    // giving a page of row errors.
    if (!check_named_files(fleet_usage.name, named, streams.err))
        return exit_usage;
    PlayerSettings start;
    FleetStart kind;
    // The starting settings come first because the rows are checked on top of them. A status
    // returned here has already been explained to the user.
    if (const int status = read_start(from, start, kind, streams); status >= 0)
        return status;
    std::vector<std::uint8_t> roster;
    if (!read_named_file(roster_path, roster, streams.err))
        return exit_usage;
    // check_fleet writes into storage it is given, so the vector is sized from the roster
    // beforehand.
    std::vector<FleetRow> rows(fleet_rows_room(roster));
    const FleetCheck check = check_fleet(roster, start, rows);
    // Drops the slots that were not filled, so that the report and the writer do not meet empty
    // rows as if they were players.
    rows.resize(check.rows_filled);
    // The heading is put together by three calls, and the newline comes from the last one.
    std::fprintf(streams.out, "fleet %s (", roster_path);
    write_roster_reading(streams.out, check);
    std::fprintf(streams.out, ") from %s %s%s: %zu player%s\n",
                 kind.kind == FleetStartKind::record ? "record" : "settings file", from,
                 kind.kind == FleetStartKind::record ? "" : " (applied to a blank record)", check.row_count,
                 check.row_count == 1 ? "" : "s");
    print_report(streams.out, check, rows);
    // Tested before fleet_is_ready because a refused header leaves the rows unchecked. The general
    // message below would give a count of bad rows that means nothing yet.
    if (check.header_refused) {
        std::fprintf(streams.out, "nothing written: the roster's header has problems; its %zu row%s %s checked once "
                                  "it is right\n",
                     check.row_count, check.row_count == 1 ? "" : "s", check.row_count == 1 ? "is" : "are");
        return exit_problems;
    }
    // The last gate before output. The message also names the roster when it has problems of its
    // own, which can be the case with zero bad rows.
    if (!fleet_is_ready(check)) {
        std::fprintf(streams.out, "nothing written: %zu of %zu rows %s\n", check.rows_with_problems, check.row_count,
                     check.roster_problem_count > 0 ? "and the roster itself have problems" : "have problems");
        return exit_problems;
    }
    // The writer gets the same roster, start and rows that were just checked, and its result is
    // the command's exit status.
    return write_fleet_output(dir, roster, start, rows, streams);
}
