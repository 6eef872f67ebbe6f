// SPDX-License-Identifier: Apache-2.0
#include "import_model.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "fuzz_check.h"

namespace {

// One look-up a byte: the model reads every byte of the text, so six
// compared constants a byte would cost more than the import it checks.
constexpr std::array<bool, 256> separator_bytes = [] {
    std::array<bool, 256> table{};
    for (const char c : std::string_view(" \t\n\r\v\f"))
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool is_separator(char c)
{
    return separator_bytes[static_cast<unsigned char>(c)];
}

bool is_password_key(std::string_view token)
{
    for (std::string_view key : secret_keys)
        if (token == key)
            return true;
    return false;
}

std::string_view up_to_zero(std::string_view text)
{
    return text.substr(0, std::min(text.size(), text.find('\0')));
}

// The slot for token `index` of kind `kind`, after every earlier token of
// the file has been read in order.
ModelSlot slot_for(const ModelTokens& tokens, std::size_t index, std::size_t kind)
{
    ModelSlot slot;
    const std::size_t room = slot_capacity[kind] - 1;
    const std::string_view token = tokens.token[index];
    slot.overlong = token.size() > room;
    slot.shown = up_to_zero(token.substr(0, room));
    if (index > 0) {
        const std::string_view before = tokens.token[index - 1];
        const std::size_t before_room = slot_capacity[(index - 1) % 3] - 1;
        slot.secret = is_password_key(before);
        slot.hidden = slot.secret || (before.size() <= before_room && is_password_key(up_to_zero(before)));
    }
    return slot;
}

void store_integer(PlayerSettings& record, const FieldLayout& field_layout, std::uint32_t value)
{
    for (std::size_t i = 0; i < field_layout.room; ++i)
        record.bytes[field_layout.offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::string_view stored_text(const PlayerSettings& record, const FieldLayout& field_layout)
{
    const char* start = reinterpret_cast<const char*>(record.bytes.data() + field_layout.offset);
    std::size_t length = 0;
    while (length < field_layout.room && start[length] != '\0')
        ++length;
    return {start, length};
}

std::uint8_t low_byte_of_number(std::string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        i = 1;
    }
    unsigned value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = (value * 10 + static_cast<unsigned>(text[i] - '0')) % 256;
    return static_cast<std::uint8_t>(negative ? (256 - value) % 256 : value);
}

} // namespace

TokenRange next_token(std::string_view text, std::size_t at)
{
    while (at < text.size() && is_separator(text[at]))
        ++at;
    TokenRange range{at, at};
    while (range.end < text.size() && !is_separator(text[range.end]))
        ++range.end;
    return range;
}

ModelTokens split_tokens(std::string_view text)
{
    ModelTokens tokens;
    for (TokenRange range = next_token(text, 0); range.begin < range.end && tokens.count < tokens.token.size();
         range = next_token(text, range.end))
        tokens.token[tokens.count++] = text.substr(range.begin, range.end - range.begin);
    return tokens;
}

std::array<ModelEntry, import_entry_count> model_entries(std::string_view text)
{
    const ModelTokens tokens = split_tokens(text);
    std::array<ModelEntry, import_entry_count> entries;
    for (std::size_t position = 0; position < import_entry_count; ++position)
        for (std::size_t kind = 0; kind < 3; ++kind) {
            // A read past the end leaves the slot with the last token of
            // its kind, or empty when there was none.
            std::size_t index = 3 * position + kind;
            if (index >= tokens.count) {
                if (tokens.count <= kind)
                    continue;
                index = kind + 3 * ((tokens.count - 1 - kind) / 3);
            }
            entries[position].slots[kind] = slot_for(tokens, index, kind);
        }
    return entries;
}

bool model_key_matches(const EntryRule& rule, const ModelEntry& entry)
{
    const ModelSlot& key = entry.slots[0];
    return rule.kind != EntryKind::skipped && !key.overlong && key.shown == rule.key;
}

void model_apply(const EntryRule& rule, const ModelEntry& entry, PlayerSettings& record)
{
    const ModelSlot& value = entry.slots[1];
    if (!model_key_matches(rule, entry) || value.overlong)
        return;
    const FieldLayout& field_layout = record_fields[static_cast<std::size_t>(rule.field)];
    switch (rule.kind) {
    case EntryKind::choice:
        for (const CodeWord& word : field_layout.codes)
            if (word.word == value.shown) {
                store_integer(record, field_layout, static_cast<std::uint32_t>(word.code));
                break;
            }
        break;
    case EntryKind::text:
        if (stored_text(record, field_layout) != value.shown && value.shown.size() < field_layout.room) {
            // An empty value may have no bytes at all (a file that ended
            // before it), which memcpy may not be given.
            std::copy(value.shown.begin(), value.shown.end(), record.bytes.begin() + field_layout.offset);
            record.bytes[field_layout.offset + value.shown.size()] = 0;
        }
        break;
    case EntryKind::number:
        store_integer(record, field_layout, low_byte_of_number(value.shown));
        break;
    case EntryKind::skipped:
        break;
    }
}

PlayerSettings model_import(const PlayerSettings& record, const std::array<ModelEntry, import_entry_count>& entries)
{
    PlayerSettings result = record;
    for (std::size_t position = 0; position < import_entry_count; ++position)
        model_apply(import_entries[position], entries[position], result);
    return result;
}

bool outside_known_fields(std::size_t offset)
{
    static const std::array<bool, SETTINGS_RECORD_SIZE> outside = [] {
        std::array<bool, SETTINGS_RECORD_SIZE> mask;
        mask.fill(true);
        for (const FieldLayout& field_layout : record_fields)
            for (std::size_t i = field_layout.offset; i < field_layout.offset + field_layout.room; ++i)
                mask[i] = false;
        return mask;
    }();
    return outside[offset];
}

namespace {

// Whether `line` is the trace line of one position with exactly the slots
// of `shown_mask` shown and the others left out.
bool is_trace_line(std::string_view line, const ModelEntry& entry, unsigned shown_mask)
{
    const auto take = [&line](std::string_view part) {
        if (!line.starts_with(part))
            return false;
        line.remove_prefix(part.size());
        return true;
    };
    if (!take("@@@@"))
        return false;
    const char separators[3] = {':', ',', '\n'};
    for (std::size_t kind = 0; kind < 3; ++kind) {
        if ((shown_mask & (1u << kind)) && !take(entry.slots[kind].shown))
            return false;
        if (!take(std::string_view(&separators[kind], 1)))
            return false;
    }
    return line.empty();
}

void check_line(std::string_view line, const ModelEntry& entry)
{
    unsigned expected = 0;
    for (std::size_t kind = 0; kind < 3; ++kind)
        expected |= entry.slots[kind].hidden ? 0u : 1u << kind;
    // Every secret slot is among the hidden ones, so a line that is the
    // expected one keeps every rule below; only another line needs them
    // one by one, for the rule it breaks.
    if (is_trace_line(line, entry, expected))
        return;
    // Every way of showing or leaving out the three slots that gives this
    // exact line: the text alone cannot tell them apart when slots are
    // empty or hold the separators.
    bool matched = false;
    std::array<bool, 3> always_shown = {true, true, true};
    for (unsigned mask = 0; mask < 8; ++mask) {
        if (!is_trace_line(line, entry, mask))
            continue;
        matched = true;
        for (std::size_t kind = 0; kind < 3; ++kind)
            always_shown[kind] = always_shown[kind] && (mask & (1u << kind));
    }
    FUZZ_CHECK(matched, "each trace line shows the key, value and remark slots of its position");
    for (std::size_t kind = 0; kind < 3; ++kind) {
        const ModelSlot& slot = entry.slots[kind];
        FUZZ_CHECK(!(slot.secret && !slot.shown.empty() && always_shown[kind]),
                   "a token that follows a password key never appears on the console");
    }
    fuzz_fail("only tokens that follow a password key are left out");
}

} // namespace

void check_trace(std::string_view trace, const std::array<ModelEntry, import_entry_count>& entries)
{
    for (std::size_t position = 0; position < import_entry_count; ++position) {
        if (import_entries[position].kind == EntryKind::skipped)
            continue;
        const std::size_t end = trace.find('\n');
        FUZZ_CHECK(end != std::string_view::npos, "every applied position prints one trace line");
        check_line(trace.substr(0, end + 1), entries[position]);
        trace.remove_prefix(end + 1);
    }
    FUZZ_CHECK(trace.empty(), "the import prints nothing but its 57 trace lines");
}
