// SPDX-License-Identifier: Apache-2.0
// The page's way into the settings code: bytes in, results out. The page
// keeps the record and the text it works on; every rule (what the player
// does with a file, what a settings file can carry, how it is written) is
// the settings code's and the settings core's own, reached from here.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "settings_core/export_text.h"
#include "settings_core/file_kind.h"
#include "settings_core/field_labels.h"
#include "settings_core/network_warnings.h"
#include "settings/import_entries.h"
#include "settings/record_fields.h"
#include "settings/text_import.h"
#include "web/json_output.h"
#include "web/settings_core_calls.h"

namespace {

// The player reads at most 177 tokens of a settings file, and a record is
// 3192 bytes; a roster of this size has tens of thousands of players. The
// page refuses larger files before reading them, since the browser would
// hold each whole, twice.
constexpr std::size_t largest_opened_file = 4 * 1024 * 1024;

void write_entry_description(std::FILE* out, std::size_t position)
{
    const EntryRule& rule = import_entries[position];
    json_member(out, "position", static_cast<long>(position + 1), true);
    json_member(out, "key", rule.key);
    json_member(out, "kind", std::string_view(entry_kind_name(rule.kind)));
    if (rule.kind == EntryKind::skipped)
        return;
    json_member(out, "name", layout_of(rule.field).name);
    json_member(out, "label", label_of(rule.field));
    json_member(out, "inputMode", input_mode_of(rule.field));
    json_member(out, "secret", is_secret_key(rule.key));
    json_member(out, "most", static_cast<long>(longest_text_value(rule.field)));
    json_name(out, "hint");
    json_sentence(out, [&](std::FILE* hint) { print_field_hint(hint, rule); });
    json_name(out, "words");
    std::fputc('[', out);
    const char* before = "";
    for (const CodeWord& entry : layout_of(rule.field).codes) {
        std::fputs(before, out);
        json_string(out, entry.word);
        before = ",";
    }
    std::fputc(']', out);
}

// "groups":[{"title":...,"positions":[...]}], in the order the form shows
// the settings.
void write_form_groups(std::FILE* out)
{
    json_name(out, "groups");
    std::fputc('[', out);
    for (std::size_t group = 0; group < label_groups.size(); ++group) {
        std::fputs(group == 0 ? "{" : ",{", out);
        json_member(out, "title", label_groups[group], true);
        json_name(out, "positions");
        const char* before = "[";
        for (const FieldLabel& entry : field_labels)
            if (entry.group == group) {
                std::fprintf(out, "%s%zu", before, position_of_field(entry.field) + 1);
                before = ",";
            }
        std::fputs("]}", out);
    }
    std::fputc(']', out);
}

// The places a file is opened in, by the page's names for them.
void write_file_slots(std::FILE* out)
{
    json_name(out, "fileSlots");
    std::fputc('{', out);
    json_member(out, "record", static_cast<long>(FileSlot::record), true);
    json_member(out, "settingsText", static_cast<long>(FileSlot::settings_text));
    json_member(out, "recordOrText", static_cast<long>(FileSlot::record_or_text));
    json_member(out, "roster", static_cast<long>(FileSlot::roster));
    std::fputc('}', out);
}

const char* kind_name(FileKind kind)
{
    switch (kind) {
    case FileKind::empty:
        return "empty";
    case FileKind::record:
        return "record";
    case FileKind::record_too_long:
        return "recordTooLong";
    case FileKind::binary:
        return "binary";
    case FileKind::utf16_text:
        return "utf16Text";
    case FileKind::settings_text:
        return "settingsText";
    case FileKind::text:
        break;
    }
    return "text";
}

PlayerSettings record_from(const std::uint8_t* record)
{
    PlayerSettings settings;
    if (record != nullptr)
        std::memcpy(settings.bytes.data(), record, settings.bytes.size());
    return settings;
}

} // namespace

