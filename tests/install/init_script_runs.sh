#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# Runs the installed start-up script inside the image folder (chroot), the
# program replaced by a stand-in that records the folder it was started
# from: the picture tool's relative paths resolve only from there. The real
# program is never run here.
set -u
# Skipped without root, except under CI (CI set), where it fails.
if [ "$(id -u)" -ne 0 ]; then
	case ${CI:-} in
	'' | 0 | false)
		echo "SKIP: chroot into the image needs root"
		exit 77
		;;
	esac
	echo "FAIL: chroot into the image needs root (under CI this test must run)"
	exit 1
fi
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$(dirname "$0")/common.sh"

# The image's shell: this machine's /bin/sh with the libraries it loads.
mkdir -p "$image/bin"
cp -L /bin/sh "$image/bin/sh"
for library in $(ldd /bin/sh | grep -o '/[^ ]*'); do
	mkdir -p "$image$(dirname "$library")"
	cp -L "$library" "$image$library"
done
printf '#!/bin/sh\npwd >>/started_from\n' >"$image$binary_path"
chmod 755 "$image$binary_path"

run_init() { # argument -> exit status
	chroot "$image" /bin/sh "$init_path" "$@" >"$image/console" 2>&1
}

mkdir -p "$image$picture_dir"
run_init start || fail "start exited with $?"
[ "$(cat "$image/started_from" 2>/dev/null)" = "$picture_dir" ] ||
	fail "start ran the program from '$(cat "$image/started_from" 2>/dev/null)', not $picture_dir"

# stop (and a second start request's counterpart) runs nothing.
rm -f "$image/started_from"
run_init stop || fail "stop exited with $?"
[ -e "$image/started_from" ] && fail "stop ran the program"

# A missing picture folder costs the picture, not the network setup.
rm -rf "$image$picture_dir"
run_init start || fail "start without the picture folder exited with $?"
[ -e "$image/started_from" ] || fail "start without the picture folder did not run the program"

finish
