// SPDX-License-Identifier: Apache-2.0
// The page's way to the dry run of the player's next start: the record the
// form holds and, when one is open, a settings file, in; the start as
// JSON, in the same lines player_settings next-start prints, out.
#include <emscripten/emscripten.h>

#include <unistd.h>

#include <cstring>

#include "settings_core/bytes_in_memory.h"
#include "settings_core/dry_run.h"
#include "settings_core/network_warnings.h"
#include "settings_core/next_start_report.h"
#include "settings_core/step_sentences.h"
#include "web/json_output.h"

namespace {

const char* end_name(StartUpEnd end)
{
    switch (end) {
    case StartUpEnd::restarting:
        return "restarting";
    case StartUpEnd::network_disabled:
        return "network_disabled";
    case StartUpEnd::network_set_up:
        return "network_set_up";
    }
    return "";
}

const char* addressing_name(Addressing addressing)
{
    switch (addressing) {
    case Addressing::none:
        return "none";
    case Addressing::static_setup:
        return "static";
    case Addressing::dhcp:
        return "dhcp";
    }
    return "";
}

// A warning or note as check words it, and which of the two it is.
void write_warning(std::FILE* out, const NextStart& start, const NetworkWarning& warning, bool first)
{
    std::fputs(first ? "{" : ",{", out);
    json_member(out, "note", is_note(warning.finding), true);
    json_member(out, "position", static_cast<long>(position_of_field(warning.field) + 1));
    json_name(out, "text");
    json_sentence(out, [&](std::FILE* sentence) {
        print_labelled_network_warning(sentence, start.settings, warning, value_source(start, warning.field));
    });
    std::fputc('}', out);
}

void write_step_warnings(std::FILE* out, const NextStart& start, std::size_t index)
{
    json_name(out, "warnings");
    std::fputc('[', out);
    bool first = true;
    for_each_step_warning(start, index, [&](const NetworkWarning& warning) {
        write_warning(out, start, warning, first);
        first = false;
    });
    std::fputc(']', out);
}

void write_all_warnings(std::FILE* out, const NextStart& start)
{
    json_member(out, "warningCount", static_cast<long>(start.warnings.warnings()));
    json_name(out, "warnings");
    std::fputc('[', out);
    for (std::size_t i = 0; i < start.warnings.count; ++i)
        write_warning(out, start, start.warnings.items[i], i == 0);
    std::fputc(']', out);
}

// Each step: its sentence, its word and exactly what is done, and the
// warnings that stand beside it.
void write_steps(std::FILE* out, const NextStart& start, Secrets secrets)
{
    json_name(out, "steps");
    std::fputc('[', out);
    for (std::size_t i = 0; i < start.steps.count; ++i) {
        const StartStep& step = start.steps.steps[i];
        std::fputs(i == 0 ? "{" : ",{", out);
        json_member(out, "word", step_word(step), true);
        json_name(out, "sentence");
        json_sentence(out, [&](std::FILE* sentence) { print_step_sentence(sentence, start, step, secrets); });
        json_name(out, "text");
        json_sentence(out, [&](std::FILE* sentence) { print_step(sentence, start, step, secrets); });
        write_step_warnings(out, start, i);
        std::fputc('}', out);
    }
    std::fputc(']', out);
}

const char* save_name(RecordSave save)
{
    switch (save) {
    case RecordSave::not_needed:
        return "not_needed";
    case RecordSave::saved:
        return "saved";
    case RecordSave::failed:
        return "failed";
    }
    return "";
}

// The record's fate: the sentence, then each field its save changes.
void write_record(std::FILE* out, const NextStart& start, Secrets secrets)
{
    json_member(out, "save", std::string_view(save_name(start.save)));
    json_name(out, "record");
    json_sentence(out, [&](std::FILE* sentence) { print_record_sentence(sentence, start); });
    json_name(out, "recordChanges");
    std::fputc('[', out);
    bool first = true;
    for_each_saved_change(start, [&](std::string_view key, Field field) {
        std::fputs(first ? "{" : ",{", out);
        first = false;
        json_member(out, "key", key, true);
        json_name(out, "value");
        json_sentence(out, [&](std::FILE* value) { print_start_field(value, start, field, secrets); });
        std::fputc('}', out);
    });
    std::fputc(']', out);
    json_name(out, "stick");
    json_sentence(out, [&](std::FILE* sentence) { print_stick_sentence(sentence, start); });
}

void write_next_start(std::FILE* out, const NextStart& start, Secrets secrets)
{
    std::fputc('{', out);
    json_member(out, "end", std::string_view(end_name(start.end)), true);
    json_member(out, "statusGiven", start.status_given);
    write_steps(out, start, secrets);
    json_member(out, "resolverWritten", start.resolver_written);
    json_member(out, "resolverFile", std::string_view(start.resolver_file.data(), start.resolver_length));
    json_member(out, "interface", std::string_view(start.addresses.interface));
    json_member(out, "addressing", std::string_view(addressing_name(start.addresses.addressing)));
    write_record(out, start, secrets);
    json_name(out, "network");
    json_sentence(out, [&](std::FILE* sentence) { print_network_sentence(sentence, start); });
    json_name(out, "time");
    json_sentence(out, [&](std::FILE* sentence) { print_time_sentence(sentence, start); });
    json_member(out, "longestSeconds", static_cast<long>(start.longest_seconds));
    json_member(out, "shortestSeconds", static_cast<long>(start.shortest_seconds));
    json_name(out, "exit");
    json_sentence(out, [&](std::FILE* sentence) { print_exit_sentence(sentence, start); });
    json_member(out, "exitStatus", static_cast<long>(start.exit_status));
    write_all_warnings(out, start);
    std::fputc('}', out);
}

} // namespace

extern "C" {

// What the player will do at its next start with this record (a blank one
// when null) and, when `text` is not null, this settings file on its
// storage; secret values are masked unless `reveal` is not 0. The player is
// taken to hold a stored record, as player_settings next-start does without
// --no-record. The status table cannot be known here, so the start is the
// one without a restart. Without a record its values are not known: only
// the fields the file sets are warned about, as next-start does.
EMSCRIPTEN_KEEPALIVE char* settings_next_start(const std::uint8_t* record, const std::uint8_t* text,
                                               std::size_t length, int reveal)
{
    NextStartInput input;
    input.record_known = record != nullptr;
    if (record != nullptr)
        std::memcpy(input.record.bytes.data(), record, input.record.bytes.size());
    if (text != nullptr && (input.text = open_bytes_as_file({text, length})) < 0)
        return nullptr;
    NextStart start;
    const bool done = dry_run_next_start(input, start);
    if (input.text >= 0)
        close(input.text);
    MemoryText memory;
    if (!done || !open_memory_text(memory))
        return nullptr;
    write_next_start(memory.out, start, reveal != 0 ? Secrets::revealed : Secrets::masked);
    return close_memory_text(memory);
}

} // extern "C"
