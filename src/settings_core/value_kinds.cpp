// SPDX-License-Identifier: Apache-2.0
#include "settings_core/value_kinds.h"

#include "settings_core/dotted_quad.h"
#include "settings_core/replay.h"
#include "settings/digits.h"
#include "settings/record_fields.h"

namespace {

// Digits only, at least one and at most `most`; their number.
bool read_digits(std::string_view text, std::size_t most, unsigned long& number)
{
    // The length cap also rules out overflow: the callers pass 2 or 5, so the number never exceeds
    // 99999. On false, `number` may hold a partial result and must not be used.
    if (text.empty() || text.size() > most)
        return false;
    number = 0;
    for (const char c : text) {
        if (!is_digit(c))
            return false;
        number = number * 10 + static_cast<unsigned long>(c - '0');
    }
    return true;
}

// Four numbers from 0 to 255 in decimal: what a technician writes.
bool is_dotted_quad(std::string_view value)
{
    const Quad quad = read_quad(value);
    if (!quad.well_formed)
        return false;
    // The length is tested first, so decimal_part is only asked about parts of at most three
    // characters.
    for (const std::string_view part : quad.parts)
        if (part.size() > 3 || decimal_part(part) > 255)
            return false;
    return true;
}

// Leading zeros count towards the five digits: "00080" passes as 80, "000080" is too long, and
// "65536" fails the range.
bool is_port(std::string_view value)
{
    unsigned long number = 0;
    return read_digits(value, 5, number) && number >= 1 && number <= 65535;
}

bool is_signed_number(std::string_view value)
{
    // Only one sign is dropped, so "+-5" fails on its second sign and a lone "-" fails as empty.
    if (value.starts_with('+') || value.starts_with('-'))
        value.remove_prefix(1);
    unsigned long number = 0;
    return read_digits(value, 5, number);
}

// For "7:05" the colon is at 1 and 4 - 1 - 1 leaves two minute digits; "7:5" leaves one and fails.
bool is_clock_time(std::string_view value)
{
    const std::size_t colon = value.find(':');
    unsigned long hours = 0, minutes = 0;
    return colon != std::string_view::npos && colon >= 1 && read_digits(value.substr(0, colon), 2, hours) &&
           hours <= 23 && value.size() - colon - 1 == 2 && read_digits(value.substr(colon + 1), 2, minutes) &&
           minutes <= 59;
}

bool is_url(std::string_view value)
{
    for (const std::string_view scheme : {"http://", "https://", "ftp://"})
        if (value.starts_with(scheme) && value.size() > scheme.size())
            return true;
    return false;
}

} // namespace

// The position indexes the table unchecked, so it must be below import_entry_count.
bool fits_value_kind(std::size_t position, std::string_view value)
{
    switch (value_kinds[position].kind) {
    case ValueKind::any:
        return true;
    case ValueKind::dotted_quad:
        return is_dotted_quad(value);
    case ValueKind::word:
        return code_for_word(value_kinds[position].field, value) >= 0;
    case ValueKind::port:
        return is_port(value);
    case ValueKind::number:
        // The entry's own rule decides whether a sign may stand before the digits.
        return import_entries[position].kind == EntryKind::number ? is_number_0_to_255(value)
                                                                  : is_signed_number(value);
    case ValueKind::clock_time:
        return is_clock_time(value);
    case ValueKind::url:
        return is_url(value);
    case ValueKind::free_text:
        // Unlike `any`, free text must hold at least one character.
        return !value.empty();
    }
    return false;
}

bool kind_tells(std::size_t position)
{
    const ValueKind kind = value_kinds[position].kind;
    return kind != ValueKind::any && kind != ValueKind::free_text;
}
