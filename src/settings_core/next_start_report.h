// SPDX-License-Identifier: Apache-2.0
// The dry run of a start in the technician's words: each step exactly as
// it is done (beneath its sentence, step_sentences.h) with the network
// warnings that concern it, the resolver file's bytes, the network, the
// time the start can take and every warning again. The command line prints
// them; the settings editor page shows the same lines.
#pragma once

#include <cstdio>
#include <string_view>

#include "settings/import_entries.h"
#include "settings_core/dry_run.h"
#include "settings_core/network_warnings.h"

// A step's text with bytes outside printable ASCII escaped (\t, \n, \\,
// \xHH), as the comparison with the player reads it back.
void print_escaped_step_text(std::FILE* out, std::string_view text);

// The step's word: "shell", "run", "wait", or what is done with a file.
std::string_view step_word(const StartStep& step);

// What the step does, without its word and without a line break: the shell
// line as written, a program with each argument in brackets (secret values
// masked unless revealed), "2 s", or the file's path.
void print_step(std::FILE* out, const NextStart& start, const StartStep& step, Secrets secrets);

// The resolver file's bytes, a line each, indented by `indent`; bytes
// outside printable ASCII escaped (\t, \\, \xHH).
void print_resolver_lines(std::FILE* out, const NextStart& start, const char* indent);

// One sentence each, with its line break: what becomes of the stored
// record, of the two files on the stick, the network (or the restart, or
// that nothing of the network runs), the time the start waits and its exit
// status.
void print_record_sentence(std::FILE* out, const NextStart& start);
void print_stick_sentence(std::FILE* out, const NextStart& start);
void print_network_sentence(std::FILE* out, const NextStart& start);
void print_time_sentence(std::FILE* out, const NextStart& start);
void print_exit_sentence(std::FILE* out, const NextStart& start);

// Whether the field's bytes (its whole room, for a text) differ.
bool field_bytes_differ(const PlayerSettings& before, const PlayerSettings& after, Field field);

// The fields a saved record changes, in the settings file's order: calls
// `each` with the entry's key and its field. Returns how many.
template <typename Each>
std::size_t for_each_saved_change(const NextStart& start, Each each)
{
    if (start.save != RecordSave::saved)
        return 0;
    std::size_t count = 0;
    for (const EntryRule& rule : import_entries) {
        if (rule.kind == EntryKind::skipped || !field_bytes_differ(start.stored, start.settings, rule.field))
            continue;
        each(rule.key, rule.field);
        ++count;
    }
    return count;
}

// Whether the settings file gave the field its value, or the record kept it.
ValueSource value_source(const NextStart& start, Field field);

// The warnings and notes that stand beside step `index`: those on a field
// the step hands on, each beside the first step that does. Calls `each`
// with the warning.
template <typename Each>
void for_each_step_warning(const NextStart& start, std::size_t index, Each each);

// "warning: " or "note: " and the sentence, a line each, indented.
void print_step_warnings(std::FILE* out, const NextStart& start, std::size_t index, const char* indent);

// Every warning and note of the start after a count, a line each; nothing
// when there are none.
void print_warnings_summary(std::FILE* out, const NextStart& start);

// One line a changed field, "  [KEY]  value", after the record sentence.
void print_saved_changes(std::FILE* out, const NextStart& start, Secrets secrets);

// The first step that hands the field's value on; the step count when none
// does (a port, or an address the addressing chosen never uses).
std::size_t first_step_using(const NextStart& start, Field field);

template <typename Each>
void for_each_step_warning(const NextStart& start, std::size_t index, Each each)
{
    for (std::size_t i = 0; i < start.warnings.count; ++i)
        if (first_step_using(start, start.warnings.items[i].field) == index)
            each(start.warnings.items[i]);
}
