// SPDX-License-Identifier: Apache-2.0
#include "settings_core/fleet_core.h"

#include <csv.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "settings_core/bytes_in_memory.h"
#include "settings_core/export_text.h"
#include "settings_core/network_warnings.h"
#include "settings_core/folder_name.h"
#include "settings_core/replay.h"
#include "settings_core/token_scan.h"
#include "settings/import_entries.h"
#include "settings/record_fields.h"
#include "settings/text_import.h"

namespace {

// A cell keeps as much as one value token holds; its whole length tells
// whether it was longer.
struct Cell {
    char text[longest_value + 1] = {};
    std::size_t length = 0;
    std::string_view view() const { return {text, std::min(length, longest_value)}; }
};

// What the parser's callbacks work on while the roster is read. Each row
// is applied to `settings`, which only `take` sees; a row without room in
// `rows` is checked in `spare_row` when `take` needs its settings.
struct RosterReading {
    const PlayerSettings& start;
    std::span<FleetRow> rows;
    FleetCheck& check;
    TakePlayer take = nullptr;
    void* context = nullptr;
    std::array<Cell, fleet_most_columns> cells{};
    std::size_t cell_count = 0;
    std::uint32_t line = 1;
    bool header_read = false;
    bool stopped = false;      // by `take`, or at the first player too many
    bool take_stopped = false;
    PlayerSettings settings{};
    FleetRow spare_row{};
    std::array<bool, import_entry_count> start_unexportable{};
    // Each position's remark, made once for the roster rather than for each cell.
    std::array<ExportRemark, import_entry_count> remarks{};
    std::array<std::size_t, import_entry_count> remark_lengths{};
    std::string_view remark(std::size_t position) const { return {remarks[position].text, remark_lengths[position]}; }
};

RosterReading begin_reading(const PlayerSettings& start, std::span<FleetRow> rows, FleetCheck& check,
                            TakePlayer take = nullptr, void* context = nullptr)
{
    RosterReading reading{start, rows, check, take, context};
    for (std::size_t position = 0; position < import_entries.size(); ++position) {
        reading.start_unexportable[position] = unexportable_value(start, import_entries[position]) != Unexportable::none;
        reading.remarks[position] = export_remark(import_entries[position]);
        reading.remark_lengths[position] = reading.remarks[position].view().size();
    }
    return reading;
}

void add_roster_problem(FleetCheck& check, RosterProblemKind kind, std::uint32_t line, std::size_t column)
{
    if (check.roster_problem_count < check.roster_problems.size())
        check.roster_problems[check.roster_problem_count] = {kind, line, static_cast<std::uint32_t>(column)};
    ++check.roster_problem_count;
}

void add_row_problem(FleetRow& row, RowProblemKind kind, std::size_t column, std::size_t detail,
                     std::string_view value = {})
{
    if (row.problem_count < row.problems.size()) {
        RowProblem& problem = row.problems[row.problem_count];
        problem = {kind, static_cast<std::uint8_t>(column), static_cast<std::uint32_t>(detail)};
        std::snprintf(problem.value, sizeof problem.value, "%.*s", static_cast<int>(value.size()), value.data());
    }
    ++row.problem_count;
}

// The 0-based position whose key the header cell names, with or without
// its brackets; -1 for none.
constexpr long position_named(std::string_view header)
{
    if (header.size() >= 2 && header.front() == '[' && header.back() == ']')
        header = header.substr(1, header.size() - 2);
    for (std::size_t i = 0; i < import_entries.size(); ++i) {
        const std::string_view key = import_entries[i].key;
        if (import_entries[i].kind != EntryKind::skipped && key.substr(1, key.size() - 2) == header)
            return static_cast<long>(i);
    }
    return -1;
}

constexpr long device_name_at = position_named("DeviceName");
static_assert(device_name_at >= 0);

constexpr std::size_t device_name_position()
{
    return static_cast<std::size_t>(device_name_at);
}

void read_header(RosterReading& reading)
{
    FleetCheck& check = reading.check;
    const std::size_t problems_before = check.roster_problem_count;
    check.column_count = std::min(reading.cell_count, fleet_most_columns);
    if (reading.cell_count > fleet_most_columns)
        add_roster_problem(check, RosterProblemKind::too_many_columns, reading.line, fleet_most_columns);
    bool device_name = false;
    for (std::size_t i = 0; i < check.column_count; ++i) {
        FleetColumn& column = check.columns[i];
        const std::string_view header = reading.cells[i].view();
        std::snprintf(column.header, sizeof column.header, "%.*s", static_cast<int>(header.size()), header.data());
        const long position = reading.cells[i].length < sizeof column.header ? position_named(header) : -1;
        if (position < 0) {
            add_roster_problem(check, RosterProblemKind::unknown_key, reading.line, i);
            continue;
        }
        column.position = static_cast<std::size_t>(position);
        for (std::size_t j = 0; j < i; ++j)
            if (check.columns[j].known && check.columns[j].position == column.position) {
                add_roster_problem(check, RosterProblemKind::repeated_key, reading.line, i);
                break;
            }
        column.known = true;
        device_name = device_name || column.position == device_name_position();
    }
    if (!device_name)
        add_roster_problem(check, RosterProblemKind::no_device_name, reading.line, 0);
    check.header_refused = check.roster_problem_count > problems_before;
}

// A zero byte would end the value where the player copies it.
bool holds_separator(std::string_view value)
{
    return std::any_of(value.begin(), value.end(), [](char c) { return c == '\0' || is_token_separator(c); });
}

// Why the player would not take this value as written; false when it would.
bool find_value_problem(const EntryRule& rule, std::string_view remark, const Cell& cell, RowProblemKind& problem)
{
    if (holds_separator(cell.view()))
        problem = RowProblemKind::blank;
    else if (cell.view() == remark)
        problem = RowProblemKind::lost_value;
    else if (rule.kind == EntryKind::text && cell.length > longest_text_value(rule.field))
        problem = RowProblemKind::too_long;
    else if (rule.kind == EntryKind::choice && (cell.length > longest_value || code_for_word(rule.field, cell.view()) < 0))
        problem = RowProblemKind::no_word;
    else if (rule.kind == EntryKind::number && !is_number_0_to_255(cell.view()))
        problem = RowProblemKind::not_a_number;
    else
        return false;
    return true;
}

// The cell as the value of an entry with its own key, applied by the
// player's rules.
void apply_cell(FleetRow& row, PlayerSettings& settings, std::size_t column, const EntryRule& rule,
                std::string_view remark, const Cell& cell)
{
    RowProblemKind problem{};
    if (find_value_problem(rule, remark, cell, problem)) {
        add_row_problem(row, problem, column, cell.length, cell.view());
        return;
    }
    const EntryOutcome outcome = apply_value(rule, cell.view(), settings);
    if (outcome == EntryOutcome::too_long || outcome == EntryOutcome::unknown_word)
        add_row_problem(row, outcome == EntryOutcome::too_long ? RowProblemKind::too_long : RowProblemKind::no_word,
                        column, cell.length, cell.view());
}

void check_device_name(FleetRow& row, std::size_t column, const Cell& cell)
{
    // Cut to fit: a longer name is reported as too long for its field.
    const std::size_t kept = std::min(cell.view().size(), sizeof row.device_name - 1);
    std::memcpy(row.device_name, cell.text, kept);
    row.device_name[kept] = '\0';
    // A name with a blank is reported as a value that cannot hold one.
    const FolderNameFault fault = folder_name_fault(cell.view());
    if (cell.length == 0)
        add_row_problem(row, RowProblemKind::no_name, column, 0);
    else if (fault != FolderNameFault::none && !holds_separator(cell.view()))
        add_row_problem(row, RowProblemKind::unusable_name, column, static_cast<std::size_t>(fault), cell.view());
}

// Positions that may hold a value no file carries: those the start holds
// so, and those the row set (checked although a cell is checked before it
// is applied). Every other position keeps the start's value.
void find_unexportable(FleetRow& row, const PlayerSettings& settings, const RosterReading& reading,
                       const std::array<bool, import_entry_count>& set_by_row)
{
    for (std::size_t position = 0; position < import_entries.size(); ++position)
        if ((reading.start_unexportable[position] || set_by_row[position]) &&
            unexportable_value(settings, import_entries[position]) != Unexportable::none)
            add_row_problem(row, RowProblemKind::unexportable, 0, position + 1);
}

ssize_t append_to_sentences(void* sentences, const char* bytes, std::size_t size)
{
    static_cast<std::string*>(sentences)->append(bytes, size);
    return static_cast<ssize_t>(size);
}

// The sentence of one warning, ended by a zero byte; only the zero byte
// when no stream can be opened to write it. The stream writes into the
// sentences through a buffer of its own on the stack, in one piece for a
// sentence that fits: a roster has a sentence or more for each row.
void append_network_sentence(std::string& sentences, const PlayerSettings& settings, const NetworkWarning& warning)
{
    if (std::FILE* sentence = fopencookie(&sentences, "w", {nullptr, append_to_sentences, nullptr, nullptr})) {
        char buffer[256];
        std::setvbuf(sentence, buffer, _IOFBF, sizeof buffer);
        print_labelled_network_warning(sentence, settings, warning, ValueSource::taken);
        std::fclose(sentence);
    }
    sentences.push_back('\0');
}

// A value the player would take but its network could not work with stops
// the row like any other problem: the player would be out of reach. A note
// (a value the mode chosen never uses) only goes with the row, and only for
// a value the row itself sets: the starting settings' own are the same in
// every row. The row keeps no settings, so the sentence of each warning and
// note the row keeps is written now, while they are at hand, and the row
// points to it.
void find_network_warnings_of_row(FleetCheck& check, FleetRow& row, const PlayerSettings& settings,
                                  const std::array<bool, import_entry_count>& set_by_row)
{
    const NetworkWarnings warnings = find_network_warnings(settings, all_fields_known());
    for (std::size_t i = 0; i < warnings.count; ++i) {
        const NetworkWarning& warning = warnings.items[i];
        if (is_note(warning.finding)) {
            if (!set_by_row[position_of_field(warning.field)])
                continue;
            if (row.note_count < row.notes.size()) {
                row.notes[row.note_count] = static_cast<std::uint32_t>(check.network_sentences.size());
                append_network_sentence(check.network_sentences, settings, warning);
            }
            ++row.note_count;
            continue;
        }
        const bool kept = row.problem_count < row.problems.size();
        add_row_problem(row, RowProblemKind::network, 0, check.network_sentences.size());
        if (kept)
            append_network_sentence(check.network_sentences, settings, warning);
    }
}

void read_row(RosterReading& reading, FleetRow& row)
{
    const FleetCheck& check = reading.check;
    row = FleetRow{};
    row.line = reading.line;
    PlayerSettings& settings = reading.settings;
    settings = reading.start;
    if (reading.cell_count != check.column_count)
        add_row_problem(row, RowProblemKind::cell_count, 0, reading.cell_count);
    const Cell missing;
    std::array<bool, import_entry_count> set_by_row{};
    for (std::size_t i = 0; i < check.column_count; ++i) {
        if (!check.columns[i].known)
            continue;
        const std::size_t position = check.columns[i].position;
        const Cell& cell = i < reading.cell_count ? reading.cells[i] : missing;
        if (position == device_name_position())
            check_device_name(row, i, cell);
        // An empty cell keeps the starting value; a settings file cannot
        // carry an empty one anyway.
        if (cell.length > 0) {
            apply_cell(row, settings, i, import_entries[position], reading.remark(position), cell);
            set_by_row[position] = true;
        }
    }
    find_unexportable(row, settings, reading, set_by_row);
    find_network_warnings_of_row(reading.check, row, settings, set_by_row);
}

bool all_cells_empty(const RosterReading& reading)
{
    for (std::size_t i = 0; i < std::min(reading.cell_count, reading.cells.size()); ++i)
        if (reading.cells[i].length > 0)
            return false;
    return true;
}

void on_cell(void* text, std::size_t length, void* data)
{
    auto& reading = *static_cast<RosterReading*>(data);
    if (reading.cell_count < reading.cells.size()) {
        Cell& cell = reading.cells[reading.cell_count];
        cell.length = length;
        const std::size_t kept = std::min(length, longest_value);
        if (kept > 0)
            std::memcpy(cell.text, text, kept);
        cell.text[kept] = '\0';
    }
    ++reading.cell_count;
}

void take_row(RosterReading& reading)
{
    FleetCheck& check = reading.check;
    if (check.row_count == fleet_most_rows) {
        add_roster_problem(check, RosterProblemKind::too_many_rows, reading.line, 0);
        reading.stopped = true;
        return;
    }
    const std::size_t index = check.row_count++;
    if (check.header_refused)
        return;
    const bool kept = index < reading.rows.size();
    if (!kept && reading.take == nullptr)
        return;
    read_row(reading, kept ? reading.rows[index] : reading.spare_row);
    if (reading.take != nullptr && !reading.take(reading.context, index, reading.settings))
        reading.stopped = reading.take_stopped = true;
}

void end_row(RosterReading& reading)
{
    // A line ending in carriage returns alone can hold more rows after the
    // one that stopped the reading.
    if (reading.stopped)
        return;
    if (!reading.header_read) {
        read_header(reading);
        reading.header_read = true;
    } else if (!all_cells_empty(reading)) {
        take_row(reading);
    }
}

void on_row_end(int, void* data)
{
    auto& reading = *static_cast<RosterReading*>(data);
    end_row(reading);
    reading.cell_count = 0;
}

// Blanks around a cell are dropped, and tabs too where they do not
// separate cells.
int is_blank(unsigned char c)
{
    return c == ' ';
}

int is_blank_or_tab(unsigned char c)
{
    return c == ' ' || c == '\t';
}

// Feeds the roster line by line, so that each row knows its line.
bool parse_roster(std::span<const std::uint8_t> roster, RosterReading& reading)
{
    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0)
        return false;
    reading.check.separator = roster_separator(roster);
    csv_set_delim(&parser, static_cast<unsigned char>(reading.check.separator));
    csv_set_space_func(&parser, reading.check.separator == '\t' ? is_blank : is_blank_or_tab);
    bool parsed = true;
    while (parsed && !reading.stopped && !roster.empty()) {
        const auto* line_feed = static_cast<const std::uint8_t*>(std::memchr(roster.data(), '\n', roster.size()));
        const std::size_t length = line_feed == nullptr ? roster.size() : static_cast<std::size_t>(line_feed - roster.data()) + 1;
        parsed = csv_parse(&parser, roster.data(), length, on_cell, on_row_end, &reading) == length;
        roster = roster.subspan(length);
        if (parsed && line_feed != nullptr && !roster.empty())
            ++reading.line;
    }
    parsed = parsed && (reading.stopped || csv_fini(&parser, on_cell, on_row_end, &reading) == 0);
    csv_free(&parser);
    return parsed;
}

