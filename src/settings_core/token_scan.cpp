// SPDX-License-Identifier: Apache-2.0
#include "settings_core/token_scan.h"

#include <unistd.h>

#include <cerrno>

#include <cstring>

#include "settings_core/export_text.h"
#include "settings/text_import.h"
#include "settings/token_reader.h"

namespace {

// A token longer than the longest remark is never compared whole.
using WholeToken = char[sizeof(ExportRemark{}.text)];
static_assert(sizeof(WholeToken) <= 256, "a whole token's bytes are counted in one byte");
static_assert(sizeof(ScannedToken{}.text) == sizeof(EntrySlots{}.key.text), "a kept token is a key slot");

// FNV-1a: enough to tell apart two tokens of the same length and start.
std::uint32_t hash_of(std::string_view text)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

// The remarks export writes, each once with the positions it is written
// for (many positions share one), its length and its hash: every token is
// compared with all of them, and only one of the same length and hash is
// compared byte for byte. They never change, so they are made once.
struct Remark {
    ExportRemark text;
    std::size_t length = 0;
    std::uint32_t hash = 0;
    RemarkMarks positions = 0;
};

struct Remarks {
    std::array<Remark, import_entry_count + 1> items; // the left-out remark too
    std::size_t count = 0;
};

void add_remark(Remarks& remarks, std::string_view text, RemarkMarks mark)
{
    for (std::size_t i = 0; i < remarks.count; ++i) {
        Remark& remark = remarks.items[i];
        if (std::string_view(remark.text.text, remark.length) == text) {
            remark.positions |= mark;
            return;
        }
    }
    Remark& remark = remarks.items[remarks.count++];
    const std::size_t kept = text.size() < sizeof remark.text.text ? text.size() : sizeof remark.text.text - 1;
    text.copy(remark.text.text, kept);
    remark.length = kept;
    remark.hash = hash_of(std::string_view(remark.text.text, kept));
    remark.positions = mark;
}

Remarks make_remarks()
{
    Remarks remarks;
    add_remark(remarks, left_out_remark, left_out_remark_mark);
    for (std::size_t position = 0; position < import_entry_count; ++position)
        add_remark(remarks, export_remark(import_entries[position]).view(), RemarkMarks{1} << position);
    return remarks;
}

RemarkMarks remark_marks(std::string_view whole, std::uint32_t hash, const Remarks& remarks)
{
    for (std::size_t i = 0; i < remarks.count; ++i) {
        const Remark& remark = remarks.items[i];
        if (remark.length == whole.size() && remark.hash == hash && whole == std::string_view(remark.text.text, remark.length))
            return remark.positions;
    }
    return 0;
}

void keep_token(ScannedToken& token, const WholeToken& whole, const TokenRead& read, const Remarks& remarks)
{
    const std::string_view text(whole, strnlen(whole, sizeof whole));
    const std::size_t kept = text.size() < sizeof token.text ? text.size() : sizeof token.text - 1;
    text.copy(token.text, kept);
    token.text[kept] = '\0';
    // The player's key slot counts every byte: "[DHCP]" and a zero byte
    // with 30 more after it overflow the slot and match no key.
    token.whole = !read.overlong;
    token.length = static_cast<std::uint8_t>(text.size());
    token.bytes = static_cast<std::uint8_t>(read.stored);
    token.hash = hash_of(text);
    token.remarks = token.whole ? remark_marks(text, token.hash, remarks) : 0;
}

void read_tokens(int fd, TokenScan& scan)
{
    TokenReader reader;
    reader.fd = fd;
    scan.count = 0;
    scan.more = false;
    static const Remarks remarks = make_remarks();
    bool after_secret_key = false;
    while (scan.count < scan.tokens.size()) {
        ScannedToken& token = scan.tokens[scan.count];
        token = ScannedToken{};
        WholeToken whole;
        const TokenRead read = read_token(reader, whole, sizeof whole);
        if (!read.found)
            return;
        keep_token(token, whole, read, remarks);
        token.secret = after_secret_key;
        // Hidden wherever the player may hide it: in any of its slots, a
        // password key of a remark's length at most.
        after_secret_key = token.whole && is_secret_key(token.view());
        ++scan.count;
    }
    char scratch[2];
    scan.more = read_token(reader, scratch, sizeof scratch).found;
}

// Where the kept tokens stand in the file's lines. The player never looks
// at lines; a technician writes and reads the file by them.
struct LineWalk {
    std::size_t tokens = 0;     // tokens begun so far
    std::size_t line_first = 0; // the first token of the current line
    std::uint32_t line = 1;
    bool in_token = false;
    bool line_has_token = false;
    bool after_cr = false;
};

// Takes one byte; false once every kept token and the rest of its line
// have been seen.
bool walk_byte(TokenScan& scan, LineWalk& walk, char c)
{
    if (is_token_separator(c)) {
        walk.in_token = false;
        const bool line_break = c == '\r' || (c == '\n' && !walk.after_cr);
        walk.after_cr = c == '\r';
        if (line_break) {
            ++walk.line;
            walk.line_has_token = false;
            return walk.tokens < scan.count;
        }
        return true;
    }
    walk.after_cr = false;
    if (walk.in_token)
        return true;
    walk.in_token = true;
    if (!walk.line_has_token) {
        walk.line_has_token = true;
        walk.line_first = walk.tokens;
        if (walk.tokens < scan.count)
            scan.tokens[walk.tokens].starts_line = true;
    } else if (walk.line_first < scan.count) {
        ++scan.tokens[walk.line_first].tokens_after_on_line;
    }
    if (walk.tokens < scan.count)
        scan.tokens[walk.tokens].line = walk.line;
    ++walk.tokens;
    return true;
}

void find_lines(int fd, TokenScan& scan)
{
    lseek(fd, 0, SEEK_SET);
    LineWalk walk;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        for (ssize_t i = 0; i < got; ++i)
            if (!walk_byte(scan, walk, chunk[i]))
                return;
    }
}

