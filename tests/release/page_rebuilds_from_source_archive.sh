#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The notices' recipe for rebuilding the page with another build of libcsv,
# as the LGPL asks, followed as a technician would: the release's source
# archive unpacked alone, the libcsv of the release's sources/ unpacked
# beside it as "your" libcsv, and the commands of THIRD-PARTY-NOTICES.md's
# recipe run as written there. The page it makes must be whole: its
# WebAssembly a valid module, its About naming the version and the libcsv
# given, within 300,000 bytes. ccache (where installed) keeps it short.
#   page_rebuilds_from_source_archive.sh RELEASE_DIR
set -uo pipefail

dist=$1
fail() {
    echo "FAIL: $*"
    exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sources=$(compgen -G "$dist/boot_setup-*-source.tar.gz") || fail "no source archive in $dist"
package=$(compgen -G "$dist/sources/libcsv_*.dsc") || fail "no libcsv source package in $dist/sources"
name=$(basename "$sources" .tar.gz)
version=${name#boot_setup-}
version=${version%-source}
tar -xzf "$sources" -C "$work" || fail "cannot unpack $sources"
tree=$work/$name
dpkg-source -x "$package" "$work/libcsv" >"$work/dpkg-source.log" 2>&1 || {
    cat "$work/dpkg-source.log"
    fail "cannot unpack $package"
}
mkdir "$work/your-libcsv"
cp "$work/libcsv/libcsv.c" "$work/libcsv/csv.h" "$work/your-libcsv/"

# The recipe is the shell block after the notices' "Rebuilding the page".
recipe=$(awk '/^\*\*Rebuilding the page/ { found = 1 } found && /^```sh$/ { inside = 1; next }
    inside && /^```$/ { exit } inside { print }' "$tree/THIRD-PARTY-NOTICES.md")
[ -n "$recipe" ] || fail "THIRD-PARTY-NOTICES.md has no recipe for rebuilding the page"
grep -q '/path/to/your/libcsv' <<<"$recipe" || fail "the recipe names no folder for your libcsv:"$'\n'"$recipe"
recipe=${recipe//\/path\/to\/your\/libcsv/$work/your-libcsv}
echo "the recipe, in the unpacked $name:"
echo "$recipe"

if command -v ccache >/dev/null; then
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR=$work CCACHE_NOHASHDIR=1
fi
(cd "$tree" && bash -euo pipefail -c "$recipe") >"$work/recipe.log" 2>&1 || {
    tail -n 40 "$work/recipe.log"
    fail "the recipe failed in the unpacked source archive"
}

page=$tree/build/web/player-settings.html
[ -f "$page" ] || fail "the recipe made no $page"
size=$(stat -c %s "$page")
[ "$size" -le 300000 ] || fail "the rebuilt page is $size bytes, over 300,000"
grep -qF "boot_setup $version," "$page" || fail "the rebuilt page's About does not name $version"
grep -qF 'compiled from a build of libcsv given by whoever built this page' "$page" ||
    fail "the rebuilt page's About does not say its libcsv was given"
# The page's WebAssembly, as its start inflates it, is a whole module.
# shellcheck disable=SC2016 # JavaScript in single quotes, not shell
node --input-type=module -e '
    import { readFileSync } from "node:fs";
    import { inflateRawSync } from "node:zlib";
    const page = readFileSync(process.argv[1], "utf8");
    const stored = page.match(/id="settings-core-wasm">([^<]*)</)[1].trim();
    const module = inflateRawSync(Buffer.from(stored, "base64"));
    if (!WebAssembly.validate(module))
        throw new Error("the inflated WebAssembly is no valid module");
    console.log(`its WebAssembly: ${stored.length} characters stored, ${module.length} bytes inflated`);
' "$page" || fail "the rebuilt page's WebAssembly does not inflate to a module"
echo "passed: the recipe rebuilt the page ($size bytes) from $name with the given libcsv"