// Folders on a stick ignore case, so names that differ only in case would
// share one. The rows sorted by name (in roster order among equal names)
// put each group of one name side by side; each row of a group names the
// first other row of it.
void find_same_names(std::span<FleetRow> rows, std::size_t name_column)
{
    std::vector<std::uint32_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::uint32_t>(i);
    const auto name = [&](std::uint32_t i) { return std::string_view(rows[i].device_name); };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return compare_folder_names(name(a), name(b)) < 0; });
    for (std::size_t first = 0, end = 0; first < order.size(); first = end) {
        end = first + 1;
        while (end < order.size() && compare_folder_names(name(order[first]), name(order[end])) == 0)
            ++end;
        if (end - first < 2 || name(order[first]).empty())
            continue;
        for (std::size_t i = first; i < end; ++i) {
            FleetRow& row = rows[order[i]];
            const FleetRow& other = rows[order[i == first ? first + 1 : first]];
            add_row_problem(row, RowProblemKind::same_name, name_column, other.line, row.device_name);
        }
    }
}

std::size_t column_of(const FleetCheck& check, std::size_t position)
{
    for (std::size_t i = 0; i < check.column_count; ++i)
        if (check.columns[i].known && check.columns[i].position == position)
            return i;
    return 0;
}

std::span<const std::uint8_t> without_byte_order_mark(std::span<const std::uint8_t> roster)
{
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    if (roster.size() >= 3 && std::memcmp(roster.data(), byte_order_mark.data(), 3) == 0)
        return roster.subspan(3);
    return roster;
}

} // namespace

