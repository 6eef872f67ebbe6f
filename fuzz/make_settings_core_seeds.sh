#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Makes the seeds of the settings_core fuzz target from the tests' device
# folders, at build time (nothing of it is kept in the tree):
#   make_settings_core_seeds.sh SOURCE_DIR RECORD_TOOL OUT
# Each folder's settings file (or the file that repeats its record, made by
# the record tool) is a seed on a blank record and on the folder's record;
# each of the broken forms check explains and repairs (a byte-order mark, an
# entry missing, two entries swapped, a remark missing, a value with a
# blank, a file cut after a key) is one on the folder's record, for the
# parts that diagnose and repair it. The files' entries, one row each,
# also make a roster, read over a blank record and over a record, and a
# few of them with each folder's name a roster every row of which the
# fleet check takes.
# The first byte of a seed is the target's (see settings_core_fuzzer.cpp),
# so each file is a seed once for each part held to its rules.
set -eu
source_dir=$1 record_tool=$2 out=$3
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seed_one() { # NAME MODE [RECORD] FILE: the mode byte, the record if any, the file
    seed_name=$1 seed_mode=$2
    shift 2
    { printf '%b' "\\0$(printf '%o' "$seed_mode")"; cat "$@"; } >"$out/$seed_name"
}

roster=1 on_record=2
all_parts="report warnings repairs dry-run page-report page-form page-next-start" # bits 2-4, in this order
parts_of_broken_files="report repairs page-report"

seed() { # NAME MODE [RECORD] FILE: a settings file, once for each of $parts
    seed_base=$1 seed_flags=$2
    shift 2
    for part_name in $parts; do
        seed_part=0
        for known in $all_parts; do
            [ "$known" = "$part_name" ] && break
            seed_part=$((seed_part + 1))
        done
        seed_one "$seed_base-$part_name" $((seed_flags | seed_part << 2)) "$@"
    done
}

# The broken forms of a well-formed file, by the edits the suites of
# tests/companion make to theirs.
broken_forms() { # FILE PREFIX
    file=$1 prefix=$2
    { printf '\357\273\277'; cat "$file"; } >"$work/$prefix-byte-order-mark"
    grep -v '^\[Mask\]' "$file" >"$work/$prefix-entry-missing" || true
    awk '/^\[DHCP\]/ { held = $0; next } { print } held != "" { print held; held = "" }' "$file" \
        >"$work/$prefix-entries-swapped"
    awk '/^\[FTP_Server_ID\]/ { print $1, $2; next } { print }' "$file" >"$work/$prefix-remark-missing"
    awk '/^\[IPAddress\]/ { print $1, $2, "extra", $3; next } { print }' "$file" >"$work/$prefix-value-with-a-blank"
    awk '/^\[Gateway\]/ { print $1; exit } { print }' "$file" >"$work/$prefix-cut-after-a-key"
    printf '%s\n' "$work/$prefix-byte-order-mark" "$work/$prefix-entry-missing" "$work/$prefix-entries-swapped" \
        "$work/$prefix-remark-missing" "$work/$prefix-value-with-a-blank" "$work/$prefix-cut-after-a-key"
}

# A roster's header and rows from settings files: the keys without their
# brackets (the two read-and-dropped entries left out), then the values of
# each file, its DeviceName replaced by NAME so that the names differ; a
# value with a comma or a quote is quoted.
roster_line() { # keys|values FILE [NAME]
    awk -v part="$1" -v name="${3:-}" '
        function cell(v) { if (v ~ /[",]/) { gsub(/"/, "\"\"", v); v = "\"" v "\"" } return v }
        { for (i = 1; i <= NF; i++) token[n++] = $i }
        END {
            for (e = 0; e < 59 && 3 * e + 1 < n; e++) {
                if (e == 54 || e == 55) continue
                key = token[3 * e]
                value = part == "keys" ? substr(key, 2, length(key) - 2) : token[3 * e + 1]
                if (part == "values" && key == "[DeviceName]") value = name
                line = line (e == 0 ? "" : ",") cell(value)
            }
            print line
        }' "$2"
}

for folder in "$source_dir"/tests/e2e/devices/*/ "$source_dir"/examples/sample-device/ \
              "$source_dir"/tests/power-cuts/device/; do
    name=$(basename "$folder")
    [ "$name" != device ] || name=power-cuts
    record=""
    if [ -f "$folder/player.fields" ]; then
        record="$work/$name.record"
        "$record_tool" make "$record" "$folder/player.fields"
    fi
    text="$folder/QuillonSetting.txt"
    if [ ! -f "$text" ]; then
        [ -n "$record" ] || continue
        text="$work/$name.txt"
        "$record_tool" text "$record" >"$text" 2>/dev/null
    fi
    [ -f "$work/roster.csv" ] || roster_line keys "$text" >"$work/roster.csv"
    roster_line values "$text" "$name" >>"$work/roster.csv"
    [ -f "$work/small-roster.csv" ] || echo "DeviceName,TVStandard,Group,SYNCType" >"$work/small-roster.csv"
    awk -v name="$name" '{ for (i = 1; i < NF; i++) value[$i] = $(i + 1) }
        END { print name "," value["[TVStandard]"] "," value["[Group]"] "," value["[SYNCType]"] }' "$text" \
        >>"$work/small-roster.csv"
    parts=$all_parts
    seed "$name" 0 "$text"
    [ -z "$record" ] || seed "$name-on-its-record" $on_record "$record" "$text"
    parts=$parts_of_broken_files
    for broken in $(broken_forms "$text" "$name"); do
        if [ -n "$record" ]; then
            seed "$(basename "$broken")" $on_record "$record" "$broken"
        else
            seed "$(basename "$broken")" 0 "$broken"
        fi
    done
done

# Each roster for both of its parts: the check, and the page's report.
{ printf '\357\273\277'; sed 's/$/\r/' "$work/roster.csv"; } >"$work/roster-crlf.csv"
for roster_part in 0 1; do
    part_bits=$((roster_part << 2))
    seed_one "roster-$roster_part" $((roster | part_bits)) "$work/roster.csv"
    seed_one "roster-over-a-record-$roster_part" $((roster | on_record | part_bits)) "$work/sample-device.record" \
        "$work/roster.csv"
    seed_one "roster-with-byte-order-mark-and-crlf-$roster_part" $((roster | part_bits)) "$work/roster-crlf.csv"
    seed_one "small-roster-over-a-record-$roster_part" $((roster | on_record | part_bits)) \
        "$work/sample-device.record" "$work/small-roster.csv"
done
