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

// One sentence, printed by `print` to a stream, as a JSON string without its
// closing line break; an empty one when no memory is left for it.
template <typename Print>
void json_sentence(std::FILE* out, Print print)
{
    MemoryText sentence;
    if (!open_memory_text(sentence)) {
        json_string(out, "");
        return;
    }
    print(sentence.out);
    close_memory_text(sentence);
    std::string_view text(sentence.text, sentence.length);
    if (text.ends_with('\n'))
        text.remove_suffix(1);
    json_string(out, text);
    std::free(sentence.text);
}
