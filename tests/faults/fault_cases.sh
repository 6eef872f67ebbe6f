#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The fault table's cases: how each prepares the device, and the checks
# named on its row of ./cases. It is the setup and the check command of
# tools/device-sandbox (see CMakeLists.txt), so it runs inside the sandbox,
# where /home, /mnt, /tmp and /proc/driver are its own:
#   fault_cases.sh prepare CASE
#   fault_cases.sh check CASE STATUS CHECK...
# Passwords are distinctive, so finding one anywhere in the output is a
# leak.
# shellcheck disable=SC2015 # "A && B || complain" complains when either test fails, as meant
# shellcheck disable=SC2016 # Perl code and injected values reach their program unexpanded, as meant
set -euo pipefail

passwords=(txt-wifi-key-4417 txt-ftp-pw-4417 txt-http-pw-4417 txt-fetch-pw-4417 txt-lock-pw-4417
    rec-wifi-key-9921 rec-ftp-pw-9921 rec-http-pw-9921 rec-fetch-pw-9921 rec-lock-pw-9921)

record=/home/player.settings
text=/mnt/QuillonSetting.txt
message=/mnt/message1.txt
status_file=/proc/driver/em8xxx/0/resources
sandbox=/run/sandbox
results=$sandbox/result
console=$results/console.txt
# What the prepare step leaves for the check step: the files as they were
# before the run and the case's expectations (kept with a failed run).
state=$results/case
calls=$state/calls.log

# ---- the stored record, written byte by byte

