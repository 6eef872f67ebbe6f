# SPDX-License-Identifier: Apache-2.0
# shellcheck shell=bash disable=SC2034 # the arguments are the sourcing test's
# Installs the build tree into a fresh temporary image folder ($image) the
# way a firmware build does. Sourced by the install tests; the folder is
# kept only when the test fails.
cmake_command=$1 build_dir=$2 built_binary=$3 binary_path=$4 init_path=$5 picture_dir=$6
udhcpc_path=$7 udhcpc_source=$8

image=$(mktemp -d "${TMPDIR:-/tmp}/boot_setup-image.XXXXXX")
failures=0
fail() {
	echo "FAIL: $*"
	failures=$((failures + 1))
}
finish() {
	if [ "$failures" -eq 0 ]; then
		rm -rf "$image"
		echo "passed"
		exit 0
	fi
	echo "$failures failure(s); image kept in $image"
	exit 1
}

DESTDIR=$image "$cmake_command" --install "$build_dir" >"$image.log" 2>&1 || {
	cat "$image.log"
	fail "cmake --install failed"
	finish
}
rm -f "$image.log"
