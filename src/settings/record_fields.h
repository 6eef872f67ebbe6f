// SPDX-License-Identifier: Apache-2.0
// Reading and writing one known field of the record at its own width.
#pragma once

#include <cstdint>
#include <string_view>

#include "settings/record_layout.h"

// A choice or number field's content: u8 and u16 fields read as unsigned.
std::int32_t read_code(const PlayerSettings& settings, Field field);
void write_code(PlayerSettings& settings, Field field, std::int32_t code);

// A text field up to its terminator; a room without one reads as the whole
// room, so nothing ever reads past it.
std::string_view read_text(const PlayerSettings& settings, Field field);
// Writes the text and one terminating zero, and leaves the rest of the room
// as it was. A text that does not fit its room with the terminator is not
// written at all; the result says whether it was.
bool write_text(PlayerSettings& settings, Field field, std::string_view text);

// The word of a choice field's list with this code, or empty.
std::string_view word_for_code(Field field, std::int32_t code);
// The code of a word of the field's list (exact, case-sensitive), or -1.
std::int32_t code_for_word(Field field, std::string_view word);
