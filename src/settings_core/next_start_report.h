// SPDX-License-Identifier: Apache-2.0
// The dry run of a start in the technician's words: each step as a line,
// the resolver file's bytes, the network and the time the start can take.
// The command line prints them; the settings editor page shows the same
// lines.
#pragma once

#include <cstdio>
#include <string_view>

#include "settings_core/dry_run.h"

// The step's word: "shell", "run", "wait", or what is done with a file.
std::string_view step_word(const StartStep& step);

// What the step does, without its word and without a line break: the shell
// line as written, a program with each argument in brackets (secret values
// masked unless revealed), "2 s", or the file's path.
void print_step(std::FILE* out, const NextStart& start, const StartStep& step, Secrets secrets);

// The resolver file's bytes, a line each, indented by `indent`; bytes
// outside printable ASCII escaped (\t, \\, \xHH).
void print_resolver_lines(std::FILE* out, const NextStart& start, const char* indent);

// One sentence each, with its line break: the network (or the restart, or
// that nothing of the network runs), then the time the start waits.
void print_network_sentence(std::FILE* out, const NextStart& start);
void print_time_sentence(std::FILE* out, const NextStart& start);
