#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs shellcheck on every shell script of the source tree: files named
# *.sh and files whose first line starts sh or bash. A finding is kept only
# where the script says why, with a disable directive beside it, or where
# EXCEPTIONS lists it ("path SC#### reason" lines) for a script whose fix
# is pending, and only while the script still needs it.
#   tests/lint/shellcheck_scripts.sh SOURCE_DIR EXCEPTIONS
set -uo pipefail

source_dir=$1 exceptions=$(realpath "$2")
command -v shellcheck >/dev/null || {
    echo "shellcheck is missing (Debian package shellcheck; tools/install-packages installs it)"
    exit 1
}
cd "$source_dir" || exit 1

is_shell_script() { # path
    case $1 in
    *.sh) return 0 ;;
    esac
    head -n 1 "$1" | grep -qE '^#!(/usr/bin/env +|/bin/|/usr/bin/)(ba)?sh( |$)'
}

scripts=()
while IFS= read -r -d '' path; do
    is_shell_script "$path" && scripts+=("${path#./}")
done < <(find . \( -name build -o -name .git -o -name node_modules \) -prune -o -type f -print0 | LC_ALL=C sort -z)

# One run for the scripts without pending exceptions, one for each with.
plain=() status=0
for script in "${scripts[@]}"; do
    excluded=$(awk -v path="$script" '$1 == path { printf "%s%s", sep, $2; sep = "," }' "$exceptions")
    if [ -z "$excluded" ]; then
        plain+=("$script")
    else
        shellcheck -x --exclude="$excluded" "$script" || status=1
        # An exception the script no longer needs goes from the list.
        if shellcheck -x "$script" >/dev/null; then
            echo "$script: passes without its pending exceptions; remove its lines from $exceptions"
            status=1
        fi
    fi
done
shellcheck -x "${plain[@]}" || status=1
echo "shellcheck: ${#scripts[@]} scripts checked"
# The search must keep finding the tree's scripts.
[ "${#scripts[@]}" -ge 30 ] || { echo "only ${#scripts[@]} scripts found"; exit 1; }
exit "$status"
