// SPDX-License-Identifier: Apache-2.0
// Showing a field's content to a technician: its word, its number or its
// text, with the five secret fields masked unless asked otherwise.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "settings/record_layout.h"

enum class Secrets : bool { masked, revealed };

// The fields whose key is one of the password keys of the settings text.
bool is_secret_field(Field field);

// A key of the settings file as it is written there, brackets and all.
void print_key(std::FILE* out, std::string_view key);

// A text in double quotes; blanks stay visible, and quotes, backslashes and
// bytes outside printable ASCII are escaped.
void print_quoted(std::FILE* out, std::string_view text);
// The same without the quotes, which stay as they are: backslashes and
// bytes outside printable ASCII escaped, so that no byte reaches a terminal
// that it would act on.
void print_escaped_text(std::FILE* out, std::string_view text);

// A choice field's word (with its code when `with_code`), or its number and
// why it has no word; a text quoted; a number field as its number. A masked
// secret prints as (hidden), or as "" when empty.
void print_field_content(std::FILE* out, const PlayerSettings& settings, Field field, Secrets secrets, bool with_code);

// The words of a choice field's list, in list order.
void print_words(std::FILE* out, Field field, const char* separator);

// What follows a value that is no word of a choice field: the word it
// misses only in case, if any, and the words allowed.
void print_no_word_of_field(std::FILE* out, Field field, std::string_view value);

// The other choice field whose list holds this code, and the word for it.
bool find_code_owner(std::int32_t code, Field& owner, std::string_view& word);
