// SPDX-License-Identifier: Apache-2.0
// The import of a settings text file replayed on a copy of a record with the
// player's own reading and applying, and the verdict on each position.
// Nothing is written anywhere.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "settings_core/shifted_values.h"
#include "settings_core/token_scan.h"
#include "settings/record_layout.h"
#include "settings/text_import.h"

enum class Verdict : std::uint8_t {
    dropped,      // positions 55 and 56, read and thrown away
    applied,      // the field takes the file's value
    unchanged,    // the field already holds it
    left_out,     // an entry that export left out on purpose ("#" before its key)
    key_mismatch, // the key is not the one expected at this position
    unknown_word, // the value is no word of the field's list
    too_long,     // the value does not fit the field
    leftover,     // taken, but the file ended after the key: the value is the previous entry's
    misread,      // a number field's value is no number from 0 to 255: the player stores another
    value_lost,   // the word after the key is the remark export writes for it: the value was lost
    misplaced,    // taken, but the values are shifted by a line: this line holds another entry's
};

struct ReplayedPosition {
    EntrySlots slots; // as this position left them
    Verdict verdict = Verdict::dropped;
};

struct Replay {
    PlayerSettings before;
    PlayerSettings after;
    std::array<ReplayedPosition, import_entry_count> positions;
    TokenScan scan;
    ValueShift shift; // the values column shifted by a line, if it is
    bool changed = false; // an entry gave its field a new value, as the player's import tells it
};

struct VerdictCounts {
    int applied = 0;
    int unchanged = 0;
    int ignored = 0; // key_mismatch, left_out, unknown_word
    int refused = 0; // too_long
    int leftover = 0;
    int misread = 0;
    int lost = 0; // value_lost
    int misplaced = 0;
    int problems() const { return ignored + refused + leftover + misread + lost + misplaced; }
};

// The key export writes for an entry it leaves out: it matches no position.
inline constexpr char left_out_mark = '#';

// Reads the file from its start twice: once to scan its tokens, once as the
// player reads it. `replay.before` must hold the record.
void replay_settings_text(int fd, Replay& replay);

VerdictCounts count_verdicts(const Replay& replay);
// Whether a number field's value is taken as written: digits, with an
// optional plus sign, of a value from 0 to 255.
bool is_number_0_to_255(std::string_view value);
bool is_problem(Verdict verdict);

// One value applied to its field as the entry of its own position would be,
// key and all, by the player's rule; a value longer than the player's value
// slot is cut as the player would cut it.
EntryOutcome apply_value(const EntryRule& rule, std::string_view value, PlayerSettings& settings);
