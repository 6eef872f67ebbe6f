#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The board suite's runner.
#   run_case.sh prepare WORK                  fetch the packages, build the program and the image
#   run_case.sh case WORK RECORD_TOOL CASE    boot the board on the row's device folder and check
# A case's run folder (WORK/runs/CASE) stays only when a check fails.
# Environment: DNS1, DNS2, DOMAIN (the build's resolver settings); CI=true
# turns "cannot run here" into a failure.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
project=$(cd "$here/../.." && pwd)
# shellcheck source=SCRIPTDIR/../../board/board.sh
source "$project/board/board.sh"
# shellcheck source=SCRIPTDIR/../support/case_checks.sh
source "$project/tests/support/case_checks.sh"

board_cannot_run() {
    if board_under_ci; then
        echo "FAIL: the board cannot run on this CI machine: $*"
        exit 1
    fi
    echo "SKIP: the board cannot run here: $*"
    exit 77
}

mode=${1:?usage: run_case.sh prepare WORK | case WORK RECORD_TOOL CASE}
work=${2:?}
if [ "$mode" = prepare ]; then
    board_prepare "$work" || { echo "FAIL: the board's image could not be built"; exit 1; }
    echo "ok: image of $(board_image_size "$work") bytes ($(board_image_gzipped_size "$work") gzipped), kernel $(basename "$(board_kernel "$work")")"
    exit 0
fi
record_tool=${3:?} case_name=${4:?}
board_need_tools
[ -f "$work/image/initrd" ] || { echo "FAIL: no image in $work (the image test failed)"; exit 1; }

row=$(case_row "$here/cases.txt" "$case_name") || exit 2
IFS='|' read -r _ device boots checks <<<"$row"
device=$project/$(trim "$device")
boots=$(trim "$boots") home_fs=ext4
if [[ $boots =~ ^([0-9]+)\ on\ ([a-z0-9]+)$ ]]; then
    boots=${BASH_REMATCH[1]} home_fs=${BASH_REMATCH[2]}
fi
expect=$device/expect
run=$work/runs/$case_name

# The boots of the row; the checks read the last one.
if [ "$boots" = run-board ]; then
    "$project/tools/run-board" --work "$work" --record-tool "$record_tool" --prepared "$device" \
        >"$work/$case_name.run-board.txt" 2>&1 || { cat "$work/$case_name.run-board.txt"; echo "FAIL: run-board failed"; exit 1; }
    mkdir -p "$(dirname "$run")"
    rm -rf "$run"
    mv "$work/runs/run-board" "$run"
    mv "$work/$case_name.run-board.txt" "$run/run-board.txt"
    boot=$run/boot previous=
else
    board_make_run "$work" "$device" "$run" "$record_tool" "$home_fs" ||
        { echo "FAIL: the run's disks could not be made"; exit 1; }
    previous=
    for number in $(seq "$boots"); do
        boot=$run/boot-$number
        board_boot "$work" "$run" "boot-$number" || { echo "FAIL: the emulator did not start"; exit 1; }
        board_wait_end "$boot" 300 || echo "the board did not end within 300 s and was cut"
        board_read_disks "$run" "$boot"
        [ "$number" -eq "$boots" ] || previous=$boot
    done
fi
guest=$boot/guest disks=$boot/disks
net=$guest/net files=$guest/files initial=$run/initial outputs=$guest
console=$boot/console.txt calls=$guest/calls
record_before=$run/initial/player.settings record_after=$disks/home/player.settings

device_has() { grep -qxF "$1" "$guest/files/listing.txt" 2>/dev/null || [ -f "$guest/files$1" ]; }
stick_files() { LC_ALL=C sort "$disks/stick-listing.txt" | paste -sd' '; }

check() { # kind arguments...
    local kind=$1
    shift
    local text="$*" address found
    case $kind in
    end) [ "$(cat "$boot/end.txt")" = "$1" ] || fail "the board ended by $(cat "$boot/end.txt"), expected $1" ;;
    waited)
        local start all
        start=$(board_wall "$boot" start) all=$(board_wall "$boot" all)
        if [ -z "$start" ] || [ $((all - start)) -lt $(($1 * 1000)) ]; then
            fail "the emulator ended $((all - ${start:-0})) ms after boot_setup started, expected at least $1 s"
        fi
        # The guest's own clock, exact as it counts instructions: the start
        # script itself lasted the wait.
        found=$(awk '$1 == "S40boot_setup" { print $3 - $2 }' "$guest/times.txt" 2>/dev/null)
        awk -v took="${found:-0}" -v wait="$1" 'BEGIN { exit !(took >= wait) }' ||
            fail "the start script lasted ${found:-?} s on the guest's clock, expected at least $1 s"
        ;;
    leased)
        local lease
        lease=$files/tmp/DHCP.txt
        grep -qxF "interface=$1" "$lease" 2>/dev/null || fail "/tmp/DHCP.txt does not name $1"
        address=$(sed -n 's/^ip=//p' "$lease" 2>/dev/null)
        addresses_of "$1" | grep -q "^${address:-none}/" || fail "$1 lacks the leased address [$address]"
        ;;
    udhcpc)
        found=no
        grep -q ' udhcpc ' "$guest/processes.txt" 2>/dev/null && found=yes
        [ -f "$guest/processes.txt" ] || found='unknown (no process list)'
        [ "$found" = "$1" ] || fail "udhcpc running: $found, expected $1"
        ;;
    record)
        found=$("$record_tool" show "$disks/home/player.settings" | awk -v field="$1" '$1 == field { sub(/^[^ ]+ +/, ""); print }')
        [ "$found" = "\"$2\"" ] || [ "${found#* }" = "($2)" ] || fail "the record's $1 is [$found], expected $2"
        ;;
    untouched)
        [ -n "$previous" ] || { fail "untouched needs a boot before"; return; }
        cmp -s "$previous/disks/home/player.settings" "$disks/home/player.settings" || fail "the record's bytes changed"
        diff -u "$previous/disks/record-times.txt" "$disks/record-times.txt" || fail "the record was written again"
        ;;
    clean)
        [ "$(cat "$disks/fsck-before.status")" = 0 ] || fail "/home was not consistent: $(tail -1 "$disks/fsck-before.txt")"
        [ "$(cat "$disks/home-state.txt")" = "unmounted cleanly" ] || fail "/home: $(cat "$disks/home-state.txt")"
        ;;
    stick) [ "$(stick_files)" = "$(words_sorted "$text")" ] || fail "the stick holds [$(stick_files)], expected [$text]" ;;
    shows) grep -qF "$text" "$run/run-board.txt" || fail "run-board's output lacks [$text]" ;;
    *) shared_check "$kind" "$@" ;;
    esac
}

run_checks "$checks"

if [ "$failures" -ne 0 ]; then
    "$project/board/show-run" "$run" "$(basename "$boot")" "$record_tool"
    echo "$failures check(s) failed; the run is kept in $run"
    exit 1
fi
start=$(board_wall "$boot" start) end=$(board_wall "$boot" end) lease=$(board_wall "$boot" lease)
lease_text=none
[ -z "$lease" ] || lease_text="$((lease - start)) ms after its start"
echo "ok: $case_name (this machine's clock: boot_setup started ${start:-?} ms after the emulator," \
    "its script took $((${end:-0} - ${start:-0})) ms, lease $lease_text; the emulator ran $(board_wall "$boot" all) ms)"
rm -rf "$run"
