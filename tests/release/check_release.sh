#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks a release folder made by tools/release: the version is the tree's
# (and names its commit when the tree is past its changelog version); every
# file it must hold and SHA256SUMS over them; each archive made to be
# reproducible (entries sorted, owners root, modes 0755 or 0644, every time
# the commit's, gzip without a time or name); each target's archive
# unpacked, holding exactly the install tree, the start-up script naming
# the program it holds, programs built for the architecture in the
# archive's name, stripped, boot_setup needing only the C library, the
# libraries its programs load named in it with their licences, whose texts
# it holds, and player_settings --version
# naming the version (run under qemu-user for the device's targets); the
# page's About naming the version and carrying the licence texts, within
# 300,000 bytes; the source archive holding the tracked files (the licence
# texts in LICENSES/ and the web tests' lockfile among them) and a VERSION
# file that gives the same version without git.
#   check_release.sh DIR SOURCE_DIR
set -uo pipefail

dist=$1 source=$2
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

version_file=$(cmake -DBOOT_SETUP_VERSION_SOURCE_DIR="$source" -P "$source/cmake/ReleaseVersion.cmake" 2>/dev/null)
version=$(sed -n 's/^version=//p' <<<"$version_file")
epoch=$(sed -n 's/^source_date_epoch=//p' <<<"$version_file")
changelog_version=$(sed -n 's/^## \[\([0-9]*\.[0-9]*\.[0-9]*\)\].*/\1/p' "$source/CHANGELOG.md" | head -n 1)
if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
    head=$(git -C "$source" rev-parse --short=7 HEAD)
    [ "$epoch" = "$(git -C "$source" log -1 --format=%ct HEAD)" ] || fail "the release's time $epoch is not the commit's"
    if [ "$version" = "$changelog_version" ]; then
        [ -z "$(git -C "$source" status --porcelain --untracked-files=no)" ] || fail "a changed tree gives $version"
    else
        [[ $version =~ ^$changelog_version\+([0-9]+\.)?g$head(\.dirty)?$ ]] ||
            fail "the version $version does not name the commit $head past $changelog_version"
    fi
fi
echo "version $version, SOURCE_DATE_EPOCH $epoch"

# What `file` says of each target's programs: word size, byte order, machine;
# and how they run on this machine.
declare -A machine=(
    [x86_64]='ELF 64-bit LSB .*x86-64'
    [mipsel]='ELF 32-bit LSB .*MIPS'
    [mips]='ELF 32-bit MSB .*MIPS'
    [armhf]='ELF 32-bit LSB .*ARM, EABI5'
)
declare -A runner=(
    [x86_64]=''
    [mipsel]='qemu-mipsel -L /usr/mipsel-linux-gnu'
    [mips]='qemu-mips -L /usr/mips-linux-gnu'
    [armhf]='qemu-arm -L /usr/arm-linux-gnueabihf'
)
tree='etc/init.d/S40boot_setup
usr/bin/boot_setup
usr/bin/player_settings
usr/share/doc/boot_setup/LICENSE
usr/share/doc/boot_setup/LICENSES/Apache-2.0.txt
usr/share/doc/boot_setup/LICENSES/GCC-exception-3.1.txt
usr/share/doc/boot_setup/LICENSES/GPL-3.0-or-later.txt
usr/share/doc/boot_setup/LICENSES/LGPL-2.1-or-later.txt
usr/share/doc/boot_setup/THIRD-PARTY-NOTICES.md
usr/share/doc/boot_setup/libraries-needed.txt
usr/share/udhcpc/default.script'

deb=player-settings_${version}_$(dpkg --print-architecture).deb
expected="boot_setup-$version-source.tar.gz
CHANGELOG.md
LGPL-2.1.txt
LICENSE
SHA256SUMS
THIRD-PARTY-NOTICES.md
player-settings-$version.html
$deb"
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