extern "C" {

// The record's size and the 59 positions of a settings file: key, field,
// kind, words and limits.
EMSCRIPTEN_KEEPALIVE char* settings_entries()
{
    MemoryText memory;
    if (!open_memory_text(memory))
        return nullptr;
    std::fputc('{', memory.out);
    json_member(memory.out, "recordSize", static_cast<long>(SETTINGS_RECORD_SIZE), true);
    json_member(memory.out, "largestFile", static_cast<long>(largest_opened_file));
    json_member(memory.out, "fileHead", static_cast<long>(file_head_bytes));
    write_file_slots(memory.out);
    json_name(memory.out, "entries");
    std::fputc('[', memory.out);
    for (std::size_t position = 0; position < import_entry_count; ++position) {
        std::fputs(position == 0 ? "{" : ",{", memory.out);
        write_entry_description(memory.out, position);
        std::fputc('}', memory.out);
    }
    std::fputc(']', memory.out);
    write_form_groups(memory.out);
    std::fputc('}', memory.out);
    return close_memory_text(memory);
}

// What a file is, from its first bytes (`head`, at most fileHead of them)
// and its whole `size`, and whether it fits the place `slot` it is opened
// in: {kind, fits, sentence}, the sentence saying why not, naming the file.
EMSCRIPTEN_KEEPALIVE char* settings_file_fit(const std::uint8_t* head, std::size_t length, double size,
                                             const char* name, std::size_t name_length, int slot)
{
    MemoryText memory;
    if (!open_memory_text(memory) || slot < 0 || slot >= static_cast<int>(file_slot_count))
        return nullptr;
    const FileRecognition file = recognise_file({head, length}, static_cast<std::uint64_t>(size));
    const auto place = static_cast<FileSlot>(slot);
    std::fputc('{', memory.out);
    json_member(memory.out, "kind", std::string_view(kind_name(file.kind)), true);
    json_member(memory.out, "fits", fits(file.kind, place));
    json_name(memory.out, "sentence");
    json_sentence(memory.out, [&](std::FILE* sentence) {
        if (!fits(file.kind, place))
            print_misfit(sentence, {name, name_length}, file, place);
    });
    std::fputc('}', memory.out);
    return close_memory_text(memory);
}

// What the player would do with a settings file on this record (a blank
// one when `record` is null), position by position, in check's words.
EMSCRIPTEN_KEEPALIVE char* settings_check(const std::uint8_t* text, std::size_t length, const std::uint8_t* record)
{
    MemoryText memory;
    if (!open_memory_text(memory))
        return nullptr;
    const PlayerSettings settings = record_from(record);
    write_check_report(memory.out, {text, length}, record != nullptr ? &settings : nullptr);
    return close_memory_text(memory);
}

// Each setting's value as the editor shows it, and what keeps a settings
// file from carrying it.
EMSCRIPTEN_KEEPALIVE char* settings_values(const std::uint8_t* record)
{
    MemoryText memory;
    if (!open_memory_text(memory))
        return nullptr;
    write_values(memory.out, record_from(record));
    return close_memory_text(memory);
}

// The network values of the record the player would take but could not
// bring its network up with, each with check's sentence.
EMSCRIPTEN_KEEPALIVE char* settings_warnings(const std::uint8_t* record)
{
    MemoryText memory;
    if (!open_memory_text(memory))
        return nullptr;
    write_network_warnings(memory.out, record_from(record));
    return close_memory_text(memory);
}

// Sets the entry at `position` (1-based) as the player would take it from
// a file; the record changes only when the value was taken.
EMSCRIPTEN_KEEPALIVE char* settings_set(std::uint8_t* record, int position, const char* value, std::size_t length)
{
    MemoryText memory;
    if (!open_memory_text(memory) || position < 1 || position > static_cast<int>(import_entry_count))
        return nullptr;
    PlayerSettings settings = record_from(record);
    write_set_result(memory.out, settings, static_cast<std::size_t>(position - 1), {value, length});
    std::memcpy(record, settings.bytes.data(), settings.bytes.size());
    return close_memory_text(memory);
}

// The complete settings file for the record, as export writes it, or with
// the passwords left out; null when the record holds a value no file can
// carry. `length` receives the file's size.
EMSCRIPTEN_KEEPALIVE std::uint8_t* settings_export(const std::uint8_t* record, int without_passwords,
                                                  std::size_t* length)
{
    return export_text(record_from(record), without_passwords != 0, *length);
}

// The settings file with the repair offered at `position` (1-based) made,
// for a file checked on `record` (a blank one when null); null when no
// repair is offered there. `length` receives the file's size.
EMSCRIPTEN_KEEPALIVE std::uint8_t* settings_repair(const std::uint8_t* text, std::size_t length,
                                                  const std::uint8_t* record, int position, std::size_t* repaired_length)
{
    *repaired_length = 0;
    if (position < 1 || position > static_cast<int>(import_entry_count))
        return nullptr;
    return repaired_text({text, length}, record_from(record), static_cast<std::size_t>(position - 1), *repaired_length);
}

// Whether the settings file written for `record` gives the player, on
// `base` (a blank record when null), every value the form holds.
EMSCRIPTEN_KEEPALIVE char* settings_save_check(const std::uint8_t* text, std::size_t length, const std::uint8_t* base,
                                               const std::uint8_t* record, int without_passwords)
{
    MemoryText memory;
    if (!open_memory_text(memory))
        return nullptr;
    write_save_check(memory.out, {text, length}, record_from(base), record_from(record), without_passwords != 0);
    return close_memory_text(memory);
}

// Applies a settings file to the record as the player does; 1 when the
// record changed.
EMSCRIPTEN_KEEPALIVE int settings_apply(const std::uint8_t* text, std::size_t length, std::uint8_t* record)
{
    PlayerSettings settings = record_from(record);
    const bool changed = apply_text(settings, {text, length});
    std::memcpy(record, settings.bytes.data(), settings.bytes.size());
    return changed ? 1 : 0;
}

} // extern "C"
