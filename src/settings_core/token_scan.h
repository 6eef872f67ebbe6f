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

// What a token is to export: bit p (0-based position) set when it is the
// remark export writes for that position, the top bit when it is the remark
// of an entry export leaves out.
using RemarkMarks = std::uint64_t;
inline constexpr RemarkMarks left_out_remark_mark = RemarkMarks{1} << 63;
static_assert(import_entry_count < 63);

struct ScannedToken {
    // Up to its first zero byte, as the player compares it: keys fit; longer
    // tokens keep their start.
    char text[32] = {};
    // Tokens up to a remark's length are known whole: their length (up to
    // the first zero byte) and all their bytes, a hash to tell two of them
    // apart, and which remarks of export they are.
    bool whole = false;
    std::uint8_t length = 0;
    std::uint8_t bytes = 0;
    std::uint32_t hash = 0;
    RemarkMarks remarks = 0;
    // Never shown: it follows one of the password keys, as the player hides
    // it, or it stands on a line that starts with a password key, since a
    // password written with blanks spreads over the tokens of its line.
    bool secret = false;
    bool starts_line = false;
    std::uint32_t line = 0;            // 1-based; CR, LF and CR LF end a line
    std::uint32_t tokens_after_on_line = 0; // counted on the first token of a line
    std::string_view view() const { return text; }
    // More bytes than the player's key slot holds, a zero byte among them
    // counted: the player never takes it as a key.
    bool overlong() const { return !whole || bytes >= sizeof text; }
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

// Whether two tokens are surely the same: both known whole, with the same
// length, start and hash.
bool same_token(const ScannedToken& a, const ScannedToken& b);

// Whether export writes this token as the remark of this position (0-based)
// or of any entry it leaves out: then it cannot be the entry's value.
bool is_own_remark(const ScannedToken& token, std::size_t position);
// Whether it is a remark export writes for another position only: a value
// a technician may have typed, or a remark copied from another line.
bool is_other_remark(const ScannedToken& token, std::size_t position);

// The words of a password written on a line that starts with its key: the
// tokens after the key but the last, which is the line's remark. 0 when the
// token starts no such line.
std::size_t password_words(const ScannedToken& token);
