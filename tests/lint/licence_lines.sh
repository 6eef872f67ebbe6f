#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Every source file of the tree names its licence in its first lines, as
# "SPDX-License-Identifier: Apache-2.0": C and C++ sources and headers,
# CMake, the page's script, style and HTML, and every script whatever its
# language (a file whose first line is "#!", or named .sh, .py, .pl, .js,
# .mjs). Data, documents and lock files carry none. The emulated board's
# flash (board/flash) is a Linux kernel module, built against the kernel's
# GPL-only interfaces: its files say GPL-2.0-only.
# The tree is walked, not asked of git, so the check runs the same in a
# checkout and in the source archive; build folders, node_modules and
# caches are left out. A run that finds no source file fails.
#   tests/lint/licence_lines.sh SOURCE_DIR
set -euo pipefail
cd "$1"

is_source() { # path
    case ${1##*/} in
    *.c | *.cc | *.cpp | *.h | *.hpp | *.cmake | CMakeLists.txt | Kbuild | *.sh | *.py | *.pl | *.mjs | *.js | *.css | *.html | *.in) return 0 ;;
    esac
    local first=''
    IFS= read -r -n 2 first <"$1" || true
    [ "$first" = '#!' ]
}

missing=0 checked=0
while IFS= read -r -d '' path; do
    path=${path#./}
    is_source "$path" || continue
    checked=$((checked + 1))
    licence=Apache-2.0
    [[ $path == board/flash/* ]] && licence=GPL-2.0-only
    if ! head -n 3 -- "$path" | grep -qE "SPDX-License-Identifier: $licence( |\$)"; then
        echo "no SPDX licence line ($licence) in the first lines of $path"
        missing=$((missing + 1))
    fi
done < <(find . \( -name build -o -name node_modules -o -name .git -o -name __pycache__ \) -prune \
    -o -type f -print0 | LC_ALL=C sort -z)
echo "licence lines: $checked source files checked, $missing without"
[ "$checked" -gt 0 ] || { echo "no source file found under $PWD"; exit 1; }
[ "$missing" -eq 0 ]
