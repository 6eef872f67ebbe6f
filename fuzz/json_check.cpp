// SPDX-License-Identifier: Apache-2.0
#include "json_check.h"

#include <cstddef>

#include "settings/digits.h"

namespace {

// Deeper than anything the page is sent; a deeper text is no answer of ours.
constexpr int deepest = 16;

// Parsing moves `at` forward only and never past the text's end. A failed read may leave it
// partway through a token, which does no harm because that failure ends the whole check.
struct Reader {
    std::string_view text;
    std::size_t at = 0;
    [[gnu::always_inline]] bool more() const { return at < text.size(); }
    // Never a byte JSON looks for at the end.
    [[gnu::always_inline]] char peek() const { return more() ? text[at] : '\0'; }
};

bool is_hex_digit(char c)
{
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void skip_space(Reader& reader)
{
    while (reader.more() && is_space(reader.text[reader.at]))
        ++reader.at;
}

// Moves on only when `c` matches, so a caller can also use it to test for an optional character.
bool take(Reader& reader, char c)
{
    if (!reader.more() || reader.peek() != c)
        return false;
    ++reader.at;
    return true;
}

bool take_word(Reader& reader, std::string_view word)
{
    // substr stops at the text's end, so a word cut short, such as "tru", compares unequal.
    if (reader.text.substr(reader.at, word.size()) != word)
        return false;
    reader.at += word.size();
    return true;
}

bool read_escape(Reader& reader)
{
    if (!reader.more())
        return false;
    const char c = reader.text[reader.at++];
    if (c != 'u')
        return c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' || c == 't';
    for (int i = 0; i < 4; ++i, ++reader.at)
        if (!reader.more() || !is_hex_digit(reader.peek()))
            return false;
    return true;
}

bool read_string(Reader& reader)
{
    if (!take(reader, '"'))
        return false;
    // Most of an answer is its sentences: their plain bytes are passed over
    // without a call for each.
    const char* const bytes = reader.text.data();
    const std::size_t size = reader.text.size();
    std::size_t at = reader.at;
    for (;;) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and would
        // count as control characters.
        while (at < size && static_cast<unsigned char>(bytes[at]) >= 0x20 && bytes[at] != '"' && bytes[at] != '\\')
            ++at;
        if (at == size || static_cast<unsigned char>(bytes[at]) < 0x20)
            return false;
        // Puts the local position back before read_escape or the caller goes on from it.
        reader.at = at + 1;
        if (bytes[at] == '"')
            return true;
        if (!read_escape(reader))
            return false;
        at = reader.at;
    }
}

bool read_digits(Reader& reader)
{
    const std::size_t start = reader.at;
    // Needs no end test: peek gives a zero byte there, which is no digit.
    while (is_digit(reader.peek()))
        ++reader.at;
    return reader.at > start;
}

// "-0.5e+3" passes: sign, lone zero, fraction, signed exponent. "01", "1." and "1e+-5" fail.
bool read_number(Reader& reader)
{
    take(reader, '-');
    if (take(reader, '0')) {
        if (is_digit(reader.peek()))
            return false;
    } else if (!read_digits(reader)) {
        return false;
    }
    if (take(reader, '.') && !read_digits(reader))
        return false;
    if (take(reader, 'e') || take(reader, 'E')) {
        if (!take(reader, '+'))
            take(reader, '-');
        return read_digits(reader);
    }
    return true;
}

bool read_value(Reader& reader, int depth);

// The items of an array or the members of an object, up to `close`.
bool read_items(Reader& reader, int depth, char close, bool members)
{
    skip_space(reader);
    // Only an empty list may close here. After a comma a value or member must follow, so "[1,]"
    // fails when read_value meets the bracket.
    if (take(reader, close))
        return true;
    do {
        skip_space(reader);
        if (members) {
            if (!read_string(reader))
                return false;
            skip_space(reader);
            if (!take(reader, ':'))
                return false;
        }
        if (!read_value(reader, depth + 1))
            return false;
        skip_space(reader);
    } while (take(reader, ','));
    return take(reader, close);
}

bool read_value(Reader& reader, int depth)
{
    // Bounds the recursion. The outermost value has depth 0, so 17 nested arrays pass and a value
    // inside the 17th fails.
    if (depth > deepest)
        return false;
    skip_space(reader);
    switch (reader.peek()) {
    case '{':
        ++reader.at;
        return read_items(reader, depth, '}', true);
    case '[':
        ++reader.at;
        return read_items(reader, depth, ']', false);
    case '"':
        return read_string(reader);
    case 't':
        return take_word(reader, "true");
    case 'f':
        return take_word(reader, "false");
    case 'n':
        return take_word(reader, "null");
    default:
        // Any other byte, and the text's end, lands here and fails for want of a digit, so an
        // empty text is refused.
        return read_number(reader);
    }
}

} // namespace

bool is_json(std::string_view text)
{
    Reader reader{text};
    if (!read_value(reader, 0))
        return false;
    // Whitespace may follow the value, but "1 2" or "truex" leaves bytes over and fails.
    skip_space(reader);
    return !reader.more();
}
