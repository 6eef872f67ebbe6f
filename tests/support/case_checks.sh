# SPDX-License-Identifier: Apache-2.0
# shellcheck shell=bash
# The checks the end-to-end and the board runners share: reading a row of
# a cases.txt, filling in the build's resolver settings, and the check
# kinds that read a finished start-up the same way on both (addresses,
# links, routes, files, the console, the stand-ins' calls, the record).
# Sourced by a runner, which sets before calling run_checks:
#   net       the folder of ip's output (ip-addr.txt, ip-link.txt, ip-route.txt)
#   files     the folder holding the device's files as the run left them
#   initial   the folder holding the device folder's files before the run
#   outputs   the folder golden paths are read from
#   expect    the device folder's expect/ folder
#   console   the console's text
#   calls     the stand-ins' call logs
#   record_tool, record_before, record_after   for "changed"
# and defines device_has PATH (whether the run left PATH) and check, which
# hands every kind it does not know itself to shared_check.
# Environment: DNS1, DNS2, DOMAIN.
# shellcheck disable=SC2154 # the folders and files above are the runner's

trim() { sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' <<<"$1"; }

case_row() { # CASES_FILE CASE: prints the case's row; fails without one
    grep -E "^${2}[[:space:]]*\|" "$1" || {
        echo "no row for $2" >&2
        return 2
    }
}

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

fill_in() { # the build's resolver settings in a check or golden file
    sed -e "s/@DNS1@/$DNS1/g" -e "s/@DNS2@/$DNS2/g" -e "s/@DOMAIN@/$DOMAIN/g"
}

addresses_of() { awk -v name="$1" '$1 == "inet" && $NF == name { print $2 }' "$net/ip-addr.txt" 2>/dev/null; }
link_state() {
    awk -v name="$1" '$2 ~ "^"name"(@|:)" { print ($3 ~ /[<,]UP[,>]/) ? "UP" : "DOWN" }' "$net/ip-link.txt" 2>/dev/null
}
routes() { sed 's/[[:space:]]*$//' "$net/ip-route.txt" 2>/dev/null; }
words_sorted() { tr ' ' '\n' <<<"${1/none/}" | sed '/^$/d' | LC_ALL=C sort | paste -sd' '; }

shared_check() { # kind arguments...
    local kind=$1
    shift
    local text="$*" address found
    case $kind in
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
        grep -qxF "$*" "$files$path" 2>/dev/null || fail "$path has no line [$*]"
        ;;
    same) cmp -s "$initial/${1##*/}" "$files$1" || fail "$1 changed" ;;
    golden) fill_in <"$expect/$1" | diff -u - "$outputs/$1" || fail "$1 differs from the expected one" ;;
    console) grep -qF "$text" "$console" || fail "the console lacks [$text]" ;;
    noconsole) ! grep -qF "$text" "$console" || fail "the console shows [$text]" ;;
    calls)
        found=$(wc -l 2>/dev/null <"$calls/$1.log") || found='no log'
        [ "$found" = "$2" ] || fail "$1 called $found times, expected $2"
        ;;
    changed)
        found=$("$record_tool" diff --names "$record_before" "$record_after" | LC_ALL=C sort | paste -sd' ')
        [ "$found" = "$(words_sorted "$text")" ] || fail "changed fields [$found], expected [$text]"
        ;;
    *) fail "unknown check [$kind $text]" ;;
    esac
}

run_checks() { # the row's checks, separated by ";"
    local entry words check_list
    IFS=';' read -ra check_list <<<"$(fill_in <<<"$1")"
    for entry in "${check_list[@]}"; do
        read -ra words <<<"$entry"
        [ ${#words[@]} -eq 0 ] || check "${words[@]}"
    done
}