bool read_fleet_start(std::span<const std::uint8_t> bytes, PlayerSettings& settings, FleetStart& start)
{
    start = FleetStart{};
    settings = PlayerSettings{};
    // An empty file's bytes may be no memory at all, which memchr may not see.
    if (!bytes.empty() && std::memchr(bytes.data(), 0, bytes.size()) != nullptr) {
        start.kind = FleetStartKind::record;
        start.record_bytes = std::min(bytes.size(), settings.bytes.size());
        std::copy_n(bytes.begin(), start.record_bytes, settings.bytes.begin());
        return true;
    }
    start.kind = FleetStartKind::settings_text;
    Replay replay;
    if (!replay_settings_bytes(bytes, replay))
        return false;
    settings = replay.after;
    start.entries_not_taken = count_verdicts(replay).problems();
    return start.entries_not_taken == 0;
}

FleetCheck check_fleet(std::span<const std::uint8_t> roster, const PlayerSettings& start, std::span<FleetRow> rows)
{
    FleetCheck check;
    roster = without_byte_order_mark(roster);
    check.start = start;
    RosterReading reading = begin_reading(start, rows, check);
    if (!parse_roster(roster, reading))
        add_roster_problem(check, RosterProblemKind::not_csv, reading.line, 0);
    if (!reading.header_read) {
        add_roster_problem(check, RosterProblemKind::no_header, reading.line, 0);
        return check;
    }
    if (check.row_count == 0)
        add_roster_problem(check, RosterProblemKind::no_rows, reading.line, 0);
    check.rows_filled = check.header_refused ? 0 : std::min(rows.size(), check.row_count);
    const std::span<FleetRow> filled = rows.first(check.rows_filled);
    find_same_names(filled, column_of(check, device_name_position()));
    for (const FleetRow& row : filled)
        check.rows_with_problems += row.problem_count > 0 ? 1 : 0;
    return check;
}

