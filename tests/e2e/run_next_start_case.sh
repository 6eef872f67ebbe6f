#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs one row of next_start_cases.txt: `player_settings next-start` on the
# row's device folder, then boot_setup from the build tree in
# tools/device-sandbox on the same folder, and compares what the dry run
# showed with what the player did. The result folder stays only when they
# differ.
#   run_next_start_case.sh BOOT_SETUP PLAYER_SETTINGS CASE WORK_FOLDER
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
project=$(cd "$here/../.." && pwd)
# shellcheck source=SCRIPTDIR/../support/case_checks.sh
source "$project/tests/support/case_checks.sh"
binary=$1 player_settings=$2 case_name=$3 work=$4

if ! command -v strace >/dev/null; then
    echo "cannot run here: strace is missing (tools/install-packages installs it)"
    case ${CI:-} in '' | 0 | false) exit 77 ;; esac
    exit 1
fi

row=$(case_row "$here/next_start_cases.txt" "$case_name") || exit 2
IFS='|' read -r _ device <<<"$row"
device=$here/devices/$(trim "$device")

result=$work/$case_name
rm -rf "$result" "$result.dry"
mkdir -p "$work" "$result.dry"

# The dry run, on the record the sandbox makes from the same fields; a
# folder with neither is a player that holds no record.
record=$result.dry/player.settings
arguments=(--no-record --reveal-secrets)
if [ -f "$device/player.settings" ]; then
    cp "$device/player.settings" "$record"
    arguments=(--record "$record" --reveal-secrets)
elif [ -f "$device/player.fields" ]; then
    "$(dirname "$binary")/settings_record" make "$record" "$device/player.fields" || exit 1
    arguments=(--record "$record" --reveal-secrets)
fi
[ -f "$device/QuillonSetting.txt" ] && arguments+=("$device/QuillonSetting.txt")
[ -f "$device/resources" ] && arguments+=(--status "$device/resources")
# It ends with 1 when the network values hold a warning, which it says.
"$player_settings" next-start "${arguments[@]}" >"$result.dry/shown.txt"
shown_exit=$?
warned=0
grep -q '^Network warnings: [1-9]' "$result.dry/shown.txt" && warned=1
[ "$shown_exit" -eq "$warned" ] ||
    { echo "FAIL: player_settings next-start ended with $shown_exit (warnings shown: $warned)"; cat "$result.dry/shown.txt"; exit 1; }

# The player, with every tool a stand-in that records its calls, and strace
# noting the programs boot_setup itself starts: their order is boot_setup's
# own, whereas tools started in the background record their calls later. A
# sanitizer build's leak check cannot run under ptrace and would end the
# run with its own error status.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$project/tools/device-sandbox" --quiet --result "$result" --no-network-peer --stand-in-mode quick \
    --stand-in ifconfig --stand-in route --stand-in udhcpc --stand-in echo \
    --wrap "strace -f -z -qq -e signal=none -e trace=execve,clone,clone3,fork,vfork -s 65535 -o /run/sandbox/result/starts.txt" \
    "$binary" "$device"
status=$?
if [ "$status" -eq 77 ]; then
    rm -rf "$result" "$result.dry"
    exit 77
fi
[ "$status" -eq 0 ] || { echo "FAIL: the sandbox itself failed (status $status)"; exit 1; }

# The dry run's shell lines and programs, in the recording seam's words:
# each step's exact command stands beneath its sentence, after its word.
sed -n -E -e 's/^        shell: (.*)$/sh: \1/p' -e 's/^        run: (.*)$/run: \1/p' \
    "$result.dry/shown.txt" >"$result.dry/starts.txt"

