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

// A stream whose bytes reach `out` as the inside of a JSON string, escaped
// as json_string() escapes them. A line break is held back until more
// follows, so that a sentence's closing one never reaches `out`.
struct JsonSentence {
    std::FILE* out = nullptr;
    bool line_break_held = false;
};

// A JSON text being written, and the stream its sentences are printed to:
// one for the whole text, opened at its first sentence, since the report
// on a file has hundreds of them and the roster's a few for each row.
// Everything else goes to `file`, which it stands for.
struct JsonOut {
    std::FILE* file = nullptr;
    JsonSentence sentence;
    std::FILE* sentence_file = nullptr;
    operator std::FILE*() const { return file; }
};

// A growing text in memory, handed to the script as a string it frees.
struct MemoryText {
    char* text = nullptr;
    std::size_t length = 0;
    JsonOut out;
};

bool open_memory_text(MemoryText& memory);
// Closes the streams; the text stays for the caller to free.
char* close_memory_text(MemoryText& memory);

// The sentence stream of `out`, with no line break held; null when none
// can be opened. It is buffered, so that a sentence of many prints is
// escaped in one pass: flush it before `out` is written again.
std::FILE* sentence_stream(JsonOut& out);

// One sentence, printed by `print` to a stream, as a JSON string without its
// closing line break; an empty one when no stream can be opened for it.
template <typename Print>
void json_sentence(JsonOut& out, Print print)
{
    std::fputc('"', out.file);
    if (std::FILE* sentence = sentence_stream(out)) {
        print(sentence);
        std::fflush(sentence);
    }
    std::fputc('"', out.file);
}