bool starts_password_line(const ScannedToken& token)
{
    return token.starts_line && token.whole && is_secret_key(token.view());
}

// Every token after a password key on its line is hidden, not only the one
// right after it.
void hide_password_lines(TokenScan& scan)
{
    bool on_password_line = false;
    for (std::size_t i = 0; i < scan.count; ++i) {
        ScannedToken& token = scan.tokens[i];
        if (token.starts_line)
            on_password_line = starts_password_line(token);
        else if (on_password_line)
            token.secret = true;
    }
}

} // namespace

void scan_tokens(int fd, TokenScan& scan)
{
    lseek(fd, 0, SEEK_SET);
    read_tokens(fd, scan);
    find_lines(fd, scan);
    hide_password_lines(scan);
}

std::size_t tokens_of_position(const TokenScan& scan, std::size_t position)
{
    const std::size_t first = 3 * position;
    if (scan.count <= first)
        return 0;
    return scan.count - first < 3 ? scan.count - first : 3;
}

bool token_is(const TokenScan& scan, long index, std::string_view key)
{
    if (index < 0 || static_cast<std::size_t>(index) >= scan.count)
        return false;
    const ScannedToken& token = scan.tokens[static_cast<std::size_t>(index)];
    return !token.overlong() && token.view() == key;
}

long token_in_slot(const TokenScan& scan, std::size_t position, std::size_t slot)
{
    const std::size_t index = 3 * position + slot;
    if (index < scan.count)
        return static_cast<long>(index);
    if (scan.count <= slot)
        return -1;
    return static_cast<long>(3 * ((scan.count - 1 - slot) / 3) + slot);
}

bool same_token(const ScannedToken& a, const ScannedToken& b)
{
    return a.whole && b.whole && a.length == b.length && a.bytes == b.bytes && a.hash == b.hash &&
           a.view() == b.view();
}

bool is_own_remark(const ScannedToken& token, std::size_t position)
{
    return (token.remarks & (left_out_remark_mark | RemarkMarks{1} << position)) != 0;
}

bool is_other_remark(const ScannedToken& token, std::size_t position)
{
    return token.remarks != 0 && !is_own_remark(token, position);
}

std::size_t password_words(const ScannedToken& token)
{
    if (!starts_password_line(token))
        return 0;
    const std::size_t after = token.tokens_after_on_line;
    if (after >= 3)
        return after - 1;
    return after > 0 ? 1 : 0;
}
