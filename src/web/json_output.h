// SPDX-License-Identifier: Apache-2.0
// Results for the page's script, written as JSON to a stream. Texts go out
// as their bytes, with quotes, backslashes and control bytes escaped.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

void json_string(std::FILE* out, std::string_view text);
void json_member(std::FILE* out, const char* name, std::string_view text, bool first = false);
void json_member(std::FILE* out, const char* name, long number, bool first = false);
void json_member(std::FILE* out, const char* name, bool flag, bool first = false);
void json_name(std::FILE* out, const char* name, bool first = false);

// A growing text in memory, handed to the script as a string it frees.
struct MemoryText {
    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* out = nullptr;
};

bool open_memory_text(MemoryText& memory);
// Closes the stream; the text stays for the caller to free.
char* close_memory_text(MemoryText& memory);

// A stream whose bytes reach `out` as the inside of a JSON string, escaped
// as json_string() escapes them. A line break is held back until more
// follows, so that a sentence's closing one never reaches `out`.
struct JsonSentence {
    std::FILE* out = nullptr;
    bool line_break_held = false;
};

// Unbuffered, so each print reaches `out` at once; null when no stream can
// be opened.
std::FILE* open_json_sentence(JsonSentence& sentence);

// One sentence, printed by `print` to a stream, as a JSON string without its
// closing line break; an empty one when no stream can be opened for it.
// The sentence goes to `out` as it is printed: the report on a file has
// hundreds of them, and a stream in memory of its own for each would cost
// more than the report.
template <typename Print>
void json_sentence(std::FILE* out, Print print)
{
    std::fputc('"', out);
    JsonSentence sentence{out};
    if (std::FILE* text = open_json_sentence(sentence)) {
        print(text);
        std::fclose(text);
    }
    std::fputc('"', out);
}
