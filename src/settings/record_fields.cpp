// SPDX-License-Identifier: Apache-2.0
#include "settings/record_fields.h"

#include <cstring>

#include "settings/byte_order.h"

namespace {

// Turns access to a named field into access to its bytes in the record, using the offset, room and
// type from `layout_of`. Numbers and choices pass through `read_code` and `write_code`, texts
// through `read_text` and `write_text`, and the word lookups translate between a choice's stored
// code and its spelling in the text file.
std::span<const std::uint8_t> field_bytes(const PlayerSettings& settings, const FieldLayout& field_layout)
{
    return std::span(settings.bytes).subspan(field_layout.offset, field_layout.room);
}

// The span aliases the record, so writing to it changes `settings` directly.
std::span<std::uint8_t> field_bytes(PlayerSettings& settings, const FieldLayout& field_layout)
{
    return std::span(settings.bytes).subspan(field_layout.offset, field_layout.room);
}

} // namespace

std::int32_t read_code(const PlayerSettings& settings, Field field)
{
    const FieldLayout& field_layout = layout_of(field);
    auto bytes = field_bytes(settings, field_layout);
    switch (field_layout.type) {
    case FieldType::u8:
        return bytes[0];
    case FieldType::u16:
        return load_le16(bytes.first<2>());
    case FieldType::i32:
        return static_cast<std::int32_t>(load_le32(bytes.first<4>()));
    case FieldType::text:
        break;
    }
    // A text field has no code; 0 matches no word, since listed codes are positive.
    return 0;
}

// Cuts the code to the field's width without a check, so pass a code from the field's own list or
// a value known to fit.
void write_code(PlayerSettings& settings, Field field, std::int32_t code)
{
    const FieldLayout& field_layout = layout_of(field);
    auto bytes = field_bytes(settings, field_layout);
    switch (field_layout.type) {
    case FieldType::u8:
        bytes[0] = static_cast<std::uint8_t>(code);
        break;
    case FieldType::u16:
        store_le16(bytes.first<2>(), static_cast<std::uint16_t>(code));
        break;
    case FieldType::i32:
        store_le32(bytes.first<4>(), static_cast<std::uint32_t>(code));
        break;
    case FieldType::text:
        break;
    }
}

// The view points into `settings` and changes with it.
std::string_view read_text(const PlayerSettings& settings, Field field)
{
    auto bytes = field_bytes(settings, layout_of(field));
    const auto* start = reinterpret_cast<const char*>(bytes.data());
    const void* end = std::memchr(start, 0, bytes.size());
    const std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - start) : bytes.size();
    return {start, length};
}

bool write_text(PlayerSettings& settings, Field field, std::string_view text)
{
    auto bytes = field_bytes(settings, layout_of(field));
    // The 18-byte room of DeviceName takes at most 17 characters.
    if (text.size() + 1 > bytes.size())
        return false;
    std::memcpy(bytes.data(), text.data(), text.size());
    bytes[text.size()] = 0;
    return true;
}

// The first match wins: 186 in MultipleDisplay gives "XML", never "LayoutXML".
std::string_view word_for_code(Field field, std::int32_t code)
{
    for (const CodeWord& entry : layout_of(field).codes)
        if (entry.code == code)
            return entry.word;
    return {};
}

std::int32_t code_for_word(Field field, std::string_view word)
{
    for (const CodeWord& entry : layout_of(field).codes)
        if (entry.word == word)
            return entry.code;
    return -1;
}
