// SPDX-License-Identifier: Apache-2.0
// A first pass over a settings text file that keeps the start of each of
// its first tokens, so that a report can say where the entries went off
// their positions. Tokens are split exactly as the player splits them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "settings/import_entries.h"
#include "settings/token_reader.h"

// The player reads 3 tokens for each of the 59 positions; a few more are
// kept to see how the file lines up past a gap near its end.
inline constexpr std::size_t scanned_token_limit = 3 * import_entry_count + 24;

struct ScannedToken {
    char text[32] = {}; // keys fit; longer tokens keep their start
    bool overlong = false;
    // Never shown: it follows one of the password keys, as the player hides
    // it, or it stands on a line that starts with a password key, since a
    // password written with blanks spreads over the tokens of its line.
    bool secret = false;
    bool starts_line = false;
    std::uint32_t line = 0;            // 1-based; CR, LF and CR LF end a line
    std::uint32_t tokens_after_on_line = 0; // counted on the first token of a line
    std::string_view view() const { return text; }
};

struct TokenScan {
    std::array<ScannedToken, scanned_token_limit> tokens;
    std::size_t count = 0; // tokens kept
    bool more = false;     // the file holds more tokens than were kept
};

// Scans from the file's start; the file offset is left anywhere.
void scan_tokens(int fd, TokenScan& scan);

// How many of the three tokens of this position (0-based) the file holds.
std::size_t tokens_of_position(const TokenScan& scan, std::size_t position);

// Whether the token at `index` exists and is exactly `key`.
bool token_is(const TokenScan& scan, long index, std::string_view key);

// The index of the token that one of the three slots (0 key, 1 value,
// 2 remark) holds at this position: a read past the end of the file leaves
// the slot with the last token read into it. -1 when none was.
long token_in_slot(const TokenScan& scan, std::size_t position, std::size_t slot);

// The words of a password written on a line that starts with its key: the
// tokens after the key but the last, which is the line's remark. 0 when the
// token starts no such line.
std::size_t password_words(const ScannedToken& token);