# strace's lines: the first is boot_setup's own start; its children are what
# its clones returned (noted once the child has started its program, hence
# two passes), and each child's first program is what boot_setup started (a
# shell may then start the tool in the same process). boot_setup waits
# while a child starts, so the children's programs come in its order.
awk '
function argv_of(line,    at, c, word, inside, out, n) {
    at = index(line, ", [") + 3
    out = ""
    n = 0
    inside = 0
    for (; at <= length(line); at++) {
        c = substr(line, at, 1)
        if (!inside) {
            if (c == "]") break
            if (c == "\"") { inside = 1; word = "" }
            continue
        }
        if (c == "\\") {
            at++
            c = substr(line, at, 1)
            word = word (c == "n" ? "\n" : c == "t" ? "\t" : c)
            continue
        }
        if (c == "\"") { inside = 0; args[n++] = word; continue }
        word = word c
    }
    if (n == 3 && args[0] == "sh" && args[1] == "-c")
        return "sh: " args[2]
    out = "run: " args[0]
    for (i = 1; i < n; i++)
        out = out " [" args[i] "]"
    return out
}
FNR == NR && FNR == 1 { root = $1 }
FNR == NR && $1 == root && $2 ~ /^(clone|clone3|fork|vfork)\(/ { child[$NF] = 1 }
FNR == NR { next }
$2 ~ /^execve\(/ && ($1 in child) && !($1 in started) { started[$1] = 1; print argv_of($0) }
' "$result/starts.txt" "$result/starts.txt" >"$result/player-starts.txt"

diff -u --label "dry run" --label "boot_setup" "$result.dry/starts.txt" "$result/player-starts.txt" >"$result/starts.diff" ||
    fail "boot_setup started other commands than the dry run shows:$(printf '\n%s' "$(cat "$result/starts.diff")")"
[ -s "$result.dry/starts.txt" ] || fail "the dry run shows no command"

# What each stand-in was asked: a shell line's words without its
# redirection and its "&", a program's arguments as they are.
awk '
/^sh: / {
    n = split(substr($0, 5), words, " ")
    tool = words[1]
    sub(/^.*\//, "", tool)
    line = tool
    for (i = 2; i <= n; i++)
        if (words[i] != "&" && words[i] !~ /^>/)
            line = line " [" words[i] "]"
    print line
    next
}
/^run: / { print substr($0, 6) }
' "$result.dry/starts.txt" >"$result.dry/calls.txt"
for log in "$result"/calls/*.log; do
    tool=$(basename "$log" .log)
    if ! diff -u --label "dry run" --label "$tool stand-in" <(grep -E "^$tool( |$)" "$result.dry/calls.txt") "$log" \
        >"$result/calls-$tool.diff"; then
        fail "$tool was asked other calls than the dry run shows:$(printf '\n%s' "$(cat "$result/calls-$tool.diff")")"
    fi
done

# The resolver file: the dry run's lines, each with its line feed, or the
# device folder's file untouched.
if grep -q '^/etc/resolv.conf: not written$' "$result.dry/shown.txt"; then
    cmp -s "$result/files/etc/resolv.conf" "$result/initial/resolv.conf" ||
        fail "/etc/resolv.conf was rewritten although the dry run says it is not"
else
    awk '/^\/etc\/resolv.conf as the player will write it/ { on = 1; next } on && /^  / { print substr($0, 3); next } { on = 0 }' \
        "$result.dry/shown.txt" >"$result.dry/resolv.conf"
    shown_size=$(sed -n -E 's/^\/etc\/resolv.conf as the player will write it \(([0-9]+) bytes.*/\1/p' "$result.dry/shown.txt")
    cmp -s "$result.dry/resolv.conf" "$result/files/etc/resolv.conf" ||
        fail "/etc/resolv.conf differs from the dry run's: $(od -c "$result/files/etc/resolv.conf" | head -5)"
    [ "$shown_size" = "$(stat -c %s "$result/files/etc/resolv.conf")" ] ||
        fail "the dry run gives /etc/resolv.conf $shown_size bytes, boot_setup wrote $(stat -c %s "$result/files/etc/resolv.conf")"
fi

# The files on the stick: both deleted when the dry run shows their
# deletion, both kept otherwise.
for name in QuillonSetting.txt message1.txt; do
    [ -f "$result/initial/$name" ] || continue
    if grep -q "^        delete: /mnt/QuillonSetting.txt$" "$result.dry/shown.txt"; then
        [ ! -e "$result/files/mnt/$name" ] || fail "/mnt/$name stayed although the dry run deletes it"
    else
        cmp -s "$result/files/mnt/$name" "$result/initial/$name" || fail "/mnt/$name went although the dry run keeps it"
    fi
done
# The record: absent stays absent; left as it is unless the dry run saves it.
if [ ! -f "$result/initial/player.settings" ]; then
    [ ! -e "$result/files/home/player.settings" ] || fail "a record was created"
elif ! grep -q '^Record: saved, ' "$result.dry/shown.txt"; then
    cmp -s "$result/files/home/player.settings" "$result/initial/player.settings" ||
        fail "the record was rewritten although the dry run leaves it"
fi
shown_status=$(sed -n -E 's/^Exit status: ([0-9]+) .*/\1/p' "$result.dry/shown.txt")
[ "$shown_status" = "$(cat "$result/exit_status")" ] ||
    fail "boot_setup ended with status $(cat "$result/exit_status"), the dry run says ${shown_status:-nothing}"

if [ "$failures" -ne 0 ]; then
    echo "--- what the dry run showed"
    cat "$result.dry/shown.txt"
    echo "$failures check(s) failed; the run is kept in $result and $result.dry"
    exit 1
fi
echo "ok: $case_name ($(wc -l <"$result.dry/starts.txt") commands alike, $(stat -c %s "$result/files/etc/resolv.conf") bytes of /etc/resolv.conf)"
rm -rf "$result" "$result.dry"