# An archive as tools/release makes it, so that it comes out the same
# again: gzip's header without a time (bytes 4-7) or a file name (flag 8),
# tar's entries in name order, owned by 0/0, with 0755 or 0644, at the
# commit's time.
check_reproducible_form() { # archive
    local name=${1##*/} header listing
    header=$(od -An -tu1 -N10 "$1" | tr -s ' ')
    read -r _ _ _ flags t0 t1 t2 t3 _ <<<"$header"
    if [ $((flags & 8)) -ne 0 ] || [ "$t0$t1$t2$t3" != 0000 ]; then
        fail "$name: its gzip header holds a name or a time ($header)"
    fi
    listing=$(tar -tzf "$1")
    [ "$listing" = "$(LC_ALL=C sort <<<"$listing")" ] || fail "$name: its entries are not sorted"
    tar --numeric-owner --utc -tvzf "$1" | awk -v when="$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M')" -v name="$name" '
        $2 != "0/0" { print "FAIL: " name ": " $6 " is owned by " $2; bad++ }
        $1 !~ /^(drwxr-xr-x|-rwxr-xr-x|-rw-r--r--)$/ { print "FAIL: " name ": " $6 " has mode " $1; bad++ }
        $4 " " $5 != when { print "FAIL: " name ": " $6 " is dated " $4 " " $5 ", not " when; bad++ }
        END { exit bad > 0 }' || failures=$((failures + 1))
}

check_program() { # target path-in-tree
    local description
    description=$(file -b "$work/$1/$2")
    [[ $description =~ ${machine[$1]} ]] || fail "$1: $2 is $description"
    [[ $description =~ ', stripped' ]] || fail "$1: $2 is not stripped"
    [ "$(stat -c %a "$work/$1/$2")" = 755 ] || fail "$1: $2 has mode $(stat -c %a "$work/$1/$2")"
}

needed() { # program
    readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ' | sed 's/ $//'
}

for target in "${!machine[@]}"; do
    archive=$dist/boot_setup-$version-$target.tar.gz
    [ -f "$archive" ] || continue
    check_reproducible_form "$archive"
    mkdir "$work/$target"
    tar -xzf "$archive" -C "$work/$target" || { fail "$target: cannot unpack $archive"; continue; }
    files=$(cd "$work/$target" && find . -type f -printf '%P\n' | LC_ALL=C sort)
    [ "$files" = "$tree" ] || fail "$target: the archive holds"$'\n'"$files"
    check_program "$target" usr/bin/boot_setup
    check_program "$target" usr/bin/player_settings
    [ "$(needed "$work/$target/usr/bin/boot_setup")" = libc.so.6 ] ||
        fail "$target: boot_setup needs $(needed "$work/$target/usr/bin/boot_setup")"
    if [ "$target" = armhf ]; then
        readelf -h "$work/$target/usr/bin/boot_setup" | grep -q 'hard-float ABI' || fail "armhf: boot_setup is not hard-float"
    fi
    grep -qxF 'program=/usr/bin/boot_setup' "$work/$target/etc/init.d/S40boot_setup" ||
        fail "$target: the start-up script does not run /usr/bin/boot_setup"
    note=$work/$target/usr/share/doc/boot_setup/libraries-needed.txt
    for program in boot_setup player_settings; do
        grep -qxF "usr/bin/$program: $(needed "$work/$target/usr/bin/$program")" "$note" ||
            fail "$target: libraries-needed.txt does not name what $program loads, $(needed "$work/$target/usr/bin/$program")"
    done
    # Every library a program loads is named with its licence, whose texts
    # the archive holds as the tree has them.
    for library in $(needed "$work/$target/usr/bin/boot_setup") $(needed "$work/$target/usr/bin/player_settings"); do
        licence=$(grep "^$library: " "$note") || { fail "$target: libraries-needed.txt gives no licence for $library"; continue; }
        texts=$(grep -o 'LICENSES/[A-Za-z0-9.+-]*\.txt' <<<"$licence") || { fail "$target: no licence text named for $library"; continue; }
        for text in $texts; do
            cmp -s "$work/$target/usr/share/doc/boot_setup/$text" "$source/$text" ||
                fail "$target: the archive's $text is not the tree's ($library)"
        done
    done
    if [ "$target" = x86_64 ]; then
        grep -qx 'libcsv.so.3: libcsv 3, LGPL-2.1-or-later .*not in this archive: install it.*' "$note" ||
            fail "x86_64: libraries-needed.txt does not say player_settings needs libcsv.so.3 from elsewhere"
        grep -qxF "On Debian 12 or Ubuntu, the packages that hold them: $(dpkg-deb -f "$dist/$deb" Depends)" "$note" ||
            fail "x86_64: libraries-needed.txt does not name the Debian package's Depends"
    fi
    # shellcheck disable=SC2086 # the runner is a command and its arguments
    said=$(${runner[$target]} "$work/$target/usr/bin/player_settings" --version | head -n 1)
    [ "$said" = "player_settings $version, part of boot_setup" ] || fail "$target: player_settings --version says '$said'"
done

grep -qF "boot_setup $version," "$dist/player-settings-$version.html" || fail "the page's About does not name $version"
grep -qF 'THIRD-PARTY-NOTICES.md' "$dist/player-settings-$version.html" || fail "the page does not point to the notices"
grep -qF 'id="notices-deflated"' "$dist/player-settings-$version.html" || fail "the page carries no licence texts"
page_size=$(stat -c %s "$dist/player-settings-$version.html")
[ "$page_size" -le 300000 ] || fail "the page is $page_size bytes, over 300,000"

sources=$dist/boot_setup-$version-source.tar.gz
check_reproducible_form "$sources"
listing=$(tar -tzf "$sources")
grep -qx "boot_setup-$version-source/CMakeLists.txt" <<<"$listing" || fail "the source archive has no CMakeLists.txt"
! grep -q '/build/\|/\.git/\|node_modules' <<<"$listing" || fail "the source archive holds build, git or node files"
# The licence texts in REUSE's layout (the flash module's GPL-2.0 among
# them), and the lockfile the page's rebuild fetches fflate by.
for needed_file in LICENSES/Apache-2.0.txt LICENSES/GPL-2.0-only.txt LICENSES/LGPL-2.1-or-later.txt \
    board/flash/board_flash.c tests/web/package-lock.json; do
    grep -qx "boot_setup-$version-source/$needed_file" <<<"$listing" || fail "the source archive has no $needed_file"
done
if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
    tracked=$(git -C "$source" ls-files | while IFS= read -r file; do [ ! -e "$source/$file" ] || echo "$file"; done)
    [ "$(grep -v '/$' <<<"$listing" | sed "s|^boot_setup-$version-source/||" | LC_ALL=C sort)" = \
        "$(printf '%s\nVERSION\n' "$tracked" | LC_ALL=C sort)" ] || fail "the source archive does not hold the tracked files and VERSION"
fi
mkdir "$work/source"
tar -xzf "$sources" -C "$work/source"
unpacked=$(cmake -DBOOT_SETUP_VERSION_SOURCE_DIR="$work/source/boot_setup-$version-source" \
    -P "$work/source/boot_setup-$version-source/cmake/ReleaseVersion.cmake")
[ "$unpacked" = "$version_file" ] || fail "the unpacked source archive gives"$'\n'"$unpacked"$'\n'"instead of"$'\n'"$version_file"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "passed: $(wc -l <<<"$expected") files, ${#machine[@]} archives"
