// boot_setup: runs once at every start of the player. It takes no
// arguments and reads no environment; everything it needs is in the
// device's fixed files.
#include "run_state.h"
#include "start_up.h"
#include "startup/device_system.h"

int main()
{
    DeviceSystem system;
    RunState state;
    return run_start_up(state, system);
}
