// SPDX-License-Identifier: Apache-2.0
// Each step of a dry-run start as a sentence a technician reads: "Give eth0
// the address 198.51.100.20 with mask 255.255.255.0" for the command that
// does it. The sentences come from one table keyed by the step (the fixed
// shell lines of the start, the programs by their fixed arguments, the
// device files); a step without a row gets a plain generic sentence. The
// same table says which settings field a step uses, so that a warning on
// the field can stand beside the step.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>

#include "settings_core/dry_run.h"

// The sentence, without a line break: a secret value in it shows as
// "(hidden)" unless revealed.
void print_step_sentence(std::FILE* out, const NextStart& start, const StartStep& step, Secrets secrets);

// Whether the table holds the step, or only the generic sentence fits it.
bool has_own_sentence(const NextStart& start, const StartStep& step);

// The settings fields whose values the step hands on (at most two); the
// count written to `fields`.
std::size_t fields_of_step(const NextStart& start, const StartStep& step, std::span<Field, 2> fields);
