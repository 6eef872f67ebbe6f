// SPDX-License-Identifier: Apache-2.0
// Splits the settings text file into tokens: maximal runs of bytes other
// than the six separators (space, tab, LF, CR, VT, FF). Reads in fixed
// chunks, so a token of any length costs the same memory. A chunk is as
// large as cat's, so a huge file costs few system calls; the part of it
// that a small file never reaches is never touched.
#pragma once

#include <cstddef>
#include <cstdint>

// The five control bytes among the six that end a token, one bit each:
// every byte of a file is tested, and a bit test costs less than five
// comparisons. 32 bits, as a 64-bit shift is a library call on the
// player's 32-bit processors.
inline constexpr std::uint32_t token_separator_controls =
    1U << '\t' | 1U << '\n' | 1U << '\v' | 1U << '\f' | 1U << '\r';

// One of the six bytes that end a token.
constexpr bool is_token_separator(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte == ' ' || (byte < ' ' && (token_separator_controls >> byte & 1U) != 0);
}

struct TokenReader {
    int fd = -1;
    std::size_t position = 0;
    std::size_t length = 0;
    bool at_end = false; // a read returned 0: the file holds no more
    std::uint8_t buffer[131072];
};

struct TokenRead {
    bool found = false;    // false at the end of the file: the slot is untouched
    bool overlong = false; // the token did not fit: the slot holds its start
    std::size_t stored = 0; // bytes put in the slot, a zero byte among them included
};

// Reads the next token into `slot` (capacity bytes, terminator included),
// consuming all of it whatever its length.
TokenRead read_token(TokenReader& reader, char* slot, std::size_t capacity);