bool visit_fleet_players(std::span<const std::uint8_t> roster, const PlayerSettings& start, TakePlayer take,
                         void* context)
{
    FleetCheck check;
    RosterReading reading = begin_reading(start, {}, check, take, context);
    parse_roster(without_byte_order_mark(roster), reading);
    return !reading.take_stopped;
}

std::size_t fleet_rows_room(std::span<const std::uint8_t> roster)
{
    // A carriage return alone ends a row too; CR LF counts twice, which is
    // room to spare.
    const auto line_ends = std::count_if(roster.begin(), roster.end(), [](std::uint8_t c) { return c == '\n' || c == '\r'; });
    return std::min(static_cast<std::size_t>(line_ends) + 1, fleet_most_rows);
}

bool fleet_is_ready(const FleetCheck& check)
{
    return check.roster_problem_count == 0 && check.rows_with_problems == 0 && check.row_count > 0 &&
           check.rows_filled == check.row_count;
}

bool render_player_file(const PlayerSettings& settings, PlayerFile& file)
{
    file.length = 0;
    std::FILE* out = fmemopen(file.bytes, sizeof file.bytes, "w");
    if (out == nullptr)
        return false;
    write_settings_entries(out, settings);
    const bool written = std::fflush(out) == 0 && !std::ferror(out);
    const long length = std::ftell(out);
    std::fclose(out);
    if (!written || length <= 0 || static_cast<std::size_t>(length) >= sizeof file.bytes)
        return false;
    file.length = static_cast<std::size_t>(length);
    return true;
}
