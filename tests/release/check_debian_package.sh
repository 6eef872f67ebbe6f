#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Debian package of a release folder made by tools/release, as a
# technician's Debian or Ubuntu machine takes it: its fields (name, the
# tree's version, this machine's architecture, a Depends that holds the
# package of every library player_settings loads, found through this
# machine's loader and dpkg's database); its files exactly, owned by root;
# unpacked into a scratch root, the page the same bytes as the release's
# and player_settings run from there saying the version.
#   check_debian_package.sh DIR SOURCE_DIR
set -uo pipefail

dist=$1 source=$2
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

version=$(cmake -DBOOT_SETUP_VERSION_SOURCE_DIR="$source" -P "$source/cmake/ReleaseVersion.cmake" 2>/dev/null |
    sed -n 's/^version=//p')
architecture=$(dpkg --print-architecture)
deb=$dist/player-settings_${version}_$architecture.deb
[ -f "$deb" ] || { echo "FAIL: no $deb"; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = player-settings ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Architecture)" = "$architecture" ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
echo "Depends: $depends"

dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb cannot unpack $deb"; exit 1; }
program=$root/usr/bin/player_settings

# The package that holds each library player_settings loads here, as dpkg
# knows the file (Debian 12 registers /lib/..., the loader may name /usr/lib/...).
owner() { # path
    local path candidates
    path=$(realpath "$1")
    candidates=("$1" "$path" "${path#/usr}")
    for path in "${candidates[@]}"; do
        dpkg -S "$path" 2>/dev/null | sed -n '1s/:.*//p' | grep . && return 0
    done
    return 1
}
while read -r library path; do
    package=$(owner "$path") || { fail "no package holds $library ($path)"; continue; }
    [[ ", $depends," =~ ,\ "$package"[\ ,] ]] || fail "Depends does not name $package, which holds $library"
done < <(ldd "$program" | awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 }')

contents=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' <<<"$contents" | LC_ALL=C sort)
expected='usr/bin/player_settings
usr/share/doc/player-settings/LICENSE
usr/share/doc/player-settings/THIRD-PARTY-NOTICES.md
usr/share/doc/player-settings/copyright
usr/share/player-settings/player-settings.html'
[ "$files" = "$expected" ] || fail "the package holds"$'\n'"$files"
! awk '$2 != "root/root"' <<<"$contents" | grep -q . || fail "entries not owned by root: $(awk '$2 != "root/root"' <<<"$contents")"

cmp -s "$root/usr/share/player-settings/player-settings.html" "$dist/player-settings-$version.html" ||
    fail "the package's page is not the release's player-settings-$version.html"
[[ $(file -b "$program") =~ ', stripped' ]] || fail "player_settings is not stripped"
said=$("$program" --version)
[ "$(head -n 1 <<<"$said")" = "player_settings $version, part of boot_setup" ] ||
    fail "player_settings --version from the package says"$'\n'"$said"
grep -q libcsv <<<"$said" || fail "the package's player_settings has no fleet command (--version names no libcsv)"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "passed: player-settings $version ($architecture), run from $root"
