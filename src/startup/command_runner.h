// SPDX-License-Identifier: Apache-2.0
// Starting the outside tools. Fixed command lines go through /bin/sh (some
// rely on it for "&" or ">"); anything that carries a settings value is
// started directly, so no shell ever sees the value. Every tool starts with
// no signal blocked and every signal at its default.
#pragma once

#include <span>

// Hands the line unchanged to "/bin/sh -c" and waits for the shell.
void run_shell(const char* command_line);
// Starts the tool found on PATH with these arguments and waits for it.
void run_program(const char* tool, std::span<const char* const> arguments);
