// SPDX-License-Identifier: Apache-2.0
// Every sure repair of a settings text file, made one after another until
// none is left: the repairs the settings editor page offers one click at a
// time, made by the same code. What no repair can decide stays as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "settings/record_layout.h"

// A settings text file in memory, owned: free it with free_repaired_text.
struct RepairedText {
    std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
    std::size_t repairs = 0; // how many were made
    std::span<const std::uint8_t> view() const { return {bytes, length}; }
};

// Makes every sure repair of `text` on `record` (the player's when
// `with_record`, else a blank one), the first position's first; `log`
// receives each repair's words, one a line after `lead`, as it is made.
// False when memory runs out.
bool repair_every_sure(std::span<const std::uint8_t> text, const PlayerSettings& record, bool with_record,
                       RepairedText& repaired, std::FILE* log, const char* lead);

void free_repaired_text(RepairedText& repaired);
