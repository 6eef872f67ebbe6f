// SPDX-License-Identifier: Apache-2.0
// The settings text import against a stored record: the first 3192 bytes of
// the input are the record, the rest is the settings text file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "fuzz_check.h"
#include "import_model.h"
#include "settings/text_import.h"

namespace {

// A console kept for the whole run, so that an import costs no stream of
// its own; what one import printed stays readable until the next.
struct Console {
    std::FILE* file = nullptr;
    char* text = nullptr;
    std::size_t size = 0;
};

struct ImportResult {
    PlayerSettings record;
    std::string_view console;
    bool changed;
};

int text_file()
{
    static const int fd = memfd_create("settings_text", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0, "a memory file holds the settings text");
    return fd;
}

void put_text(int fd, std::string_view text)
{
    // Written over the last input, then cut to its size: the memory file
    // keeps its pages from one input to the next.
    FUZZ_CHECK(pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()),
               "the settings text can be written");
    FUZZ_CHECK(ftruncate(fd, static_cast<off_t>(text.size())) == 0, "the settings text can be cut to its size");
}

ImportResult import_once(int fd, const PlayerSettings& record, Console& console)
{
    if (console.file == nullptr)
        console.file = open_memstream(&console.text, &console.size);
    FUZZ_CHECK(console.file != nullptr, "a memory stream holds the console");
    std::rewind(console.file);
    ImportResult result{record, {}, false};
    lseek(fd, 0, SEEK_SET);
    result.changed = apply_settings_text(fd, result.record, console.file);
    // The size becomes the position, so nothing of a longer earlier output
    // is counted.
    std::fflush(console.file);
    result.console = std::string_view(console.text, console.size);
    return result;
}

void check_fields_confined(const PlayerSettings& before, const PlayerSettings& after)
{
    if (before.bytes == after.bytes)
        return;
    for (std::size_t i = 0; i < SETTINGS_RECORD_SIZE; ++i)
        FUZZ_CHECK(before.bytes[i] == after.bytes[i] || !outside_known_fields(i),
                   "no byte outside the known fields ever changes");
    // A changed text ends in a zero inside its room, and the room after that
    // zero keeps its bytes.
    for (const FieldLayout& field_layout : record_fields) {
        if (field_layout.type != FieldType::text)
            continue;
        const auto* old_room = before.bytes.data() + field_layout.offset;
        const auto* new_room = after.bytes.data() + field_layout.offset;
        if (std::memcmp(old_room, new_room, field_layout.room) == 0)
            continue;
        const void* zero = std::memchr(new_room, 0, field_layout.room);
        FUZZ_CHECK(zero != nullptr, "a written text ends inside its field's room");
        const std::size_t end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - new_room) + 1;
        FUZZ_CHECK(std::memcmp(old_room + end, new_room + end, field_layout.room - end) == 0,
                   "a text write leaves the room after its terminator as it was");
    }
}

// The positions one by one through the importer's own steps: the slots must
// hold what the file's rules say, and only the field of a position whose
// key slot holds its expected key may change there.
PlayerSettings replay_positions(int fd, const PlayerSettings& record,
                                const std::array<ModelEntry, import_entry_count>& entries)
{
    PlayerSettings current = record;
    // What the model says the record holds: each position ends by holding
    // it to the importer's, so it is also the record before the next one.
    PlayerSettings modelled = record;
    lseek(fd, 0, SEEK_SET);
    TokenReader reader;
    reader.fd = fd;
    EntrySlots slots;
    for (std::size_t position = 0; position < import_entry_count; ++position) {
        read_entry(reader, slots);
        const ModelEntry& entry = entries[position];
        const char* texts[3] = {slots.key.text, slots.value.text, slots.remark.text};
        const bool overlong[3] = {slots.key.overlong, slots.value.overlong, slots.remark.overlong};
        const bool secret[3] = {slots.key.secret, slots.value.secret, slots.remark.secret};
        for (std::size_t kind = 0; kind < 3; ++kind) {
            FUZZ_CHECK(entry.slots[kind].shown == texts[kind], "each slot holds the token the file puts there");
            FUZZ_CHECK(entry.slots[kind].overlong == overlong[kind], "a token longer than its slot is marked");
            FUZZ_CHECK(!entry.slots[kind].secret || secret[kind], "a token after a password key is marked secret");
        }

        const EntryRule& rule = import_entries[position];
        const EntryOutcome outcome = apply_entry(rule, slots, current);
        if (!model_key_matches(rule, entry)) {
            FUZZ_CHECK(modelled.bytes == current.bytes, "a field changes only at a position whose key matched");
            FUZZ_CHECK(outcome != EntryOutcome::applied, "a position reports a change exactly when it makes one");
        } else {
            // The record compared once, in three parts: before, in and after
            // the position's own field.
            const FieldLayout& field_layout = record_fields[static_cast<std::size_t>(rule.field)];
            const std::size_t end = field_layout.offset + field_layout.room;
            FUZZ_CHECK(std::memcmp(modelled.bytes.data(), current.bytes.data(), field_layout.offset) == 0 &&
                           std::memcmp(modelled.bytes.data() + end, current.bytes.data() + end,
                                       SETTINGS_RECORD_SIZE - end) == 0,
                       "a position changes only its own field");
            const bool differs = std::memcmp(modelled.bytes.data() + field_layout.offset,
                                             current.bytes.data() + field_layout.offset, field_layout.room) != 0;
            FUZZ_CHECK(differs == (outcome == EntryOutcome::applied),
                       "a position reports a change exactly when it makes one");
        }
        model_apply(rule, entry, modelled);
        FUZZ_CHECK(modelled.bytes == current.bytes, "each position stores what its value says, by its field's kind");
    }
    return current;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PlayerSettings record{};
    const std::size_t record_size = size < SETTINGS_RECORD_SIZE ? size : SETTINGS_RECORD_SIZE;
    std::memcpy(record.bytes.data(), data, record_size);
    const std::string_view text(reinterpret_cast<const char*>(data) + record_size, size - record_size);
    const int fd = text_file();
    put_text(fd, text);

    static Console first_console;
    static Console second_console;
    const ImportResult first = import_once(fd, record, first_console);
    const ImportResult second = import_once(fd, record, second_console);
    FUZZ_CHECK(first.record.bytes == second.record.bytes && first.console == second.console &&
                   first.changed == second.changed,
               "the same record and file give the same record and console output");

    check_fields_confined(record, first.record);
    const auto entries = model_entries(text);
    check_trace(first.console, entries);
    const PlayerSettings replayed = replay_positions(fd, record, entries);
    FUZZ_CHECK(replayed.bytes == first.record.bytes, "the whole import equals its positions one by one");
    FUZZ_CHECK(first.changed == (first.record.bytes != record.bytes), "the record is saved exactly when it changed");
    return 0;
}
