// Where a settings text file went off its positions, and what it most likely
// lost or gained there: an entry, a token, a misspelt key or its end.
#pragma once

#include <cstddef>
#include <cstdio>

#include "companion/token_scan.h"

// One sentence, no line break, about the first position (0-based) of a run
// of positions whose key was not the one expected. Secret tokens are never
// shown.
void describe_misalignment(std::FILE* out, const TokenScan& scan, std::size_t position);
