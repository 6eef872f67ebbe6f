#!/usr/bin/env bash
# Runs one row of cases.txt: boot_setup from the build tree in
# tools/device-sandbox on the row's device folder, then the row's checks
# against the state the run left. The result folder stays only when a
# check fails.
#   run_case.sh BOOT_SETUP CASE WORK_FOLDER
# Environment: DNS1, DNS2, DOMAIN (the build's resolver settings).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
project=$(cd "$here/../.." && pwd)
binary=$1 case_name=$2 work=$3

row=$(grep -E "^${case_name}[[:space:]]*\|" "$here/cases.txt") || { echo "no row for $case_name" >&2; exit 2; }
IFS='|' read -r _ device options checks <<<"$row"
trim() { sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' <<<"$1"; }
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

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

fill_in() { # the build's resolver settings in a check or golden file
    sed -e "s/@DNS1@/$DNS1/g" -e "s/@DNS2@/$DNS2/g" -e "s/@DOMAIN@/$DOMAIN/g"
}

addresses_of() { awk -v name="$1" '$1 == "inet" && $NF == name { print $2 }' "$result/net/ip-addr.txt"; }
link_state() {
    awk -v name="$1" '$2 ~ "^"name"(@|:)" { print ($3 ~ /[<,]UP[,>]/) ? "UP" : "DOWN" }' "$result/net/ip-link.txt"
}
routes() { sed 's/[[:space:]]*$//' "$result/net/ip-route.txt"; }

# /home, /mnt and /tmp are known from the listing of the device after the
# run; /etc/resolv.conf from its copy.
device_has() {
    grep -q "^$1"$'\t' "$result/files/listing.txt" || [ -f "$result/files$1" ]
}

check() { # kind arguments...
    local kind=$1
    shift
    local text="$*" address found
    case $kind in
    exit) [ "$(cat "$result/exit_status")" = "$1" ] || fail "exit status $(cat "$result/exit_status"), expected $1" ;;
    addr)
        found=no
        for address in $(addresses_of "$1"); do
            # shellcheck disable=SC2053 # the row's pattern is a glob
            [[ $address == $2 ]] && found=yes
        done
        [ "$found" = yes ] || fail "$1 has [$(addresses_of "$1" | paste -sd' ')], expected an address like $2"
        ;;
    noaddr) [ -z "$(addresses_of "$1")" ] || fail "$1 has addresses: $(addresses_of "$1" | paste -sd' ')" ;;
    link) [ "$(link_state "$1")" = "$2" ] || fail "$1 is $(link_state "$1"), expected $2" ;;
    route) routes | grep -qxF "$text" || fail "no route [$text] in: $(routes | paste -sd'|')" ;;
    noroute) ! routes | grep -q "^$text" || fail "a route starts with [$text]: $(routes | paste -sd'|')" ;;
    file) device_has "$1" || fail "$1 is missing" ;;
    nofile) ! device_has "$1" || fail "$1 exists" ;;
    line)
        local path=$1
        shift
        grep -qxF "$*" "$result/files$path" 2>/dev/null || fail "$path has no line [$*]"
        ;;
    same) cmp -s "$result/initial/${1##*/}" "$result/files$1" || fail "$1 changed" ;;
    golden) fill_in <"$expect/$1" | diff -u - "$result/$1" || fail "$1 differs from the expected one" ;;
    console) grep -qF "$text" "$result/console.txt" || fail "the console lacks [$text]" ;;
    noconsole) ! grep -qF "$text" "$result/console.txt" || fail "the console shows [$text]" ;;
    count)
        local count=$1
        shift
        found=$(grep -oF "$*" "$result/console.txt" | wc -l)
        [ "$found" = "$count" ] || fail "the console holds [$*] $found times, expected $count"
        ;;
    calls)
        found=$(wc -l <"$result/calls/$1.log")
        [ "$found" = "$2" ] || fail "$1 called $found times, expected $2"
        ;;
    udhcpc) [ "$(cat "$result/udhcpc_running")" = "$1" ] || fail "udhcpc running: $(cat "$result/udhcpc_running"), expected $1" ;;
    changed)
        found=$("$(dirname "$binary")/settings_record" diff --names "$result/initial/player.settings" \
            "$result/files/home/player.settings" | sort | paste -sd' ')
        [ "$found" = "$(tr ' ' '\n' <<<"${text/none/}" | sed '/^$/d' | sort | paste -sd' ')" ] ||
            fail "changed fields [$found], expected [$text]"
        ;;
    *) fail "unknown check [$kind $text]" ;;
    esac
}

IFS=';' read -ra check_list <<<"$(fill_in <<<"$checks")"
for entry in "${check_list[@]}"; do
    read -ra words <<<"$entry"
    [ ${#words[@]} -gt 0 ] && check "${words[@]}"
done

if [ "$failures" -ne 0 ]; then
    "$project/tools/sandbox/show-result" "$result"
    echo "$failures check(s) failed; the run is kept in $result"
    exit 1
fi
echo "ok: $case_name (boot_setup ran $(cat "$result/elapsed_ms") ms)"
rm -rf "$result"
