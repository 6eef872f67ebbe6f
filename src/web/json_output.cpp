// SPDX-License-Identifier: Apache-2.0
#include "web/json_output.h"

namespace {

bool needs_escape(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return c == '"' || c == '\\' || byte < 0x20 || byte == 0x7F;
}

} // namespace

// Runs of bytes that need no escape go out in one call each rather than a
// call a byte: the report on a file is tens of kilobytes.
void json_string(std::FILE* out, std::string_view text)
{
    std::fputc('"', out);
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
    std::fputc('"', out);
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

void json_member(std::FILE* out, const char* name, bool flag, bool first)
{
    json_name(out, name, first);
    std::fputs(flag ? "true" : "false", out);
}

bool open_memory_text(MemoryText& memory)
{
    memory.out = open_memstream(&memory.text, &memory.length);
    return memory.out != nullptr;
}

char* close_memory_text(MemoryText& memory)
{
    std::fclose(memory.out);
    memory.out = nullptr;
    return memory.text;
}
