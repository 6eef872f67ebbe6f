#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Every source file of the tree names its licence in its first lines, as
# "SPDX-License-Identifier: Apache-2.0": C++, CMake, shell and Python, the
# page's script, style and HTML, and the tests' scripts. Data, documents and
# lock files carry none. The emulated board's flash (board/flash) is a
# Linux kernel module, built against the kernel's GPL-only interfaces: its
# files say GPL-2.0-only.
set -euo pipefail
cd "$1"

is_source() { # path
    case $1 in
    *.c | *.cpp | *.h | *.cmake | */CMakeLists.txt | CMakeLists.txt | */Kbuild | *.sh | *.py | *.mjs | *.js | *.css | *.html) return 0 ;;
    *.*) return 1 ;;
    esac
    head -n 1 -- "$1" | grep -qE '^#!.*\b(ba)?sh\b|^#!.*python'
}

missing=0 checked=0
while IFS= read -r -d '' path; do
    if [ ! -f "$path" ] || [ -L "$path" ]; then continue; fi
    is_source "$path" || continue
    checked=$((checked + 1))
    licence=Apache-2.0
    [[ $path == board/flash/* ]] && licence=GPL-2.0-only
    if ! head -n 3 -- "$path" | grep -qE "SPDX-License-Identifier: $licence( |\$)"; then
        echo "no SPDX licence line ($licence) in the first lines of $path"
        missing=$((missing + 1))
    fi
done < <(git ls-files -z)
echo "licence lines: $checked source files checked, $missing without"
[ "$missing" -eq 0 ]
