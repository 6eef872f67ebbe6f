// SPDX-License-Identifier: Apache-2.0
// The settings page's bindings built for this machine, so that the fuzz
// target calls the page's own entry points: the one thing they take from
// emscripten's header marks a function the page's script calls, which
// needs no mark here.
#pragma once

#define EMSCRIPTEN_KEEPALIVE
