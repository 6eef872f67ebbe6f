#!/usr/bin/env bash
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

board_cannot_run() {
    if [ "${CI:-}" = true ]; then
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

row=$(grep -E "^${case_name}[[:space:]]*\|" "$here/cases.txt") || { echo "no row for $case_name" >&2; exit 2; }
IFS='|' read -r _ device boots checks <<<"$row"
trim() { sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' <<<"$1"; }
device=$project/$(trim "$device")
boots=$(trim "$boots")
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
    board_make_run "$work" "$device" "$run" "$record_tool" || { echo "FAIL: the run's disks could not be made"; exit 1; }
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

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
fill_in() { sed -e "s/@DNS1@/$DNS1/g" -e "s/@DNS2@/$DNS2/g" -e "s/@DOMAIN@/$DOMAIN/g"; }
guest_file() { echo "$guest/files$1"; }
addresses_of() { awk -v name="$1" '$1 == "inet" && $NF == name { print $2 }' "$guest/net/ip-addr.txt" 2>/dev/null; }
link_state() { awk -v name="$1" '$2 == name":" { print ($3 ~ /[<,]UP[,>]/) ? "UP" : "DOWN" }' "$guest/net/ip-link.txt" 2>/dev/null; }
routes() { sed 's/[[:space:]]*$//' "$guest/net/ip-route.txt" 2>/dev/null; }
guest_has() { grep -qxF "$1" "$guest/files/listing.txt" 2>/dev/null || [ -f "$(guest_file "$1")" ]; }
stick_files() { LC_ALL=C sort "$disks/stick-listing.txt" | paste -sd' '; }
words_sorted() { tr ' ' '\n' <<<"${1/none/}" | sed '/^$/d' | LC_ALL=C sort | paste -sd' '; }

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
    addr)
        found=no
        for address in $(addresses_of "$1"); do
            # shellcheck disable=SC2053 # the row's pattern is a glob
            [[ $address == $2 ]] && found=yes
        done
        [ "$found" = yes ] || fail "$1 has [$(addresses_of "$1" | paste -sd' ')], expected an address like $2"
        ;;
    noaddr) [ -z "$(addresses_of "$1")" ] || fail "$1 has addresses: $(addresses_of "$1" | paste -sd' ')" ;;
    leased)
        local lease
        lease=$(guest_file /tmp/DHCP.txt)
        grep -qxF "interface=$1" "$lease" 2>/dev/null || fail "/tmp/DHCP.txt does not name $1"
        address=$(sed -n 's/^ip=//p' "$lease" 2>/dev/null)
        addresses_of "$1" | grep -q "^${address:-none}/" || fail "$1 lacks the leased address [$address]"
        ;;
    link) [ "$(link_state "$1")" = "$2" ] || fail "$1 is $(link_state "$1"), expected $2" ;;
    route) routes | grep -qxF "$text" || fail "no route [$text] in: $(routes | paste -sd'|')" ;;
    noroute) ! routes | grep -q "^$text" || fail "a route starts with [$text]: $(routes | paste -sd'|')" ;;
    file) guest_has "$1" || fail "$1 is missing" ;;
    nofile) ! guest_has "$1" || fail "$1 exists" ;;
    line)
        local path=$1
        shift
        grep -qxF "$*" "$(guest_file "$path")" 2>/dev/null || fail "$path has no line [$*]"
        ;;
    same) cmp -s "$run/initial/${1##*/}" "$(guest_file "$1")" || fail "$1 changed" ;;
    golden) fill_in <"$expect/$1" | diff -u - "$guest/$1" || fail "$1 differs from the expected one" ;;
    calls)
        found=$(wc -l <"$guest/calls/$1.log" 2>/dev/null) || found='no log'
        [ "$found" = "$2" ] || fail "$1 called $found times, expected $2"
        ;;
    udhcpc)
        found=no
        grep -q ' udhcpc ' "$guest/processes.txt" 2>/dev/null && found=yes
        [ -f "$guest/processes.txt" ] || found='unknown (no process list)'
        [ "$found" = "$1" ] || fail "udhcpc running: $found, expected $1"
        ;;
    changed)
        found=$("$record_tool" diff --names "$run/initial/player.settings" "$disks/home/player.settings" | LC_ALL=C sort | paste -sd' ')
        [ "$found" = "$(words_sorted "$text")" ] || fail "changed fields [$found], expected [$text]"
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
    console) grep -qF "$text" "$boot/console.txt" || fail "the console lacks [$text]" ;;
    noconsole) ! grep -qF "$text" "$boot/console.txt" || fail "the console shows [$text]" ;;
    shows) grep -qF "$text" "$run/run-board.txt" || fail "run-board's output lacks [$text]" ;;
    *) fail "unknown check [$kind $text]" ;;
    esac
}

IFS=';' read -ra check_list <<<"$(fill_in <<<"$checks")"
for entry in "${check_list[@]}"; do
    read -ra words <<<"$entry"
    [ ${#words[@]} -gt 0 ] && check "${words[@]}"
done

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
