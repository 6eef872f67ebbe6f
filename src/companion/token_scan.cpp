/*
 * Reads tokens through the player's own reader into a fixed table, marking those that follow a
 * password key, and answers later questions from that table alone.
 */
#include "companion/token_scan.h"

#include "settings/text_import.h"
#include "settings/token_reader.h"

void scan_tokens(int fd, TokenScan& scan)
{
    TokenReader reader;
    reader.fd = fd;
    scan.count = 0;
    scan.more = false;
    bool after_secret_key = false;
    while (scan.count < scan.tokens.size()) {
        ScannedToken& token = scan.tokens[scan.count];
        const TokenRead read = read_token(reader, token.text, sizeof token.text);
        if (!read.found)
            return;
        token.overlong = read.overlong;
        token.secret = after_secret_key;
        // Updated only after the line above has used the previous value, so the mark lands on the
        // token behind the key.
        after_secret_key = !read.overlong && is_secret_key(token.view());
        ++scan.count;
    }
    char scratch[2];
    scan.more = read_token(reader, scratch, sizeof scratch).found;
}

std::size_t tokens_of_position(const TokenScan& scan, std::size_t position)
{
    const std::size_t first = 3 * position;
    if (scan.count <= first)
        return 0;
    // With 8 tokens kept, position 2 starts at 6 and has 2; position 3 starts at 9 and has 0.
    return scan.count - first < 3 ? scan.count - first : 3;
}

bool token_is(const TokenScan& scan, long index, std::string_view key)
{
    if (index < 0 || static_cast<std::size_t>(index) >= scan.count)
        return false;
    const ScannedToken& token = scan.tokens[static_cast<std::size_t>(index)];
    return !token.overlong && token.view() == key;
}
