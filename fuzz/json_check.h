// SPDX-License-Identifier: Apache-2.0
// Whether a text the page's script hands to JSON.parse is one JSON value.
// Strings may hold any byte from 0x20 up except an unescaped quote or
// backslash: the script decodes the bytes as UTF-8 first, replacing what is
// not, so they need not be valid UTF-8.
#pragma once

#include <string_view>

bool is_json(std::string_view text);
