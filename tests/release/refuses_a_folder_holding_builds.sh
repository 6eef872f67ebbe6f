#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# tools/release empties its release folder first, so it refuses one that
# holds a preset's build folder or the folder of them, and removes nothing.
# Scratch folders only (--builds), never the tree's own.
#   refuses_a_folder_holding_builds.sh RELEASE_TOOL
set -uo pipefail

release=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 cases=0
mkdir -p "$work/builds/web"
touch "$work/builds/web/kept"

for dest in "$work/builds/web" "$work/builds" "$work"; do
    cases=$((cases + 1))
    "$release" --builds "$work/builds" "$dest" >"$work/log" 2>&1
    status=$?
    if [ "$status" -ne 2 ] || [ ! -e "$work/builds/web/kept" ] || ! grep -q "empties its folder" "$work/log"; then
        echo "FAIL: release into $dest ended with status $status, or removed the build folder:"
        sed 's/^/  /' "$work/log"
        failures=$((failures + 1))
        touch "$work/builds/web/kept"
    fi
done
if [ "$failures" -ne 0 ]; then
    echo "$failures of $cases cases failed"
    exit 1
fi
echo "passed: $cases cases"
