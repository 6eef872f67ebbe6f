#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# tools/release refuses a build folder made with a self-check switch on,
# each switch the tree lists, set in the cache or defined in the compile
# flags, before it builds or packages anything, saying which switch; and
# cpack in such a folder refuses too. The folder is a scratch one
# configured with the release preset (tools/release --builds).
#   refuses_self_check_builds.sh SOURCE_DIR
set -uo pipefail

source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 cases=0

configure() { # cmake-options...
    cmake --preset release -S "$source" -B "$work/builds/release" "$@" >"$work/configure.log" 2>&1 ||
        { cat "$work/configure.log"; echo "FAIL: configuring with $* failed"; exit 1; }
}

expect_refusal() { # name switch
    local status
    cases=$((cases + 1))
    "$source/tools/release" --builds "$work/builds" "$work/dist" >"$work/release.log" 2>&1
    status=$?
    if [ "$status" -eq 0 ] || ! grep -q "$2" "$work/release.log" || [ -e "$work/dist" ] ||
        [ -e "$work/builds/release/boot_setup" ]; then
        echo "FAIL: $1: tools/release ended with status $status, built or packaged, or did not name $2:"
        sed 's/^/  /' "$work/release.log"
        failures=$((failures + 1))
    fi
}

configure
mapfile -t switches < <(sed -n 's/^BOOT_SETUP_SELF_CHECK_SWITCHES:INTERNAL=//p' "$work/builds/release/CMakeCache.txt" | tr ';' '\n')
[ ${#switches[@]} -ge 3 ] || { echo "FAIL: the cache lists the self-check switches ${switches[*]}"; exit 1; }
for switch in "${switches[@]}"; do
    off=()
    for other in "${switches[@]}"; do
        off+=("-D$other=OFF")
    done
    configure "${off[@]}" "-D$switch=ON"
    expect_refusal "${switch}_on_in_the_cache" "$switch"
    cases=$((cases + 1))
    if (cd "$work/builds/release" && cpack -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1) ||
        ! grep -q "$switch" "$work/cpack.log"; then
        echo "FAIL: cpack made a package of a build with $switch on, or did not name it:"
        sed 's/^/  /' "$work/cpack.log"
        failures=$((failures + 1))
    fi
done
configure "${off[@]}" "-DCMAKE_CXX_FLAGS=-D${switches[1]}"
expect_refusal "${switches[1]}_defined_in_the_compile_flags" "${switches[1]}"

if [ "$failures" -ne 0 ]; then
    echo "$failures of $cases cases failed"
    exit 1
fi
echo "passed: $cases cases (${switches[*]})"
