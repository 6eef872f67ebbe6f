#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# The files of the device image, their modes, and the start-up script's
# folder and program path.
set -u
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$(dirname "$0")/common.sh"

expect_file() { # path mode
	if [ ! -f "$image$1" ]; then
		fail "$1 not installed"
	elif [ "$(stat -c %a "$image$1")" != "$2" ]; then
		fail "$1 has mode $(stat -c %a "$image$1"), not $2"
	fi
}

expect_file "$binary_path" 755
cmp -s "$built_binary" "$image$binary_path" || fail "$binary_path is not the program built here"

expect_file "$init_path" 755
init=$image$init_path
sh -n "$init" || fail "$init_path is not a valid shell script"
grep -q '@' "$init" && fail "$init_path keeps an unreplaced @setting@"
grep -qxF "program=$binary_path" "$init" || fail "$init_path does not start $binary_path"
grep -qxF "picture_dir=$picture_dir" "$init" || fail "$init_path does not run from $picture_dir"

if [ -n "$udhcpc_source" ]; then
	expect_file "$udhcpc_path" 755
	cmp -s "$udhcpc_source" "$image$udhcpc_path" || fail "$udhcpc_path differs from device/udhcpc.script"
fi

# Nothing else: a firmware image takes the folder as it is.
expected=$(printf '%s\n' "$binary_path" "$init_path" ${udhcpc_source:+"$udhcpc_path"} | sort)
found=$(cd "$image" && find . -type f -o -type l | sed 's/^\.//' | sort)
[ "$found" = "$expected" ] || fail "image holds other files:"$'\n'"$found"

finish