put_int() { # FILE OFFSET WIDTH VALUE (little-endian)
    local i
    for ((i = 0; i < $3; i++)); do
        # shellcheck disable=SC2059 # the format is the byte's own octal escape, made on purpose
        printf "\\$(printf %03o $((($4 >> (8 * i)) & 255)))"
    done | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

put_text() { # FILE OFFSET TEXT (with its terminating zero)
    printf '%s\0' "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

read_text() { # FILE OFFSET ROOM
    dd if="$1" bs=1 skip="$2" count="$3" status=none | tr '\0' '\n' | head -n 1
}

# Every byte the player application owns is 0xAA; the network is wired
# with a static address, so no lease wait slows the run.
write_record() { # FILE [NETWORK [DHCP]]
    head -c 3192 /dev/zero | tr '\0' '\252' >"$1"
    put_int "$1" 2928 4 "${2:-170}"  # RJ45Enable
    put_int "$1" 1812 1 "${3:-165}"  # DHCP
    put_int "$1" 1140 4 134          # TVStandard PAL
    put_int "$1" 1144 4 291          # activeVideoOutput SDVideoPAL
    put_int "$1" 1168 4 817          # Encryption_Mode WPA2_AES
    put_text "$1" 1172 stored-ssid   # WiFi_SSID
    put_text "$1" 1556 198.51.100.21 # IPAddress
    put_text "$1" 1620 255.255.255.0 # Mask
    put_text "$1" 1684 198.51.100.1  # Gateway
    put_text "$1" 1748 198.51.100.54 # DNS
    put_text "$1" 1492 rec-wifi-key-9921
    put_text "$1" 1858 rec-ftp-pw-9921
    put_text "$1" 1922 rec-http-pw-9921
    put_text "$1" 2366 rec-fetch-pw-9921
    put_text "$1" 2761 rec-lock-pw-9921
}

# ---- the settings text file

default_entries() {
    cat <<'ENTRIES'
[NETWORK] RJ45
[DHCP] Off
[IPAddress] 198.51.100.20
[Mask] 255.255.255.0
[Gateway] 198.51.100.1
[DNS] 198.51.100.53
[WiFi_SSID] shop-floor
[Encryption_Mode] WPA2_AES
[WiFi_Encryption] txt-wifi-key-4417
[FTP_Server] On
[FTP_Server_Port] 21
[FTP_Server_ID] player
[FTP_Server_PW] txt-ftp-pw-4417
[HTTP_Server] On
[HTTP_Server_Port] 80
[HTTP_Server_ID] admin
[HTTP_Server_PW] txt-http-pw-4417
[NTP] On
[NTP_Server] 198.51.100.123
[TimeZone_Hr] +09
[TimeZone_Min] 00
[AutoDownload] On
[AutoDownload_Time] 03:30
[AutoDownload_FTP_IP] 198.51.100.22
[AutoDownload_FTP_Port] 2121
[AutoDownload_FTP_ID] fetch
[AutoDownload_FTP_PW] txt-fetch-pw-4417
[AutoDownload_FTP_Path] /media/today
[LockRemote] On
[LockPassword] txt-lock-pw-4417
[TVStandard] PAL
[AspectRatio] TV_16_9
[AutoPlay] Movies
[PlayButton] All
[Output] SDVideoPAL
[HDMI] 720P50
[VGA] 1024x768
[YPbPr] 576P50
[SlideShow_Time] 1/min
[MultipleDisplay] XML
[ScrollingTextSpeed] x2
[PictureSlide] MatchVideo
[ScrollingTextLanguage] Latin1
[ScrollingTextColor] White
[ScrollingTextBackground] Off
[LogCtrl] On
[AutoPower] Off
[PowerOnTime] 07:00
[PowerOffTime] 23:00
[RS232Control] Off
[SYNCControl] Off
[SYNCType] Master
[Group] Group01
[Log_Del] 7
[Reserved] x
[Reserved] x
[DeviceName] lobby
[Rss] Off
[RssAddress] http://198.51.100.80/feed.xml
ENTRIES
}

# The 59 entries with CR LF line ends; "[KEY] VALUE" pairs replace values.
# "@NUL@" in a value becomes a zero byte.
write_settings_text() { # FILE [KEY VALUE]...
    local file=$1 key default n=0
    shift
    local -A value=()
    while [ $# -gt 0 ]; do
        value[$1]=$2
        shift 2
    done
    while read -r key default; do
        n=$((n + 1))
        printf '%s %s remark%d\r\n' "$key" "${value[$key]-$default}" "$n"
    done < <(default_entries) | sed 's/@NUL@/\x00/g' >"$file"
    echo "message for the technician" >"$message"
    [ "$file" != "$text" ] || cp "$text" "$state/text.before"
}

# What stands in the text file's place (kind, device numbers, link target),
# to show afterwards that it was left as it was.
text_kind() {
    stat -c '%F %t:%T %N' "$text"
}

note_text_kind() {
    text_kind >"$state/text.kind"
}

# ---- the signal state each child starts with

# Every stand-in is put behind a recorder that writes the blocked, ignored
# and caught signals it started with to signals.log, one line a tool, and
# then runs the stand-in under its own name.
signal_recorder() { # STAND_IN
    cat <<RECORDER
#!/bin/sh
line=\${0##*/}
while read -r key value; do
    case \$key in SigBlk: | SigIgn: | SigCgt:) line="\$line \$key\$value" ;; esac
done </proc/\$\$/status
printf '%s\n' "\$line" >>$state/signals.log
exec $1 "\$@"
RECORDER
}

record_child_signals() {
    local recorders=$sandbox/signal-recorders tool
    mkdir -p "$recorders" "$sandbox/player/stand-in"
    for tool in "$sandbox"/bin/*; do
        signal_recorder "$tool" >"$recorders/${tool##*/}"
        chmod 755 "$recorders/${tool##*/}"
    done
    mv "$sandbox/player/app/play_picture" "$sandbox/player/stand-in/play_picture"
    signal_recorder "$sandbox/player/stand-in/play_picture" >"$sandbox/player/app/play_picture"
    chmod 755 "$sandbox/player/app/play_picture"
    echo "$recorders:$(cat "$sandbox/path")" >"$sandbox/path"
}

# ---- the cases: each starts from the stored record above, no settings
# text file and no status file

prepare_record_unreadable() {
    chmod 000 "$record"
    write_settings_text "$text"
    # Root reads any file; without these two capabilities mode 000 holds.
    printf '%s\n' setpriv --inh-caps=-dac_override,-dac_read_search --bounding-set=-dac_override,-dac_read_search \
        >"$sandbox/wrap"
}

prepare_record_missing() {
    rm "$record"
    write_settings_text "$text"
}

prepare_record_is_directory() {
    rm "$record"
    mkdir "$record"
    write_settings_text "$text"
}

prepare_record_on_readonly_mount() {
    write_settings_text "$text"
    mount -o remount,ro /home
}

prepare_record_shorter() {
    head -c 100 "$record" >"$record.part" && mv "$record.part" "$record"
    write_settings_text "$text"
}

prepare_record_longer() {
    head -c 1000 /dev/urandom >>"$record"
    write_settings_text "$text"
}

prepare_text_binary_garbage() {
    head -c 65536 /dev/urandom >"$text"
    echo "message" >"$message"
}

prepare_text_with_nul_bytes() {
    write_settings_text "$text" "[DNS]" "198.51.100.99@NUL@junk" "[LockPassword]" "txt-lock-pw-4417@NUL@tail" \
        "[Mask]" "@NUL@" "[IPAddress]" "198.51.100.20@NUL@"
    expect_dns=198.51.100.99
}

prepare_text_one_100_mib_token() {
    head -c $((100 << 20)) /dev/zero | tr '\0' 'A' >"$text"
    echo "message" >"$message"
}

prepare_text_is_a_directory() {
    mkdir "$text"
    echo "message" >"$message"
}

prepare_text_empty() {
    : >"$text"
    echo "message" >"$message"
}

# A stick's file system may hold any kind of file, none of which is a
# settings text file: a pipe that no one writes, a device, a link.
prepare_text_is_a_fifo() {
    mkfifo "$text"
    echo "message" >"$message"
    note_text_kind
}

prepare_text_is_a_device_node() {
    mknod "$text" c "$((16#$(stat -c %t /dev/zero)))" "$((16#$(stat -c %T /dev/zero)))"
    echo "message" >"$message"
    note_text_kind
}

prepare_text_links_to_dev_zero() {
    ln -s /dev/zero "$text"
    echo "message" >"$message"
    note_text_kind
}

# A file only root may read: none of its tokens may reach the console.
prepare_text_links_to_root_only_file() {
    write_settings_text /home/root-only.txt "[DNS]" 198.51.100.99 "[DeviceName]" root-only-token-5521
    chmod 600 /home/root-only.txt
    ln -s /home/root-only.txt "$text"
    note_text_kind
}

prepare_text_on_readonly_mnt() {
    write_settings_text "$text"
    mount -o remount,ro /mnt
}

prepare_status_empty() {
    : >"$status_file"
}

prepare_status_garbage() {
    printf '\211PNG\r\n\032\n\0\0\0\rIHDR 1 0 1' >"$status_file"
}

prepare_status_fewer_than_ten() {
    printf '0 5 0 0 0 0 3\n' >"$status_file"
}

prepare_resolv_conf_unwritable() {
    mount --bind /etc/resolv.conf /etc/resolv.conf
    mount -o remount,bind,ro /etc/resolv.conf
}

prepare_tools_missing_from_path() {
    write_record "$record" 171 165
    mkdir -p "$sandbox/empty"
    echo "$sandbox/empty" >"$sandbox/path"
    rm "$sandbox/player/app/play_picture"
}

prepare_foreground_tools_fail() {
    write_record "$record" 171 165
    echo fail >"$sandbox/stand-in-mode"
}

prepare_background_tools_never_end() {
    write_record "$record" 170 164
    echo hang >"$sandbox/stand-in-mode"
}

# The logger that reads boot_setup's standard output has gone: every write
# to it fails. A wired static start, so every kind of child runs.
prepare_console_pipe_reader_gone() {
    write_settings_text "$text"
    record_child_signals
    printf '%s\n' perl -e \
        'pipe(my $reader, my $writer) or die; close $reader; open(STDOUT, ">&", $writer) or die; exec { $ARGV[0] } @ARGV or die' \
        >"$sandbox/wrap"
}

# Init started boot_setup with signals blocked and ignored; a wireless DHCP
# start, so the background DHCP client is among the children.
prepare_signals_blocked_and_ignored() {
    write_record "$record" 171 164
    record_child_signals
    printf '%s\n' perl -MPOSIX -e \
        'sigprocmask(SIG_BLOCK, POSIX::SigSet->new(SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGUSR2, SIGCHLD, SIGALRM)) or die; $SIG{$_} = "IGNORE" for qw(HUP INT QUIT USR1 USR2 PIPE TERM ALRM); exec { $ARGV[0] } @ARGV or die' \
        >"$sandbox/wrap"
}

# Values reach the tools over WiFi with a static address: ifconfig, iwpriv
# (SSID and key), route and echo each get one from the record.
inject() { # IP MASK GATEWAY DNS SSID KEY
    write_settings_text "$text" "[NETWORK]" WiFi "[IPAddress]" "$1" "[Mask]" "$2" "[Gateway]" "$3" \
        "[DNS]" "$4" "[WiFi_SSID]" "$5" "[WiFi_Encryption]" "$6"
    expect_dns=$4
    expected_calls=("ifconfig [rausb0] [$1] [netmask] [$2]" "iwpriv [rausb0] [set] [SSID=$5]"
        "iwpriv [rausb0] [set] [WPAPSK=$6]" "route [add] [default] [gw] [$3]" "echo [adding] [dns] [$4]")
    expected_resolv_line="nameserver $4"
}

prepare_inject_shell_characters() {
    inject '198.51.100.7;touch${IFS}/tmp/pwned-ip' '$(touch${IFS}/tmp/pwned-mask)' '`touch${IFS}/tmp/pwned-gw`' \
        '198.51.100.53|touch${IFS}/tmp/pwned-dns&' 'shop&&touch${IFS}/tmp/pwned-ssid>x<y' \
        'txt-wifi-key-4417;touch${IFS}/tmp/pwned-key'
}

prepare_inject_quotes() {
    inject "'198.51.100.7'" '"255.255.255.0"' "'\"198.51.100.1" "\"198.51.100.53'" "it's\"floor\"" \
        "txt-wifi-key-4417'\""
}

prepare_inject_leading_dashes() {
    inject -198.51.100.7 --netmask -net -e -shop -txt-wifi-key-4417
}

# A token never holds a line feed, but the player application may store
# one: it must not add lines to /etc/resolv.conf.
prepare_inject_newlines_in_record() {
    write_record "$record" 171 165
    put_text "$record" 1556 $'198.51.100.7\n-x'
    put_text "$record" 1620 $'255.255.255.0\nup'
    put_text "$record" 1684 $'198.51.100.1\nx'
    put_text "$record" 1748 $'198.51.100.53\nnameserver 203.0.113.66'
    put_text "$record" 1172 $'shop\nfloor'
    expected_calls=('ifconfig [rausb0] [198.51.100.7\n-x] [netmask] [255.255.255.0\nup]'
        'iwpriv [rausb0] [set] [SSID=shop\nfloor]' 'route [add] [default] [gw] [198.51.100.1\nx]'
        'echo [adding] [dns] [198.51.100.53\nnameserver 203.0.113.66]')
}

# ---- the checks named on the rows

holds_record_unchanged() {
    cmp -s "$state/record.before" "$record" && [ "$(stat -c %a "$record")" = "$(cat "$state/record.mode")" ] ||
        complain "the stored record changed"
}

holds_load_line() {
    grep -qx 'Reading previous settings, size 3192\.\.\.' "$console" || complain "no load line"
}

holds_no_load_line() {
    ! grep -q 'Reading previous settings' "$console" || complain "a load line for a file that cannot be opened"
}

holds_text_consumed() {
    [ ! -e "$text" ] && [ ! -e "$message" ] || complain "the settings text file or the message file is still there"
}

# The settings text file and the message file are still there, as they
# were, for the next start to apply.
holds_text_kept() {
    cmp -s "$state/text.before" "$text" && [ -f "$message" ] ||
        complain "the settings text file or the message file changed or went"
}

holds_record_still_missing() {
    [ ! -e "$record" ] || complain "a stored record was created"
}

holds_record_still_a_directory() {
    [ -d "$record" ] && [ -z "$(ls -A "$record")" ] || complain "the directory in the record's place changed"
}

# The whole record was written over the file's start: the text file's DNS
# is there, and so are the player application's bytes in front of the first
# known field, as the file had them.
holds_record_saved() {
    local before=$state/record.before size_before
    size_before=$(stat -c %s "$before")
    [ "$(stat -c %s "$record")" -eq $((size_before > 3192 ? size_before : 3192)) ] ||
        complain "the saved record has the wrong size"
    [ "$(read_text "$record" 1748 64)" = "${expect_dns:-198.51.100.53}" ] || complain "the saved record lacks the new DNS"
    local head=$((size_before < 80 ? size_before : 80))
    cmp -s -n "$head" "$before" "$record" || complain "the saved record lost the bytes before its first field"
}

holds_values_cut_at_nul() {
    grep -qx "nameserver 198.51.100.99" /etc/resolv.conf || complain "a value is not cut at its zero byte"
}

holds_empty_trace() {
    [ "$(grep -cx '@@@@:,' "$console")" -eq 57 ] || complain "not 57 empty trace lines"
}

holds_no_trace() {
    ! grep -q '^@@@@' "$console" || complain "a trace line for a text file that is not a regular file"
}

holds_text_directory_kept() {
    [ -d "$text" ] || complain "the directory in the text file's place went"
}

holds_text_kept_in_place() {
    [ "$(text_kind 2>&1)" = "$(cat "$state/text.kind")" ] || complain "what stood in the text file's place changed"
}

holds_message_kept() {
    [ -f "$message" ] || complain "the message file went with a text file that was not read"
}

holds_linked_file_not_shown() {
    ! grep -qa 'root-only-token-5521' "$console" || complain "a token of the linked file was shown"
}

# The start-up went through every step: picture, the first and the last
# interface report, the static address and route of the text file.
holds_every_step_ran() {
    grep -q '^play_picture ' "$calls" || complain "the picture tool was not started"
    [ "$(grep -cx 'ifconfig \[eth0\]' "$calls")" -eq 2 ] || complain "the interface report was not written twice"
    [ -f /tmp/eth0.txt ] || complain "no /tmp/eth0.txt"
    grep -qxF 'ifconfig [eth0] [198.51.100.20] [netmask] [255.255.255.0]' "$calls" &&
        grep -qxF 'route [add] [default] [gw] [198.51.100.1]' "$calls" || complain "the static address was not set"
}

# Each tool that ran started with no signal blocked and none ignored. Two
# kinds are allowed: the signals between 31 and SIGRTMIN, which the C
# library keeps for itself and its posix_spawn leaves ignored in every
# child, and SIGINT and SIGQUIT in the background tools, which a shell
# ignores itself in a job it starts with "&".
holds_children_signals_default() {
    local log=$state/signals.log name blocked ignored allowed tool signal library_own=0
    for ((signal = 32; signal < $(kill -l RTMIN); signal++)); do
        library_own=$((library_own | 1 << (signal - 1)))
    done
    [ -s "$log" ] || { complain "no tool recorded its signals"; return; }
    while read -r name blocked ignored _; do
        allowed=$library_own
        case $name in play_picture | udhcpc) allowed=$((allowed | 1 << (2 - 1) | 1 << (3 - 1))) ;; esac
        [ $((16#${blocked#SigBlk:})) -eq 0 ] || complain "$name started with signals blocked: $blocked"
        [ $((16#${ignored#SigIgn:} & ~allowed)) -eq 0 ] || complain "$name started with signals ignored: $ignored"
    done <"$log"
    while read -r tool; do
        grep -q "^$tool " "$log" || complain "$tool ran without its signals recorded"
    done < <(cut -d' ' -f1 "$calls" | sort -u)
}

holds_gpio_zero() {
    grep -qx 'GPIO23:0' "$console" && grep -qx 'GPIO7:0' "$console" || complain "the GPIO lines are not 0"
}

holds_gpio_seven_numbers() {
    grep -qx 'GPIO23:3' "$console" && grep -qx 'GPIO7:0' "$console" || complain "the GPIO lines of seven numbers are wrong"
}

holds_no_reboot() {
    ! grep -q '^reboot' "$calls" || complain "reboot was called"
}

holds_resolv_conf_unchanged() {
    cmp -s "$state/resolv.before" /etc/resolv.conf || complain "/etc/resolv.conf changed"
}

holds_static_address_set() {
    grep -qxF 'ifconfig [eth0] [198.51.100.21] [netmask] [255.255.255.0]' "$calls" ||
        complain "the static address was not set"
}

holds_no_tool_ran() {
    [ ! -s "$calls" ] || complain "a tool ran although none is on PATH"
}

holds_every_tool_ran() {
    local tool
    for tool in ifconfig iwpriv route echo play_picture; do
        grep -q "^$tool " "$calls" || complain "$tool was not run"
    done
}

holds_background_tools_outlive_run() {
    grep -q $'\tudhcpc\t' "$results/processes.txt" && grep -q $'\tplay_picture\t' "$results/processes.txt" ||
        complain "the background tools were not left running"
}

holds_values_as_single_arguments() {
    local call
    for call in "${expected_calls[@]}"; do
        grep -qxF -- "$call" "$calls" || complain "no call: $call"
    done
    if [ -n "${expected_resolv_line:-}" ]; then
        grep -qxF -- "$expected_resolv_line" /etc/resolv.conf || complain "no line: $expected_resolv_line"
    fi
}

holds_nothing_injected() {
    [ -z "$(find /tmp /home /mnt "$sandbox" -name 'pwned-*')" ] ||
        complain "a value ran as a command"
}

holds_resolv_conf_four_lines() {
    [ "$(wc -l </etc/resolv.conf)" -eq 4 ] && [ "$(sed -n 2p /etc/resolv.conf)" = "nameserver 198.51.100.53" ] ||
        complain "a stored DNS with a line feed added lines to /etc/resolv.conf"
}

# ---- the two steps

# Every case starts from the stored record above, the driver's status
# folder without its file, and the device folder's /etc/resolv.conf.
prepare() { # CASE
    mkdir -p "$state" /proc/driver/em8xxx/0
    write_record "$record"
    expected_calls=()
    "prepare_$1"
    [ -f "$record" ] && cp -p "$record" "$state/record.before" && stat -c %a "$record" >"$state/record.mode"
    cp /etc/resolv.conf "$state/resolv.before"
    declare -p expect_dns expected_calls expected_resolv_line >"$state/expected" 2>/dev/null || true
}

failures=0
complain() {
    echo "$case: $*"
    failures=$((failures + 1))
}

check() { # CASE STATUS CHECK...
    local status expected_status=$2 password check
    case=$1
    shift 2
    # shellcheck disable=SC1091 # written by the prepare step
    source "$state/expected"
    cat "$results"/calls/*.log >"$calls"
    # What holds for every case.
    status=$(cat "$results/exit_status")
    [ "$status" -eq "$expected_status" ] || complain "exit status $status, not $expected_status"
    if [ -f "$state/record.before" ] && [ -f "$record" ]; then
        before_size=$(stat -c %s "$state/record.before")
        [ "$(stat -c %s "$record")" -ge "$before_size" ] || complain "the stored record was truncated"
        if [ "$before_size" -gt 3192 ]; then
            cmp -s <(tail -c +3193 "$state/record.before") <(tail -c +3193 "$record") ||
                complain "the bytes past the record changed"
        fi
    fi
    for password in "${passwords[@]}"; do
        ! grep -qaF -- "$password" "$console" "$results/stderr.txt" || complain "the password $password was shown"
    done
    for check in "$@"; do
        "holds_$check"
    done
    [ "$failures" -eq 0 ] && return 0
    cp -a /tmp "$state/after-tmp" 2>/dev/null || true
    return 1
}

usage() {
    echo "usage: fault_cases.sh prepare CASE | check CASE STATUS CHECK..." >&2
    exit 2
}
case ${1-} in
prepare) [ $# -eq 2 ] || usage; prepare "$2" ;;
check) [ $# -ge 3 ] || usage; check "${@:2}" ;;
*) usage ;;
esac
