// SPDX-License-Identifier: Apache-2.0
#include "settings/token_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// The bits name exactly the six separators, for every byte.
constexpr bool separator_bits_hold_the_six()
{
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        const bool listed = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
        if (is_token_separator(c) != listed)
            return false;
    }
    return true;
}
static_assert(separator_bits_hold_the_six());

bool is_separator(std::uint8_t c)
{
    return is_token_separator(static_cast<char>(c));
}

// Makes a byte available; false at the end of the file or on a read error.
// A short file is read past its end once for each of its remaining slots, so
// the end, once met, is remembered rather than asked for again.
bool refill(TokenReader& reader)
{
    if (reader.position < reader.length)
        return true;
    if (reader.at_end)
        return false;
    ssize_t got;
    do
        got = read(reader.fd, reader.buffer, sizeof reader.buffer);
    while (got < 0 && errno == EINTR);
    reader.position = 0;
    reader.length = got > 0 ? static_cast<std::size_t>(got) : 0;
    reader.at_end = got == 0;
    return reader.length > 0;
}

// The first separator in [start, end), or end. A token may be megabytes
// long, so it is skipped a machine word at a time: every separator is below
// 0x21, and a word with no byte below 0x21 holds none.
const std::uint8_t* find_separator(const std::uint8_t* start, const std::uint8_t* end)
{
    using Word = std::uintptr_t;
    constexpr Word ones = ~Word{0} / 0xFF;
    const std::uint8_t* p = start;
    for (; end - p >= static_cast<std::ptrdiff_t>(sizeof(Word)); p += sizeof(Word)) {
        Word word;
        std::memcpy(&word, p, sizeof word);
        const bool may_hold_separator = ((word - ones * 0x21) & ~word & ones * 0x80) != 0;
        if (!may_hold_separator)
            continue;
        for (std::size_t i = 0; i < sizeof word; ++i)
            if (is_separator(p[i]))
                return p + i;
    }
    while (p < end && !is_separator(*p))
        ++p;
    return p;
}

} // namespace

TokenRead read_token(TokenReader& reader, char* slot, std::size_t capacity)
{
    for (;;) {
        if (!refill(reader))
            return {};
        if (!is_separator(reader.buffer[reader.position]))
            break;
        ++reader.position;
    }
    TokenRead result{.found = true};
    std::size_t stored = 0;
    while (refill(reader)) {
        const std::uint8_t* start = reader.buffer + reader.position;
        const std::uint8_t* end = reader.buffer + reader.length;
        const std::uint8_t* stop = find_separator(start, end);
        const std::size_t run = static_cast<std::size_t>(stop - start);
        const std::size_t room = capacity - 1 - stored;
        const std::size_t kept = run < room ? run : room;
        std::memcpy(slot + stored, start, kept);
        stored += kept;
        if (kept < run)
            result.overlong = true;
        reader.position += static_cast<std::size_t>(stop - start);
        if (stop < end)
            break;
    }
    slot[stored] = '\0';
    result.stored = stored;
    return result;
}
