// SPDX-License-Identifier: Apache-2.0
#include "web/json_output.h"

void json_string(std::FILE* out, std::string_view text)
{
    std::fputc('"', out);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            std::fprintf(out, "\\%c", c);
        else if (byte < 0x20 || byte == 0x7F)
            std::fprintf(out, "\\u%04x", byte);
        else
            std::fputc(c, out);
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
