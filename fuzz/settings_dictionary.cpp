// SPDX-License-Identifier: Apache-2.0
// settings_dictionary: prints the fuzz targets' dictionary of the settings
// text file, in libFuzzer's form: every key and every word of the record
// table, sorted, then the line end, the byte that cuts a text short and the
// byte-order mark some editors write before the first key. It
// is made at build time, so a key or word added to the table reaches the
// fuzzer without a second list to keep.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "settings/record_layout.h"

namespace {

void print_token(std::string_view token)
{
    std::putchar('"');
    for (const char c : token) {
        if (c == '"' || c == '\\')
            std::putchar('\\');
        std::putchar(c);
    }
    std::printf("\"\n");
}

void print_sorted(std::vector<std::string_view> tokens)
{
    std::sort(tokens.begin(), tokens.end());
    tokens.erase(std::unique(tokens.begin(), tokens.end()), tokens.end());
    for (const std::string_view token : tokens)
        print_token(token);
}

} // namespace

int main()
{
    std::vector<std::string_view> keys;
    std::vector<std::string_view> words;
    for (const FieldLayout& field_layout : record_fields) {
        keys.push_back(field_layout.key);
        for (const CodeWord& code : field_layout.codes)
            words.push_back(code.word);
    }
    std::printf("# Keys and words of the settings text file, from the record table (made at build time).\n");
    print_sorted(keys);
    print_sorted(words);
    std::printf("\"\\x0d\\x0a\"\n\"\\x00\"\n\"\\xef\\xbb\\xbf\"\n");
    return std::fflush(stdout) == 0 ? 0 : 1;
}
