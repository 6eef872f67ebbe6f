// SPDX-License-Identifier: Apache-2.0
// check's report on a replayed settings text file: each position's verdict
// and sentence, where the file went off its positions, and the summary.
// The command line prints it whole; the settings editor page shows the same
// sentences position by position.
#pragma once

#include <cstddef>
#include <cstdio>

#include "settings_core/network_warnings.h"
#include "settings_core/replay.h"

// The verdict's word in the report ("applied", "ignored", ...).
const char* verdict_label(Verdict verdict);
// The verdict's name for the page's script ("left_out", "key_mismatch", ...),
// which tells apart verdicts that share a word.
const char* verdict_name(Verdict verdict);

// What happens at one position (0-based), in one sentence without a line
// break; old values are shown when the replay ran on a named record.
void print_position_detail(std::FILE* out, const Replay& replay, std::size_t position, bool with_record);

// Whether this position starts a run of positions whose key is off; such a
// position gets describe_misalignment's explanation.
bool starts_misalignment(const Replay& replay, std::size_t position);

// The words of a password written with blanks whose key was read into this
// position's key slot; 0 or 1 when there is nothing to say.
std::size_t password_words_at(const Replay& replay, std::size_t position);
// The sentence about such a password, with its line break.
void print_password_words(std::FILE* out, std::size_t words);

// Where the network cannot come up with what the file leaves in the record.
// On a named record every field is known; on a blank one only the fields
// the file set, since the player's own values are unknown.
NetworkWarnings check_network_warnings(const Replay& replay, bool with_record);
// Whether the field at this position took the file's value or kept the
// record's.
ValueSource value_source_at(const Replay& replay, std::size_t position);

// Every position with its notes, explanations and network warnings, then the
// summary, the places the file went off, the notes on the whole file and the
// verdict.
void print_check_report(std::FILE* out, const Replay& replay, bool with_record);
void print_check_summary(std::FILE* out, const Replay& replay, bool with_record);

// Whether check finds nothing to report: every entry taken as written and
// no network warning.
bool check_is_clean(const Replay& replay, bool with_record);
