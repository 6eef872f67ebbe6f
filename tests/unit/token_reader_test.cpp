// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "settings/token_reader.h"

namespace {

constexpr std::size_t chunk = sizeof(TokenReader::buffer);
constexpr std::size_t slot_capacity = 32;

// What the reader must return: the runs of bytes between the six
// separators, each cut to the slot and marked when it was cut. The slot is
// read as a C string, so a zero byte ends what is seen of it.
struct Token {
    std::string text;
    bool overlong;
    bool operator==(const Token&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Token& token)
    {
        return out << testing::PrintToString(token.text) << (token.overlong ? " (cut)" : "");
    }
};

bool is_separator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::vector<Token> expected_tokens(const std::string& text)
{
    std::vector<Token> tokens;
    std::string run;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !is_separator(text[i])) {
            run += text[i];
            continue;
        }
        if (!run.empty())
            tokens.push_back({run.substr(0, slot_capacity - 1).c_str(), run.size() > slot_capacity - 1});
        run.clear();
    }
    return tokens;
}

std::vector<Token> read_tokens(const std::string& text)
{
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
    std::fflush(file);
    std::rewind(file);
    auto reader = std::make_unique<TokenReader>();
    reader->fd = fileno(file);
    std::vector<Token> tokens;
    char slot[slot_capacity];
    for (TokenRead read; (read = read_token(*reader, slot, sizeof slot)).found;)
        tokens.push_back({slot, read.overlong});
    std::fclose(file);
    return tokens;
}

struct ReaderCase {
    const char* name;
    std::function<std::string()> text;
};

// Tokens are found a machine word at a time, so every separator is tried
// at every place in a word, beside bytes that are below 0x21 or have the
// high bit set but separate nothing, and across the ends of the chunks.
const std::array<ReaderCase, 6> reader_cases = {{
    {"each_separator_at_each_word_offset",
     [] {
         std::string text;
         for (char separator : std::string(" \t\n\r\v\f"))
             for (std::size_t offset = 0; offset < 16; ++offset)
                 text += std::string(offset, 'w') + separator + "next";
         return text;
     }},
    {"control_and_high_bytes_are_token_bytes",
     [] {
         std::string text("a\x01\x1f\x0e\x1c" "b", 6);
         text += std::string("\0zero\x7f\x80\x85\xa0\xff", 10) + " ";
         text += std::string("\x21!\x20", 3) + std::string(20, '\x08') + "\x0b" "end";
         return text;
     }},
    {"separator_runs_of_every_length",
     [] {
         std::string text;
         for (std::size_t run = 1; run < 20; ++run)
             text += "t" + std::to_string(run) + std::string(run, run % 2 ? ' ' : '\n');
         return text;
     }},
    {"tokens_across_chunk_ends",
     [] {
         std::string text(chunk - 3, 'a');
         text += " bb " + std::string(chunk - 5, 'c') + "\tdddddddd" + std::string(chunk, ' ') + "e";
         return text;
     }},
    {"an_overlong_token_over_several_chunks",
     [] { return "key " + std::string(3 * chunk + 7, 'z') + "\r\nafter remark"; }},
    {"a_file_without_separators",
     [] { return std::string(chunk + 9, 'q'); }},
}};

class TokenReaderTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(TokenReaderTest, finds_the_same_tokens_as_a_byte_by_byte_split)
{
    const std::string text = GetParam().text();
    EXPECT_EQ(read_tokens(text), expected_tokens(text));
}

INSTANTIATE_TEST_SUITE_P(Texts, TokenReaderTest, testing::ValuesIn(reader_cases),
                         [](const auto& test) { return std::string(test.param.name); });

// A short file is read past its end once for every slot left, so the end,
// once met, must not be asked for again: bytes that arrive later are not
// read, and the slot keeps what it held.
TEST(TokenReaderEnd, once_met_the_end_of_the_file_stays_the_end)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_GE(std::fputs("first second", file), 0);
    std::fflush(file);
    std::rewind(file);
    auto reader = std::make_unique<TokenReader>();
    reader->fd = fileno(file);
    char slot[slot_capacity];
    ASSERT_TRUE(read_token(*reader, slot, sizeof slot).found);
    ASSERT_TRUE(read_token(*reader, slot, sizeof slot).found);
    EXPECT_FALSE(read_token(*reader, slot, sizeof slot).found);

    const char later[] = " later";
    ASSERT_EQ(pwrite(fileno(file), later, sizeof later - 1, 12), static_cast<ssize_t>(sizeof later - 1));
    for (int read = 0; read < 3; ++read)
        EXPECT_FALSE(read_token(*reader, slot, sizeof slot).found) << "read " << read << " after the end";
    EXPECT_STREQ(slot, "second");
    std::fclose(file);
}

} // namespace
