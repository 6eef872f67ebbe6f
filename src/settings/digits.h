// SPDX-License-Identifier: Apache-2.0
// The one test for a decimal digit that the readers of numbers share: the
// driver's status values, dotted quads, ports. It takes an int, so that a
// byte from getc() and EOF need no cast.
#pragma once

constexpr bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}
