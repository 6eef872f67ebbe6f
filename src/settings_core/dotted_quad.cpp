// SPDX-License-Identifier: Apache-2.0
#include "settings_core/dotted_quad.h"

#include <algorithm>

#include "settings/digits.h"

namespace {

bool all_digits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

bool has_leading_zero(std::string_view part)
{
    return part.size() > 1 && part[0] == '0';
}

} // namespace

unsigned decimal_part(std::string_view part)
{
    unsigned number = 0;
    // Holding the number at 256 after each digit keeps a run of any length from overflowing: 999
    // goes 9, 99, 256.
    for (const char c : part)
        number = std::min(number * 10 + static_cast<unsigned>(c - '0'), 256u);
    return number;
}

Quad read_quad(std::string_view text)
{
    Quad quad;
    for (std::size_t i = 0; i < 4; ++i) {
        // The fourth part takes all that is left, so 1.2.3.4.5 fails on the dot in "4.5".
        const std::size_t dot = i < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos || !all_digits(text.substr(0, dot)))
            return quad;
        quad.parts[i] = text.substr(0, dot);
        // No dot follows the fourth part, so dot + 1 would run past the end there.
        text.remove_prefix(std::min(dot + 1, text.size()));
    }
    quad.well_formed = true;
    for (const std::string_view part : quad.parts)
        quad.value = quad.value << 8 | std::min(decimal_part(part), 255u);
    return quad;
}

long library_part(std::string_view part)
{
    if (!has_leading_zero(part))
        return decimal_part(part) > 255 ? -1 : static_cast<long>(decimal_part(part));
    long number = 0;
    for (const char c : part) {
        // 8 and 9 are no octal digits, so 08 gives -1, while 010 gives 8.
        if (c > '7')
            return -1;
        number = std::min(number * 8 + (c - '0'), 256L);
    }
    return number > 255 ? -1 : number;
}

bool reads_otherwise(std::string_view part)
{
    // A part the library refuses counts too: 08 is -1 there and 8 in decimal.
    return has_leading_zero(part) && library_part(part) != static_cast<long>(decimal_part(part));
}

bool library_value(const Quad& quad, std::uint32_t& value)
{
    if (!quad.well_formed)
        return false;
    // A refused part further on leaves value half built, so use it only when the result is true.
    value = 0;
    for (const std::string_view part : quad.parts) {
        const long number = library_part(part);
        if (number < 0)
            return false;
        value = value << 8 | static_cast<std::uint32_t>(number);
    }
    return true;
}

std::uint32_t class_mask(std::uint32_t address)
{
    // Both must be caught first: 0 would pass the next test as /8, and all ones would end as /32.
    if (address == 0 || address == limited_broadcast)
        return 0;
    if (address >> 31 == 0)
        return 0xFF000000;
    if (address >> 30 == 0b10)
        return 0xFFFF0000;
    if (address >> 29 == 0b110)
        return 0xFFFFFF00;
    return 0xFFFFFFFF;
}
