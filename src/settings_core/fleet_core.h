// SPDX-License-Identifier: Apache-2.0
// Settings files for a fleet of players from one roster: a CSV table whose
// header names keys of the settings text file (DeviceName, IPAddress, Group,
// ...; with or without brackets) and whose rows are players. Each row is
// applied over the starting settings with the player's own rules, every row
// is checked before anything is written, and each player's file is what
// `player_settings export` writes for that player's record.
//
// Everything here works on bytes in memory and returns plain results; the
// command line and the settings page only show them and store the files.
//
// Use: read_fleet_start() for the starting settings; check_fleet() with
// fleet_rows_room() rows (or an empty span to learn the number of rows,
// then with room for them); when
// fleet_is_ready(), each player's settings from visit_fleet_players() and
// its file from render_player_file(). Rows keep their report only, not the
// player's settings, so that a roster of fleet_most_rows stays small.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "settings/record_layout.h"

// Separators a roster's cells may have, as spreadsheets save CSV: ',' and,
// where a decimal comma is the custom, ';'; tab for "text" tables.
inline constexpr char roster_separators[] = {',', ';', '\t'};

// The separator of a roster: the one of roster_separators its header line
// (after a byte-order mark, up to its line break, quoted cells left out)
// holds most often, the first of them on a tie; ',' for a header of one cell.
constexpr char roster_separator(std::span<const std::uint8_t> roster)
{
    if (roster.size() >= 3 && roster[0] == 0xEF && roster[1] == 0xBB && roster[2] == 0xBF)
        roster = roster.subspan(3);
    std::size_t counts[std::size(roster_separators)] = {};
    bool quoted = false;
    for (const std::uint8_t byte : roster) {
        if (byte == '"')
            quoted = !quoted;
        if (!quoted && (byte == '\n' || byte == '\r'))
            break;
        for (std::size_t i = 0; i < std::size(roster_separators) && !quoted; ++i)
            counts[i] += byte == static_cast<std::uint8_t>(roster_separators[i]) ? 1 : 0;
    }
    std::size_t most = 0;
    for (std::size_t i = 1; i < std::size(roster_separators); ++i)
        most = counts[i] > counts[most] ? i : most;
    return roster_separators[most];
}

// A column per setting at most.
inline constexpr std::size_t fleet_most_columns = 57;
// Problems kept for one row or for the roster; more are only counted.
inline constexpr std::size_t fleet_most_problems = 8;
// A device name, as long as the player's DeviceName field holds.
inline constexpr std::size_t device_name_room = 18;
// Players in one roster at most: far more than a fleet is set up from one
// table, and few enough that the check stays well within a second.
inline constexpr std::size_t fleet_most_rows = 10000;

enum class FleetStartKind : std::uint8_t { record, settings_text };

struct FleetStart {
    FleetStartKind kind = FleetStartKind::record;
    std::size_t record_bytes = 0;  // a record: its bytes read (fewer than 3192 leave zeros)
    int entries_not_taken = 0;     // a settings text: entries the player would not take as written
};

// Bytes holding a zero byte are a stored record (its first 3192 bytes, as
// the player loads it); any other bytes are a settings text file, applied to
// a blank record as the player applies it. False when such a file has
// entries the player would not take as written, or cannot be read.
bool read_fleet_start(std::span<const std::uint8_t> bytes, PlayerSettings& settings, FleetStart& start);

enum class RosterProblemKind : std::uint8_t {
    not_csv,          // broken quoting; `line` says where
    no_header,        // the roster is empty
    unknown_key,      // a header cell names no key of the settings file; the separator is named
    repeated_key,     // two columns name the same key
    no_device_name,   // no DeviceName column: each player's folder is named by it
    too_many_columns, // more columns than there are settings
    no_rows,          // a header and no player
    too_many_rows,    // more than fleet_most_rows players; `line` is the first one too many
};

struct RosterProblem {
    RosterProblemKind kind;
    std::uint32_t line = 0;
    std::uint32_t column = 0; // 0-based
};

