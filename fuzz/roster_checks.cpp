// SPDX-License-Identifier: Apache-2.0
#include "roster_checks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "json_check.h"
#include "memory_output.h"
#include "page_calls.h"
#include "settings_core/fleet_core.h"
#include "settings_core/fleet_report.h"
#include "settings/record_fields.h"
#include "settings/text_import.h"

namespace {

// Every sentence the command line prints and the page shows for the roster.
void write_report(const FleetCheck& check, std::span<const FleetRow> rows)
{
    // The text itself is not looked at: writing every sentence is what exercises the report code.
    std::FILE* out = discarded_output();
    for (std::size_t i = 0; i < kept_roster_problems(check); ++i)
        write_roster_problem(out, check, check.roster_problems[i]);
    for (const FleetRow& row : rows) {
        write_row_name(out, row);
        write_row_status(out, row);
        for (std::size_t i = 0; i < kept_row_problems(row); ++i) {
            const RowProblem& problem = row.problems[i];
            // `detail` is an index into the sentences only for a network problem, so it is held to
            // their number for that kind alone, before the sentence is written.
            FUZZ_CHECK(problem.kind != RowProblemKind::network || problem.detail < check.network_sentences.size(),
                       "a network problem points to its sentence");
            write_row_problem(out, check, problem);
        }
    }
}

void check_counts(const FleetCheck& check, std::span<const FleetRow> rows)
{
    FUZZ_CHECK(check.row_count <= fleet_most_rows &&
                   check.rows_filled == (check.header_refused ? 0 : check.row_count),
               "the room fleet_rows_room() gives holds every row, and no row is checked under a refused header");
    std::size_t with_problems = 0;
    std::uint32_t line = 0;
    // Only filled rows are counted, as the room behind them may hold rows of an earlier input.
    // Lines start at 1 and may repeat but not fall: 2, 3, 3, 5 passes, 3, 2 does not.
    for (const FleetRow& row : rows.first(check.rows_filled)) {
        with_problems += row.problem_count > 0 ? 1 : 0;
        FUZZ_CHECK(row.line >= 1 && row.line >= line, "rows come in roster order");
        line = row.line;
    }
    FUZZ_CHECK(with_problems == check.rows_with_problems, "the rows with problems are counted as they are");
}

// Each player of a ready roster, in order, with its file as the page lays
// the files out: its length in 4 bytes, little-endian, then its bytes.
struct PlayerVisit {
    const FleetCheck& check;
    std::span<const FleetRow> rows;
    // Both the row expected next and, once the visit is over, the number of players seen, which
    // check_players() compares with the number of rows.
    std::size_t next = 0;
    std::vector<std::uint8_t> files;
};

// A row sets only the fields its roster's columns name: with those taken
// back from the starting settings, a player's settings are the starting
// ones, byte for byte.
bool only_columns_set(const FleetCheck& check, const PlayerSettings& settings)
{
    // Works on a copy: each named field's whole room is overwritten with the starting bytes, so
    // whatever still differs was changed outside the roster's columns.
    PlayerSettings others = settings;
    for (std::size_t i = 0; i < check.column_count; ++i) {
        // The position is used only for a known column; an unknown one names no field to take
        // back.
        if (!check.columns[i].known)
            continue;
        const FieldLayout& field_layout = layout_of(import_entries[check.columns[i].position].field);
        std::copy_n(check.start.bytes.begin() + field_layout.offset, field_layout.room,
                    others.bytes.begin() + field_layout.offset);
    }
    return others.bytes == check.start.bytes;
}

bool take_player(void* context, std::size_t row, const PlayerSettings& settings)
{
    auto& visit = *static_cast<PlayerVisit*>(context);
    // The row is compared with the old count, which then moves on, so a skipped, repeated or
    // reordered player fails here. The bound is checked before the row is used as an index below.
    FUZZ_CHECK(row == visit.next++ && row < visit.rows.size(), "each player is visited once, in roster order");
    FUZZ_CHECK(read_text(settings, Field::DeviceName) == visit.rows[row].device_name,
               "a player's settings carry its row's name");
    FUZZ_CHECK(only_columns_set(visit.check, settings),
               "a player's settings differ from the starting ones only in the fields the roster names");
    static PlayerFile file;
    FUZZ_CHECK(render_player_file(settings, file), "every player of a ready roster has a file");
    // The file is read over the starting settings, not a blank record, so a field the file leaves
    // out or cannot carry shows up as a difference unless it still has its starting value.
    PlayerSettings read_back = visit.check.start;
    apply_settings_text(memory_file({file.bytes, file.length}), read_back, discarded_output());
    FUZZ_CHECK(read_back.bytes == settings.bytes,
               "a player's file, read by the player over the starting settings, gives exactly its settings");
    // Lowest byte first: a file of 300 bytes is preceded by 44, 1, 0, 0. The layout has to match
    // the page's byte for byte, as check_players() compares the two whole.
    for (int shift = 0; shift < 32; shift += 8)
        visit.files.push_back(static_cast<std::uint8_t>(file.length >> shift));
    visit.files.insert(visit.files.end(), file.bytes, file.bytes + file.length);
    return true;
}

void check_players(std::span<const std::uint8_t> roster, const FleetCheck& check, std::span<const FleetRow> rows)
{
    const PlayerSettings& start = check.start;
    PlayerVisit visit{check, rows, 0, {}};
    // Both halves are needed: the visit must report success, and it must have reached the last row
    // rather than stopped early. It also fills `visit.files` for the comparison below.
    FUZZ_CHECK(visit_fleet_players(roster, start, take_player, &visit) && visit.next == rows.size(),
               "a ready roster hands out every player");
    std::size_t length = 0;
    std::uint8_t* files = settings_fleet_files(roster.data(), roster.size(), start.bytes.data(), &length);
    // The order matters: the pointer and the length are checked first, so the comparison never
    // reads past the end of either buffer.
    FUZZ_CHECK(files != nullptr && length == visit.files.size() && std::memcmp(files, visit.files.data(), length) == 0,
               "the page hands out the very files the command line writes");
    // The page's calls hand their buffer over to the caller, who has to free it.
    std::free(files);
}

void check_page_report(std::span<const std::uint8_t> roster, const PlayerSettings& start)
{
    char* report = settings_fleet(roster.data(), roster.size(), start.bytes.data());
    FUZZ_CHECK(report != nullptr && is_json(report), "the page's roster report is JSON");
    std::free(report);
}

} // namespace

void check_roster(std::span<const std::uint8_t> roster, const PlayerSettings& start, RosterPart part)
{
    if (part == RosterPart::page) {
        check_page_report(roster, start);
        return;
    }
    // Room for the most rows a roster has, made once: check_fleet() fills
    // the rows it reads, and a room as large as a roster of line breaks
    // asks for would otherwise be cleared for every input.
    static const auto all_rows = std::make_unique<FleetRow[]>(fleet_most_rows);
    // The check gets only the room fleet_rows_room() asks for, not the whole array, so that the
    // promise about that room is what is tested.
    const std::span<FleetRow> rows(all_rows.get(), fleet_rows_room(roster));
    const FleetCheck check = check_fleet(roster, start, rows);
    // The array outlives the input, so rows past `rows_filled` can be left from an earlier roster
    // and must not reach the report or the player checks.
    const std::span<const FleetRow> filled = rows.first(check.rows_filled);
    check_counts(check, rows);
    write_report(check, filled);
    // Players are visited only for a ready roster; any other ends with its counts and report.
    if (fleet_is_ready(check))
        check_players(roster, check, filled);
}
