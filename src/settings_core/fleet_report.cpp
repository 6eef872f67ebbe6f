// SPDX-License-Identifier: Apache-2.0
#include "settings_core/fleet_report.h"

#include <algorithm>
#include <string_view>

#include "settings_core/export_text.h"
#include "settings_core/field_display.h"
#include "settings_core/network_warnings.h"
#include "settings_core/folder_name.h"
#include "settings/import_entries.h"
#include "settings/record_fields.h"

namespace {

// A password's cell is never shown, only said to be one.
void print_cell(std::FILE* out, Field field, const RowProblem& problem)
{
    // Both branches print a noun phrase, so the caller's sentence goes on the same way after
    // either, as in "the password has 40 characters; ...". A new problem kind that can concern a
    // password has to print its cell through here.
    if (is_secret_field(field))
        std::fputs("the password", out);
    else
        print_quoted(out, problem.value);
}

// Each string is a clause that print_cell_problem puts after "cannot name a folder: ", so it ends
// without a full stop.
const char* why_no_folder(FolderNameFault fault)
{
    switch (fault) {
    case FolderNameFault::dot_name:
        return "it names the folder itself or the one above";
    case FolderNameFault::not_portable:
        return "a name is kept to printable ASCII (no control byte, no letter beyond ASCII), so that every "
               "stick and computer compares names alike";
    case FolderNameFault::reserved_character:
        return "a stick and Windows refuse < > : \" / \\ | ? * in a name";
    case FolderNameFault::reserved_name:
        return "Windows keeps CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9, with any extension, for devices";
    case FolderNameFault::trailing_dot:
        return "Windows drops a final dot, so it would be the folder of the name without it";
    case FolderNameFault::none:
        break;
    }
    // Reached for none and for a number that is no enumerator, since the caller casts
    // problem.detail to the enum. An empty string still gives its %s something valid to print.
    return "";
}

// Words the kinds that concern a single cell, after write_row_problem has printed the key and the
// column. What problem.detail means depends on the kind: a length for too_long, a FolderNameFault
// for unusable_name, a roster line for same_name.
void print_cell_problem(std::FILE* out, Field field, const RowProblem& problem)
{
    switch (problem.kind) {
    case RowProblemKind::no_word:
        print_quoted(out, problem.value);
        print_no_word_of_field(out, field, problem.value);
        break;
    case RowProblemKind::not_a_number:
        print_cell(out, field, problem);
        std::fputs(" is no number from 0 to 255", out);
        break;
    case RowProblemKind::lost_value:
        print_cell(out, field, problem);
        std::fputs(" is lost: it is the remark a settings file writes after this key, not a value (copied from a "
                   "remark column, or the value's cell was emptied and the row moved up); enter the value",
                   out);
        break;
    case RowProblemKind::blank:
        print_cell(out, field, problem);
        std::fputs(" holds a blank, tab, line break or zero byte, which a value in a settings file cannot hold", out);
        break;
    case RowProblemKind::too_long:
        print_cell(out, field, problem);
        std::fprintf(out, " has %u characters; this field takes at most %zu", static_cast<unsigned>(problem.detail),
                     longest_text_value(field));
        break;
    case RowProblemKind::no_name:
        std::fputs("empty: every player needs a name, which names its folder", out);
        break;
    case RowProblemKind::unusable_name:
        print_cell(out, field, problem);
        std::fprintf(out, " cannot name a folder: %s", why_no_folder(static_cast<FolderNameFault>(problem.detail)));
        break;
    case RowProblemKind::same_name:
        print_cell(out, field, problem);
        std::fprintf(out, " is also the name on line %u (names that differ only in case are one folder on a stick)",
                     static_cast<unsigned>(problem.detail));
        break;
    // write_row_problem words these three itself and returns before it calls this method, so they
    // print nothing here.
    case RowProblemKind::cell_count:
    case RowProblemKind::unexportable:
    case RowProblemKind::network:
        break;
    }
}

} // namespace

