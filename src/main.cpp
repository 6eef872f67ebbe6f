// SPDX-License-Identifier: Apache-2.0
// boot_setup: runs once at every start of the player. It takes no
// arguments; everything it needs is in the device's fixed files, and of
// its environment only PATH, which finds the tools it starts.
#include <csignal>

#include "run_state.h"
#include "start_up.h"
#include "startup/device_system.h"

int main()
{
    // A console whose reader has gone (a logger that died) must not end the
    // start-up before the network is up: a failed write is then ignored
    // like every other unchecked result. Children start with SIGPIPE at its
    // default again (see the command runner).
    std::signal(SIGPIPE, SIG_IGN);
    DeviceSystem system;
    RunState state;
    return run_start_up(state, system);
}
