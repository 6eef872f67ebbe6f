// SPDX-License-Identifier: Apache-2.0
// The least program built like boot_setup: it only waits a second, long
// enough to be measured the same way. Its figures are what the C library,
// the loader and the ELF file cost before boot_setup does anything.
#include <unistd.h>

int main()
{
    sleep(1);
}
