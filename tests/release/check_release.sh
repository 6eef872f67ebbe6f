#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks a release folder made by tools/release: every file it must hold and
# SHA256SUMS over them; each target's archive unpacked, holding exactly the
# install tree, the start-up script naming the program it holds, and
# programs built for the architecture in the archive's name, stripped,
# needing only the C library (boot_setup); the page's About naming the
# version; the source archive without build folders.
#   check_release.sh DIR VERSION
set -uo pipefail

dist=$1 version=$2
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What `file` says of each target's programs: word size, byte order, machine.
declare -A machine=(
    [x86_64]='ELF 64-bit LSB .*x86-64'
    [mipsel]='ELF 32-bit LSB .*MIPS'
    [mips]='ELF 32-bit MSB .*MIPS'
    [armhf]='ELF 32-bit LSB .*ARM, EABI5'
)
tree='etc/init.d/S40boot_setup
usr/bin/boot_setup
usr/bin/player_settings
usr/share/doc/boot_setup/LICENSE
usr/share/doc/boot_setup/THIRD-PARTY-NOTICES.md
usr/share/udhcpc/default.script'

expected="boot_setup-$version-source.tar.gz
CHANGELOG.md
LGPL-2.1.txt
LICENSE
SHA256SUMS
THIRD-PARTY-NOTICES.md
player-settings-$version.html"
for target in "${!machine[@]}"; do
    expected+=$'\n'"boot_setup-$version-$target.tar.gz"
done
found=$(cd "$dist" && find . -maxdepth 1 -type f -printf '%P\n' | LC_ALL=C sort)
[ "$found" = "$(LC_ALL=C sort <<<"$expected")" ] || fail "the release holds"$'\n'"$found"$'\n'"instead of"$'\n'"$expected"
compgen -G "$dist/sources/libcsv_*.dsc" >/dev/null || fail "no libcsv source package in sources/"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"
listed=$(awk '{ print $2 }' "$dist/SHA256SUMS" | LC_ALL=C sort)
[ "$listed" = "$(cd "$dist" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort)" ] ||
    fail "SHA256SUMS does not list every file"

check_program() { # target path-in-tree
    local description
    description=$(file -b "$work/$1/$2")
    [[ $description =~ ${machine[$1]} ]] || fail "$1: $2 is $description"
    [[ $description =~ ', stripped' ]] || fail "$1: $2 is not stripped"
    [ "$(stat -c %a "$work/$1/$2")" = 755 ] || fail "$1: $2 has mode $(stat -c %a "$work/$1/$2")"
}

for target in "${!machine[@]}"; do
    archive=$dist/boot_setup-$version-$target.tar.gz
    [ -f "$archive" ] || continue
    mkdir "$work/$target"
    tar -xzf "$archive" -C "$work/$target" || { fail "$target: cannot unpack $archive"; continue; }
    files=$(cd "$work/$target" && find . -type f -printf '%P\n' | LC_ALL=C sort)
    [ "$files" = "$tree" ] || fail "$target: the archive holds"$'\n'"$files"
    check_program "$target" usr/bin/boot_setup
    check_program "$target" usr/bin/player_settings
    needed=$(readelf -d "$work/$target/usr/bin/boot_setup" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    [ "$needed" = libc.so.6 ] || fail "$target: boot_setup needs $(echo "$needed" | tr '\n' ' ')"
    if [ "$target" = armhf ]; then
        readelf -h "$work/$target/usr/bin/boot_setup" | grep -q 'hard-float ABI' || fail "armhf: boot_setup is not hard-float"
    fi
    grep -qxF 'program=/usr/bin/boot_setup' "$work/$target/etc/init.d/S40boot_setup" ||
        fail "$target: the start-up script does not run /usr/bin/boot_setup"
done

grep -qF "boot_setup $version," "$dist/player-settings-$version.html" || fail "the page's About does not name $version"
grep -qF 'THIRD-PARTY-NOTICES.md' "$dist/player-settings-$version.html" || fail "the page does not point to the notices"
sources=$(tar -tzf "$dist/boot_setup-$version-source.tar.gz")
grep -qx "boot_setup-$version-source/CMakeLists.txt" <<<"$sources" || fail "the source archive has no CMakeLists.txt"
! grep -q '/build/\|/\.git/\|node_modules' <<<"$sources" || fail "the source archive holds build, git or node files"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "passed: $(wc -l <<<"$expected") files, ${#machine[@]} archives"
