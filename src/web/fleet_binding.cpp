// SPDX-License-Identifier: Apache-2.0
// The page's way into the fleet check: a roster checked over the settings
// the page holds, the per-row report in the very sentences of
// `player_settings fleet`, and each player's settings file. The roster is
// read with the same libcsv and checked by the same fleet code as there.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "settings_core/fleet_core.h"
#include "settings_core/fleet_report.h"
#include "web/json_output.h"

namespace {

struct CheckedRoster {
    FleetCheck check;
    std::vector<FleetRow> rows;
};

void check_roster(std::span<const std::uint8_t> roster, const std::uint8_t* record, CheckedRoster& checked)
{
    PlayerSettings start;
    std::memcpy(start.bytes.data(), record, start.bytes.size());
    checked.rows.resize(fleet_rows_room(roster));
    checked.check = check_fleet(roster, start, checked.rows);
    checked.rows.resize(checked.check.rows_filled);
}

void write_row(JsonOut& out, const FleetCheck& check, const FleetRow& row)
{
    json_member(out, "line", static_cast<long>(row.line), true);
    json_name(out, "name");
    json_sentence(out, [&](std::FILE* sentence) { write_row_name(sentence, row); });
    // The name as the folder on the stick takes it; a row whose name cannot
    // name a folder is refused, so a ready roster's folders are plain ASCII.
    json_member(out, "folder", std::string_view(row.device_name));
    json_name(out, "status");
    json_sentence(out, [&](std::FILE* sentence) { write_row_status(sentence, row); });
    json_name(out, "problems");
    std::fputc('[', out);
    for (std::size_t i = 0; i < kept_row_problems(row); ++i) {
        std::fputs(i == 0 ? "" : ",", out);
        json_sentence(out, [&](std::FILE* sentence) { write_row_problem(sentence, check, row.problems[i]); });
    }
    std::fputc(']', out);
    json_member(out, "more", static_cast<long>(row.problem_count - kept_row_problems(row)));
    json_name(out, "notes");
    std::fputc('[', out);
    for (std::size_t i = 0; i < kept_row_notes(row); ++i) {
        std::fputs(i == 0 ? "" : ",", out);
        json_sentence(out, [&](std::FILE* sentence) { write_row_note(sentence, check, row, i); });
    }
    std::fputc(']', out);
    json_member(out, "moreNotes", static_cast<long>(row.note_count - kept_row_notes(row)));
}

void write_fleet_report(JsonOut& out, const CheckedRoster& checked)
{
    const FleetCheck& check = checked.check;
    json_member(out, "players", static_cast<long>(check.row_count), true);
    json_member(out, "rowsWithProblems", static_cast<long>(check.rows_with_problems));
    json_member(out, "ready", fleet_is_ready(check));
    json_member(out, "headerRefused", check.header_refused);
    json_name(out, "reading");
    json_sentence(out, [&](std::FILE* sentence) { write_roster_reading(sentence, check); });
    json_name(out, "rosterProblems");
    std::fputc('[', out);
    for (std::size_t i = 0; i < kept_roster_problems(check); ++i) {
        std::fputs(i == 0 ? "" : ",", out);
        json_sentence(out, [&](std::FILE* sentence) { write_roster_problem(sentence, check, check.roster_problems[i]); });
    }
    std::fputs("],\"rows\":[", out);
    for (std::size_t i = 0; i < checked.check.rows_filled; ++i) {
        std::fputs(i == 0 ? "{" : ",{", out);
        write_row(out, check, checked.rows[i]);
        std::fputc('}', out);
    }
    std::fputc(']', out);
}

// The one player whose file is asked for, and its file.
struct WantedPlayer {
    std::size_t row = 0;
    bool found = false;
    PlayerSettings settings;
    PlayerFile file;
};

// Every player's file, each after its length in 4 bytes, little-endian.
struct AllPlayerFiles {
    std::vector<std::uint8_t> bytes;
    bool rendered = true;
};

bool take_player_file(void* context, std::size_t, const PlayerSettings& settings)
{
    auto& all = *static_cast<AllPlayerFiles*>(context);
    PlayerFile file;
    all.rendered = render_player_file(settings, file);
    if (!all.rendered)
        return false;
    for (int shift = 0; shift < 32; shift += 8)
        all.bytes.push_back(static_cast<std::uint8_t>(file.length >> shift));
    all.bytes.insert(all.bytes.end(), file.bytes, file.bytes + file.length);
    return true;
}

bool take_wanted_player(void* context, std::size_t row, const PlayerSettings& settings)
{
    auto& wanted = *static_cast<WantedPlayer*>(context);
    if (row != wanted.row)
        return true;
    wanted.settings = settings;
    wanted.found = true;
    return false;
}

} // namespace

extern "C" {

// The roster checked over `record` (the settings every player starts
// from): {players, rowsWithProblems, ready, headerRefused, reading,
// rosterProblems:[sentences], rows:[{line,name,status,problems:[sentences],
// more,notes:[sentences],moreNotes}]}.
EMSCRIPTEN_KEEPALIVE char* settings_fleet(const std::uint8_t* roster, std::size_t length, const std::uint8_t* record)
{
    MemoryText memory;
    if (!open_memory_text(memory))
        return nullptr;
    CheckedRoster checked;
    check_roster({roster, length}, record, checked);
    std::fputc('{', memory.out);
    write_fleet_report(memory.out, checked);
    std::fputc('}', memory.out);
    return close_memory_text(memory);
}

// The settings file of the player in row `row` (0-based), as fleet writes
// it; null unless every row of the roster is right, as fleet writes nothing
// then. `file_length` receives the file's size.
EMSCRIPTEN_KEEPALIVE std::uint8_t* settings_fleet_file(const std::uint8_t* roster, std::size_t length,
                                                      const std::uint8_t* record, int row, std::size_t* file_length)
{
    *file_length = 0;
    CheckedRoster checked;
    check_roster({roster, length}, record, checked);
    if (!fleet_is_ready(checked.check) || row < 0 || static_cast<std::size_t>(row) >= checked.rows.size())
        return nullptr;
    WantedPlayer wanted;
    wanted.row = static_cast<std::size_t>(row);
    visit_fleet_players({roster, length}, checked.check.start, take_wanted_player, &wanted);
    if (!wanted.found || !render_player_file(wanted.settings, wanted.file))
        return nullptr;
    const PlayerFile& file = wanted.file;
    auto* bytes = static_cast<std::uint8_t*>(std::malloc(file.length));
    if (bytes == nullptr)
        return nullptr;
    std::memcpy(bytes, file.bytes, file.length);
    *file_length = file.length;
    return bytes;
}

// Every player's settings file in roster order, as fleet writes them, each
// after its length in 4 bytes (little-endian), from one reading of the
// roster; null unless every row is right. `total_length` receives the size.
EMSCRIPTEN_KEEPALIVE std::uint8_t* settings_fleet_files(const std::uint8_t* roster, std::size_t length,
                                                       const std::uint8_t* record, std::size_t* total_length)
{
    *total_length = 0;
    CheckedRoster checked;
    check_roster({roster, length}, record, checked);
    if (!fleet_is_ready(checked.check))
        return nullptr;
    AllPlayerFiles all;
    visit_fleet_players({roster, length}, checked.check.start, take_player_file, &all);
    if (!all.rendered)
        return nullptr;
    auto* bytes = static_cast<std::uint8_t*>(std::malloc(all.bytes.size()));
    if (bytes == nullptr)
        return nullptr;
    std::memcpy(bytes, all.bytes.data(), all.bytes.size());
    *total_length = all.bytes.size();
    return bytes;
}

} // extern "C"
