#!/usr/bin/env bash
# Every source file of the tree names its licence in its first lines, as
# "SPDX-License-Identifier: Apache-2.0": C++, CMake, shell and Python, the
# page's script, style and HTML, and the tests' scripts. Data, documents and
# lock files carry none.
set -euo pipefail
cd "$1"

is_source() { # path
    case $1 in
    *.cpp | *.h | *.cmake | */CMakeLists.txt | CMakeLists.txt | *.sh | *.py | *.mjs | *.js | *.css | *.html) return 0 ;;
    *.*) return 1 ;;
    esac
    head -n 1 -- "$1" | grep -qE '^#!.*\b(ba)?sh\b|^#!.*python'
}

missing=0 checked=0
while IFS= read -r -d '' path; do
    if [ ! -f "$path" ] || [ -L "$path" ]; then continue; fi
    is_source "$path" || continue
    checked=$((checked + 1))
    if ! head -n 3 -- "$path" | grep -q 'SPDX-License-Identifier: Apache-2.0'; then
        echo "no SPDX licence line in the first lines of $path"
        missing=$((missing + 1))
    fi
done < <(git ls-files -z)
echo "licence lines: $checked source files checked, $missing without"
[ "$missing" -eq 0 ]
