#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The licence check on small trees of its own, without git: a script of
# each language without the line is named, build folders and node_modules
# are left out, and a tree with no source file fails.
#   tests/lint/licence_lines_cases.sh CHECK
set -uo pipefail
check=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

expect() { # name, status wanted, output line wanted (or ''), tree
    local name=$1 wanted=$2 line=$3 tree=$4 output status
    output=$("$check" "$tree" 2>&1)
    status=$?
    if [ "$status" -ne "$wanted" ] || { [ -n "$line" ] && ! grep -qxF -- "$line" <<<"$output"; }; then
        echo "FAIL $name: status $status (wanted $wanted), output:"
        echo "$output"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

good=$work/good
mkdir -p "$good/tools" "$good/build" "$good/web/node_modules/x"
printf '#!/usr/bin/perl\n# SPDX-License-Identifier: Apache-2.0\n' >"$good/tools/run-perl"
printf '// SPDX-License-Identifier: Apache-2.0\n' >"$good/main.cpp"
printf 'no licence, but data\n' >"$good/cases.txt"
printf '#!/bin/sh\n' >"$good/build/made-by-the-build"
printf 'export {}\n' >"$good/web/node_modules/x/index.mjs"
expect "a tree whose sources all carry the line passes, build and node_modules left out" 0 \
    "licence lines: 2 source files checked, 0 without" "$good"

for script in 'tools/any-script:#!/usr/bin/env node' 'tools/old.pl:print 1;' 'tools/make.py:#!/usr/bin/python3' \
    'web/page.mjs:export {};' 'cmake/Find.cmake:set(X 1)' 'src/a.h:#pragma once'; do
    name=${script%%:*}
    tree=$work/tree-${name//\//_}
    cp -r "$good" "$tree"
    mkdir -p "$tree/$(dirname "${script%%:*}")"
    printf '%s\n' "${script#*:}" >"$tree/${script%%:*}"
    expect "${script%%:*} without the line is named" 1 \
        "no SPDX licence line (Apache-2.0) in the first lines of ${script%%:*}" "$tree"
done

mkdir "$work/empty"
expect "a tree with no source file fails" 1 "" "$work/empty"

echo "licence check cases: $failures failed"
[ "$failures" -eq 0 ]
