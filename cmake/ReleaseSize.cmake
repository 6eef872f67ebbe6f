# SPDX-License-Identifier: Apache-2.0
# Size of the shipped binary (the release build, MinSizeRel). What costs
# bytes in boot_setup is its constant tables of fields, codes, entries and
# commands: they hold about 400 pointers, and a position-independent
# executable carries a load-time relocation for each (10 KiB on x86-64,
# more than the tables themselves). The image links boot_setup at a fixed
# address instead. It throws no exceptions, so it needs no unwind tables,
# and it exports nothing (MIPS otherwise lists every global symbol in the
# dynamic symbol table).
set(shipped_release $<CONFIG:MinSizeRel>)
foreach(target player_settings_core start_up_phases boot_setup_core boot_setup)
    target_compile_options(${target} PRIVATE
        $<${shipped_release}:-fno-asynchronous-unwind-tables$<SEMICOLON>-fvisibility=hidden>)
endforeach()
target_link_options(boot_setup PRIVATE $<${shipped_release}:-no-pie>)