void write_roster_problem(std::FILE* out, const FleetCheck& check, const RosterProblem& problem)
{
    std::fprintf(out, "roster line %u: ", static_cast<unsigned>(problem.line));
    // The index is compared with column_count before columns is read, so a problem that points at
    // no column of the header gets an empty text instead of a read past the columns in use.
    const char* header = problem.column < check.column_count ? check.columns[problem.column].header : "";
    switch (problem.kind) {
    case RosterProblemKind::not_csv:
        std::fputs("the quoting is broken here: this is no CSV table", out);
        break;
    case RosterProblemKind::no_header:
        std::fputs("the roster is empty: it needs a header naming keys, then a row per player", out);
        break;
    case RosterProblemKind::unknown_key:
        // Columns count from 0 in the check and from 1 in the text, so column 0 is printed as
        // "column 1".
        std::fprintf(out, "column %u: ", static_cast<unsigned>(problem.column + 1));
        print_quoted(out, header);
        std::fputs(" names no key of the settings file (keys are case-sensitive; the header was ", out);
        // The reading is set into the middle of a sentence here, "the header was read as
        // ';'-separated, as cells are ...", so write_roster_reading has to stay a bare phrase
        // without a capital or full stop.
        write_roster_reading(out, check);
        std::fputs(", as cells are separated by ',', ';' or tab, whichever the header holds most)", out);
        break;
    case RosterProblemKind::repeated_key:
        std::fprintf(out, "column %u: ", static_cast<unsigned>(problem.column + 1));
        print_quoted(out, header);
        std::fputs(" names a key that an earlier column names too", out);
        break;
    case RosterProblemKind::no_device_name:
        std::fputs("no DeviceName column: each player's file goes to a folder named by it", out);
        break;
    case RosterProblemKind::too_many_columns:
        std::fprintf(out, "more than %zu columns, one per setting", fleet_most_columns);
        break;
    case RosterProblemKind::no_rows:
        std::fputs("a header and no player", out);
        break;
    case RosterProblemKind::too_many_rows:
        std::fprintf(out, "more than %zu players, the most one roster takes: split the roster", fleet_most_rows);
        break;
    }
}

void write_row_problem(std::FILE* out, const FleetCheck& check, const RowProblem& problem)
{
    // This kind and the next two belong to no single column, so they are worded and left before
    // problem.column is used as an index below. Here detail is the number of cells the row has.
    if (problem.kind == RowProblemKind::cell_count) {
        std::fprintf(out, "the row has %u cells; the header has %zu", static_cast<unsigned>(problem.detail),
                     check.column_count);
        return;
    }
    if (problem.kind == RowProblemKind::unexportable) {
        // For this kind detail is a position counted from 1, hence the - 1: a detail of 1 means
        // import_entries[0]. The value printed comes from the starting settings in check.start,
        // with secrets masked, and not from the row.
        const Field field = import_entries[problem.detail - 1].field;
        print_key(out, layout_of(field).key);
        std::fputs(" = ", out);
        print_field_content(out, check.start, field, Secrets::masked, false);
        std::fputs(": no settings file can carry this value; set it in a column or in the starting settings", out);
        return;
    }
    if (problem.kind == RowProblemKind::network) {
        // Here detail is a byte offset into network_sentences. Printing starts there and stops at
        // the next zero byte, so each sentence in that string has to end in one. An offset at or
        // past the end prints nothing.
        if (problem.detail < check.network_sentences.size())
            std::fputs(check.network_sentences.c_str() + problem.detail, out);
        return;
    }
    // Two steps lead to the field: the roster column gives a position in import_entries, and that
    // entry gives the field. problem.column has to be one of the header's columns here.
    const Field field = import_entries[check.columns[problem.column].position].field;
    print_key(out, layout_of(field).key);
    std::fprintf(out, " (column %u): ", static_cast<unsigned>(problem.column + 1));
    print_cell_problem(out, field, problem);
}

void write_row_name(std::FILE* out, const FleetRow& row)
{
    print_quoted(out, row.device_name);
}

void write_row_status(std::FILE* out, const FleetRow& row)
{
    // The count is of all problems found, so it can be higher than the number kept_row_problems
    // lets a caller list.
    if (row.problem_count == 0)
        std::fputs("ok", out);
    else
        std::fprintf(out, "%u problem%s", static_cast<unsigned>(row.problem_count), row.problem_count == 1 ? "" : "s");
}

void write_row_note(std::FILE* out, const FleetCheck& check, const FleetRow& row, std::size_t index)
{
    // A note is an offset into network_sentences, like the detail of a network problem. An index
    // past the notes kept prints nothing, so the bound has to be tested before notes is read.
    if (index < kept_row_notes(row) && row.notes[index] < check.network_sentences.size())
        std::fputs(check.network_sentences.c_str() + row.notes[index], out);
}

void write_roster_reading(std::FILE* out, const FleetCheck& check)
{
    // A tab is spelt out because %c would put the raw, invisible character between the quotes.
    if (check.separator == '\t')
        std::fputs("read as tab-separated", out);
    else
        std::fprintf(out, "read as '%c'-separated", check.separator);
}

std::size_t kept_row_notes(const FleetRow& row)
{
    // note_count goes on counting when the array is full, so the smaller of the two is the number
    // of entries that may be read. With room for 4 and 6 found, it would be 4.
    return std::min(static_cast<std::size_t>(row.note_count), row.notes.size());
}

std::size_t kept_row_problems(const FleetRow& row)
{
    // Loops over row.problems have to stop here and not at problem_count, which can exceed the
    // array.
    return std::min(static_cast<std::size_t>(row.problem_count), row.problems.size());
}

std::size_t kept_roster_problems(const FleetCheck& check)
{
    // The same limit holds for the roster's own problems: the count found, cut to the room there
    // is.
    return std::min(check.roster_problem_count, check.roster_problems.size());
}