enum class RowProblemKind : std::uint8_t {
    cell_count,    // `detail` cells where the header has another number
    no_word,       // the value is no word of the field's list (case counts)
    not_a_number,  // a number field takes a number from 0 to 255
    blank,         // a value in a settings file cannot hold a blank, tab, line break or zero byte
    too_long,      // `detail` characters, more than the field or a value holds
    no_name,       // the DeviceName cell is empty
    unusable_name, // the name cannot name a folder; `detail` is its FolderNameFault
    same_name,     // the row on line `detail` has this name too, as a stick's folders compare names
    unexportable,  // the setting at position `detail` (1-based) has a value no file carries
    network,       // the sentence at `detail` in FleetCheck::network_sentences
};

struct RowProblem {
    RowProblemKind kind;
    std::uint8_t column = 0;  // 0-based; the DeviceName column for names
    std::uint32_t detail = 0;
    char value[64] = {};      // the cell, cut to fit; a password's too, never to be shown
};

// Notes kept for one row: values the row sets that the player never uses in
// the mode chosen, and such. A note does not stop the row.
inline constexpr std::size_t fleet_most_notes = 8;

struct FleetRow {
    std::uint32_t line = 0;         // the roster line the row ends on
    std::uint32_t problem_count = 0; // all of them, kept or not
    std::uint32_t note_count = 0;    // all of them, kept or not
    char device_name[device_name_room] = {}; // the DeviceName cell, cut to fit
    std::array<RowProblem, fleet_most_problems> problems{};
    // Each note's sentence, at its offset in FleetCheck::network_sentences.
    std::array<std::uint32_t, fleet_most_notes> notes{};
};

struct FleetColumn {
    std::size_t position = 0; // 0-based position in the settings file; valid when `known`
    bool known = false;
    char header[32] = {};     // the header cell, cut to fit
};

struct FleetCheck {
    // A value no settings file can carry comes from here: a cell is checked
    // before it is applied, so every value a row sets can be carried.
    PlayerSettings start;
    std::array<FleetColumn, fleet_most_columns> columns{};
    std::size_t column_count = 0;
    char separator = ',';                 // of roster_separators, as roster_separator() found it
    // A header with a problem names no columns to check rows by: the rows
    // are counted, and none is checked.
    bool header_refused = false;
    std::array<RosterProblem, fleet_most_problems> roster_problems{};
    std::size_t roster_problem_count = 0; // all of them, kept or not
    std::size_t row_count = 0;            // players in the roster
    std::size_t rows_filled = 0;          // as many as there was room for; none when the header is refused
    std::size_t rows_with_problems = 0;   // among the rows filled
    // The sentences of the network warnings and notes of the rows filled,
    // each ended by a zero byte, written while the row's settings were at
    // hand.
    std::string network_sentences;
};

// Reads the roster (UTF-8 or ASCII; a leading byte-order mark is dropped;
// cells separated by roster_separator(); rows with every cell empty are left
// out; an empty cell keeps the starting value) and checks each row over
// `start`, filling as many rows as `rows`
// has room for. Reading stops at the first player beyond fleet_most_rows.
FleetCheck check_fleet(std::span<const std::uint8_t> roster, const PlayerSettings& start, std::span<FleetRow> rows);

// Room for every row check_fleet() fills: each row ends with a line break,
// and no more than fleet_most_rows are filled. Cheaper than a first pass.
std::size_t fleet_rows_room(std::span<const std::uint8_t> roster);

// Whether files can be written: every row was filled and none has a problem.
bool fleet_is_ready(const FleetCheck& check);

// Called with each player's 0-based row and settings (the starting settings
// with the row applied), in roster order; returns false to stop.
using TakePlayer = bool (*)(void* context, std::size_t row, const PlayerSettings& settings);

// Reads the roster again and hands every player to `take`; for a roster
// that check_fleet() found ready. False when `take` stopped it.
bool visit_fleet_players(std::span<const std::uint8_t> roster, const PlayerSettings& start, TakePlayer take,
                         void* context);

// A player's settings file, byte for byte what export writes for its record.
struct PlayerFile {
    char bytes[16384];
    std::size_t length = 0;
};

bool render_player_file(const PlayerSettings& settings, PlayerFile& file);
