// Where a settings text file went off its positions, and what it most likely
// lost or gained there: an entry, a token, a misspelt key or its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "settings_core/token_scan.h"

// One sentence, no line break, about the first position (0-based) of a run
// of positions whose key was not the one expected. Secret tokens are never
// shown.
void describe_misalignment(std::FILE* out, const TokenScan& scan, std::size_t position);

// What a repair does where its fix follows from the diagnosis alone.
enum class ClearRepair : std::uint8_t {
    none,
    drop_byte_order_mark,   // the bytes before the first key
    swap_pair,              // this position's entry and the next one's
    insert_missing_entries, // `count` entries before this position's token
};

// The clear repair for the first position (0-based) of a run of positions
// whose key is off, if there is one.
ClearRepair clear_repair(const TokenScan& scan, std::size_t position, std::size_t& count);
