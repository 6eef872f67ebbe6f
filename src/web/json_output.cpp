// SPDX-License-Identifier: Apache-2.0
#include "web/json_output.h"

namespace {

// Writes JSON piece by piece to a stdio stream; brackets, and the flag that drops the first
// member's comma, are up to the caller. Plain strings and printed sentences share one escaper,
// which sentences reach through a custom stream that calls write_sentence. That stream is opened
// once per JsonOut and reused, so it must be flushed after each sentence and closed before the
// file it feeds.
bool needs_escape(char c)
{
    // Where char is signed, UTF-8 bytes would be negative and so below 0x20; the cast lets them
    // pass unescaped.
    const auto byte = static_cast<unsigned char>(c);
    return c == '"' || c == '\\' || byte < 0x20 || byte == 0x7F;
}

// Runs of bytes that need no escape go out in one call each rather than a
// call a byte: the report on a file is tens of kilobytes.
void write_escaped(std::FILE* out, std::string_view text)
{
    while (!text.empty()) {
        std::size_t plain = 0;
        while (plain < text.size() && !needs_escape(text[plain]))
            ++plain;
        std::fwrite(text.data(), 1, plain, out);
        text.remove_prefix(plain);
        if (text.empty())
            break;
        const char c = text.front();
        if (c == '"' || c == '\\')
            std::fprintf(out, "\\%c", c);
        else
            std::fprintf(out, "\\u%04x", static_cast<unsigned char>(c));
        text.remove_prefix(1);
    }
}

ssize_t write_sentence(void* cookie, const char* bytes, std::size_t size)
{
    auto& sentence = *static_cast<JsonSentence*>(cookie);
    if (size == 0)
        return 0;
    if (sentence.line_break_held)
        write_escaped(sentence.out, "\n");
    std::string_view text(bytes, size);
    sentence.line_break_held = text.ends_with('\n');
    if (sentence.line_break_held)
        text.remove_suffix(1);
    write_escaped(sentence.out, text);
    return static_cast<ssize_t>(size);
}

} // namespace

void json_string(std::FILE* out, std::string_view text)
{
    std::fputc('"', out);
    write_escaped(out, text);
    std::fputc('"', out);
}

std::FILE* sentence_stream(JsonOut& out)
{
    if (out.sentence_file == nullptr) {
        out.sentence.out = out.file;
        out.sentence_file = fopencookie(&out.sentence, "w", {nullptr, write_sentence, nullptr, nullptr});
    }
    out.sentence.line_break_held = false;
    return out.sentence_file;
}

void json_name(std::FILE* out, const char* name, bool first)
{
    std::fprintf(out, "%s\"%s\":", first ? "" : ",", name);
}

void json_member(std::FILE* out, const char* name, std::string_view text, bool first)
{
    json_name(out, name, first);
    json_string(out, text);
}

void json_member(std::FILE* out, const char* name, long number, bool first)
{
    json_name(out, name, first);
    std::fprintf(out, "%ld", number);
}

// A bare string literal would choose this overload, since pointer to bool beats the conversion to
// string_view; wrap literals in std::string_view.
void json_member(std::FILE* out, const char* name, bool flag, bool first)
{
    json_name(out, name, first);
    std::fputs(flag ? "true" : "false", out);
}

bool open_memory_text(MemoryText& memory)
{
    memory.out.file = open_memstream(&memory.text, &memory.length);
    return memory.out.file != nullptr;
}

char* close_memory_text(MemoryText& memory)
{
    // Closing flushes what is still buffered into memory.out.file, so that file must still be
    // open; closing it afterwards settles text and length.
    if (memory.out.sentence_file != nullptr)
        std::fclose(memory.out.sentence_file);
    std::fclose(memory.out.file);
    memory.out = JsonOut{};
    return memory.text;
}
