#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# tools/release run a second time on the same builds, into another folder,
# later, under another umask and time zone, makes the same files, byte for
# byte: archives owe nothing to the time of the run, the caller's umask or
# zone, or the order a folder lists its files in.
#   second_release_is_identical.sh RELEASE_TOOL FIRST_DIR SECOND_DIR
set -uo pipefail

release=$1 first=$2 second=$3
rm -rf "$second"
(umask 077 && TZ=Pacific/Kiritimati "$release" "$second") >"$second.log" 2>&1 || {
    cat "$second.log"
    echo "FAIL: the second release failed"
    exit 1
}
different=$(diff -rq "$first" "$second")
if [ -n "$different" ]; then
    echo "FAIL: the second release differs:"
    echo "$different"
    exit 1
fi
echo "passed: $(find "$first" -type f | wc -l) files the same, byte for byte"
