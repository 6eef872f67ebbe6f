#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs one row of cases.txt: boot_setup from the build tree in
# tools/device-sandbox on the row's device folder, then the row's checks
# against the state the run left. The result folder stays only when a
# check fails.
#   run_case.sh BOOT_SETUP CASE WORK_FOLDER
# Environment: DNS1, DNS2, DOMAIN (the build's resolver settings).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
project=$(cd "$here/../.." && pwd)
# shellcheck source=SCRIPTDIR/../support/case_checks.sh
source "$project/tests/support/case_checks.sh"
binary=$1 case_name=$2 work=$3

row=$(case_row "$here/cases.txt" "$case_name") || exit 2
IFS='|' read -r _ device options checks <<<"$row"
device=$here/devices/$(trim "$device")
expect=$device/expect
read -ra options <<<"${options//@HERE@/$here}"

result=$work/$case_name
rm -rf "$result"
mkdir -p "$work"
"$project/tools/device-sandbox" --quiet --result "$result" "${options[@]}" "$binary" "$device"
status=$?
if [ "$status" -eq 77 ]; then
    rm -rf "$result"
    exit 77
fi
[ "$status" -eq 0 ] || { echo "FAIL: the sandbox itself failed (status $status)"; exit 1; }

net=$result/net files=$result/files initial=$result/initial outputs=$result
console=$result/console.txt calls=$result/calls
record_tool=$(dirname "$binary")/settings_record
record_before=$result/initial/player.settings record_after=$result/files/home/player.settings

# /home, /mnt and /tmp are known from the listing of the device after the
# run; /etc/resolv.conf from its copy.
device_has() {
    grep -q "^$1"$'\t' "$result/files/listing.txt" || [ -f "$result/files$1" ]
}

check() { # kind arguments...
    local kind=$1
    shift
    local found
    case $kind in
    exit) [ "$(cat "$result/exit_status")" = "$1" ] || fail "exit status $(cat "$result/exit_status"), expected $1" ;;
    count)
        local count=$1
        shift
        found=$(grep -oF "$*" "$console" | wc -l)
        [ "$found" = "$count" ] || fail "the console holds [$*] $found times, expected $count"
        ;;
    udhcpc) [ "$(cat "$result/udhcpc_running")" = "$1" ] || fail "udhcpc running: $(cat "$result/udhcpc_running"), expected $1" ;;
    *) shared_check "$kind" "$@" ;;
    esac
}

run_checks "$checks"

if [ "$failures" -ne 0 ]; then
    "$project/tools/sandbox/show-result" "$result"
    echo "$failures check(s) failed; the run is kept in $result"
    exit 1
fi
echo "ok: $case_name (boot_setup ran $(cat "$result/elapsed_ms") ms)"
rm -rf "$result"
