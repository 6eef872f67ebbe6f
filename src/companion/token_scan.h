// A first pass over a settings text file that keeps the start of each of
// its first tokens, so that a report can say where the entries went off
// their positions. Tokens are split exactly as the player splits them.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "settings/import_entries.h"

// The player reads 3 tokens for each of the 59 positions; a few more are
// kept to see how the file lines up past a gap near its end.
inline constexpr std::size_t scanned_token_limit = 3 * import_entry_count + 24;

struct ScannedToken {
    char text[32] = {}; // keys fit; longer tokens keep their start
    bool overlong = false;
    bool secret = false; // follows one of the password keys
    std::string_view view() const { return text; }
};

struct TokenScan {
    std::array<ScannedToken, scanned_token_limit> tokens;
    std::size_t count = 0; // tokens kept
    bool more = false;     // the file holds more tokens than were kept
};

// Scans from the file's current offset.
void scan_tokens(int fd, TokenScan& scan);

// How many of the three tokens of this position (0-based) the file holds.
std::size_t tokens_of_position(const TokenScan& scan, std::size_t position);

// Whether the token at `index` exists and is exactly `key`.
bool token_is(const TokenScan& scan, long index, std::string_view key);
