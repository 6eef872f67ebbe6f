// SPDX-License-Identifier: Apache-2.0
// The page's saves: the settings file as export writes it, and the check
// that the player, reading it on the record it goes to, gets every value
// the form shows.
#include <algorithm>
#include <cstdlib>

#include "settings_core/bytes_in_memory.h"
#include "settings_core/export_text.h"
#include "settings_core/field_display.h"
#include "settings_core/replay.h"
#include "settings/import_entries.h"
#include "settings/record_fields.h"
#include "web/json_output.h"
#include "web/settings_core_calls.h"

namespace {

// The player reads a text up to its terminator and ignores the bytes after
// it, which an edit that shortens a value leaves behind; two records hold
// the same setting when the player reads the same value from both.
bool same_value(const PlayerSettings& a, const PlayerSettings& b, Field field)
{
    if (layout_of(field).type == FieldType::text)
        return read_text(a, field) == read_text(b, field);
    return read_code(a, field) == read_code(b, field);
}

bool taken_whole(const EntryRule& rule, Verdict verdict, bool without_passwords)
{
    if (verdict == Verdict::left_out)
        return without_passwords && rule.kind == EntryKind::text && is_secret_key(rule.key);
    return !is_problem(verdict);
}

void write_save_problem(JsonOut& out, std::size_t position, const char* what)
{
    std::fputc('{', out);
    json_member(out, "position", static_cast<long>(position + 1), true);
    json_name(out, "problem");
    json_sentence(out, [&](std::FILE* sentence) {
        std::fputs("Not saved: ", sentence);
        print_key(sentence, import_entries[position].key);
        std::fprintf(sentence, " (position %zu) %s. Check that value and save again.", position + 1, what);
    });
    std::fputc('}', out);
}

} // namespace

void write_save_check(JsonOut& out, std::span<const std::uint8_t> text, const PlayerSettings& base,
                      const PlayerSettings& settings, bool without_passwords)
{
    Replay replay;
    replay.before = base;
    if (!replay_settings_bytes(text, replay)) {
        write_save_problem(out, 0, "could not be read back");
        return;
    }
    for (std::size_t position = 0; position < import_entry_count; ++position) {
        const EntryRule& rule = import_entries[position];
        if (rule.kind == EntryKind::skipped)
            continue;
        if (!taken_whole(rule, replay.positions[position].verdict, without_passwords)) {
            write_save_problem(out, position, "would not be taken by the player from the file written");
            return;
        }
        const bool kept_by_player = without_passwords && is_secret_key(rule.key);
        if (!kept_by_player && !same_value(replay.after, settings, rule.field)) {
            write_save_problem(out, position, "would not read on the player as the form shows it");
            return;
        }
    }
    std::fputs("{\"position\":0,\"problem\":\"\"}", out);
}

std::uint8_t* export_text(const PlayerSettings& settings, bool without_passwords, std::size_t& length)
{
    length = 0;
    PlayerSettings exported = settings;
    // An empty text is what export leaves out, so the passwords emptied here
    // become entries the player ignores, keeping its own.
    for (const EntryRule& rule : import_entries) {
        if (without_passwords && rule.kind == EntryKind::text && is_secret_key(rule.key))
            write_text(exported, rule.field, "");
        else if (unexportable_value(exported, rule) != Unexportable::none)
            return nullptr;
    }
    MemoryText file;
    if (!open_memory_text(file))
        return nullptr;
    write_settings_entries(file.out, exported);
    close_memory_text(file);
    length = file.length;
    return reinterpret_cast<std::uint8_t*>(file.text);
}

// The record as the player would leave it, but a value on another entry's
// line (the values shifted by a line) leaves its field as the record held
// it: it is no value of that field, and may be a password.
bool apply_text(PlayerSettings& settings, std::span<const std::uint8_t> text)
{
    Replay replay;
    replay.before = settings;
    if (!replay_settings_bytes(text, replay))
        return apply_settings_bytes(text, settings);
    for (std::size_t position = 0; position < import_entry_count; ++position) {
        if (replay.positions[position].verdict != Verdict::misplaced)
            continue;
        const FieldLayout& field = layout_of(import_entries[position].field);
        std::copy_n(settings.bytes.begin() + field.offset, field.room, replay.after.bytes.begin() + field.offset);
    }
    const bool changed = replay.after.bytes != settings.bytes;
    settings = replay.after;
    return changed;
}

