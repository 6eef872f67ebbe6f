#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs one case of the DHCP event script's table under one shell:
#   udhcpc_script_test.sh SCRIPT SHELL CASE
# Each case runs in fresh mount, network and PID namespaces: /etc (through
# an overlay), /tmp and /run are private, eth0 and rausb0 are veth ends
# with the real ifconfig and route, and the state is read back with ip.
# Exits 77 (skipped) when this machine cannot make those namespaces, and 1
# under CI (CI set), where a suite that cannot run is a failure.
# shellcheck disable=SC2016 # hostile lease values are written to reach the script unexpanded
set -uo pipefail

cannot_run() { # reason
    case ${CI:-} in
    '' | 0 | false)
        echo "SKIP: $1"
        exit 77
        ;;
    esac
    echo "FAIL: $1 (under CI this suite must run)"
    exit 1
}

if [ "${1:-}" != --inside ]; then
    [ $# -eq 3 ] || { echo "usage: $0 SCRIPT SHELL CASE" >&2; exit 2; }
    [ "$(id -u)" -eq 0 ] || cannot_run "needs root for namespaces and mounts"
    for tool in unshare ip ifconfig route; do
        command -v "$tool" >/dev/null || cannot_run "$tool is not installed (util-linux, iproute2, net-tools)"
    done
    unshare --mount --net --pid --fork --mount-proc true 2>/dev/null ||
        cannot_run "cannot create mount, network and PID namespaces here"
    exec unshare --mount --net --pid --fork --mount-proc --propagation private "$0" --inside "$@"
fi
shift
read -ra shell <<<"$2"
case_name=$3
# The script is read before the mounts below may hide where it lies.
exec 3<"$1" || exit 2

# Every case writes /etc/resolv.conf: without its own layers it must stop
# before touching this machine's files.
mounted_or_stop() { "$@" || { echo "FAIL: $* did not succeed"; exit 1; }; }
mounted_or_stop mount -t tmpfs -o mode=755 device-test /run
script=/run/udhcpc.script
cat <&3 >"$script"
exec 3<&-
mkdir /run/etc-upper /run/etc-work
mounted_or_stop mount -t overlay overlay -o lowerdir=/etc,upperdir=/run/etc-upper,workdir=/run/etc-work /etc
mounted_or_stop mount -t tmpfs -o mode=1777 device-test /tmp
printf 'nameserver 203.0.113.9\n' >/etc/resolv.conf
ip link set lo up
ip link add eth0 type veth peer name gw0
ip link add rausb0 type veth peer name gw1
ip link set gw0 up
ip link set gw1 up

# Under busybox sh the script also gets busybox's own file and text tools,
# as on the device, where each is an applet of the one busybox; ifconfig
# and route stay the machine's.
tools_first=''
if [ "${shell[0]}" = busybox ]; then
    mkdir /run/busybox-tools
    for applet in cat chmod dirname mktemp mv readlink rm sed tr; do
        ln -s "$(command -v busybox)" "/run/busybox-tools/$applet"
    done
    tools_first=/run/busybox-tools
fi

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Runs the script for one event with the lease given as name=value lines on
# standard input; values are passed to env as single arguments, never
# through a shell. Standard output goes to /run/output, standard error to
# /run/errors.
event() {
    local name=$1 line
    local -a lease=()
    while IFS= read -r line; do
        [ -n "$line" ] && lease+=("$line")
    done
    event_with_lease "$name" "${lease[@]}"
}

# The same with the lease as name=value arguments, so a value may hold any
# byte but NUL (line feeds and escape characters included).
event_with_lease() { # event name=value...
    local name=$1
    shift
    env -i PATH="${tools_first:+$tools_first:}/usr/sbin:/usr/bin:/sbin:/bin" "$@" "${shell[@]}" "$script" "$name" \
        >>/run/output 2>>/run/errors
    local status=$?
    [ "$status" -eq 0 ] || fail "event $name exited $status"
}

addresses() { ip -4 -o addr show dev "$1" | awk '{print $4, $5, $6}'; }
default_routes() { ip route show default; }
link_is_up() { ip -o link show dev "$1" | grep -q '<[^>]*\bUP\b'; }

expect_equal() { # what actual expected
    [ "$2" = "$3" ] || fail "$1: got [$2], expected [$3]"
}
expect_file() { # path expected-content
    [ -f "$1" ] || { fail "$1 missing"; return; }
    expect_equal "$1" "$(cat "$1")" "$2"
}
expect_no_stray_files() {
    local stray
    for stray in /etc/resolv.conf.* /tmp/DHCP.txt.*; do
        [ -e "$stray" ] && fail "temporary file left: $stray"
    done
    for marker in /tmp/ran*; do
        [ -e "$marker" ] && fail "a lease value was run as a command: $marker exists"
    done
}

# Nothing the script prints may carry a control character (an escape
# sequence would drive the console) or a byte outside ASCII.
expect_printable_output() {
    local stream
    for stream in /run/output /run/errors; do
        [ -e "$stream" ] || continue
        if LC_ALL=C grep -qn '[^[:print:]]' "$stream"; then
            fail "$stream holds control characters: $(LC_ALL=C grep -n '[^[:print:]]' "$stream" | od -c | head -5)"
        fi
    done
}

# Whatever the lease held, the files keep their shape: resolver lines are
# a domain name or a name server, the lease file has its five keys once
# each with addresses only, and the default route goes through the lease
# file's first router.
expect_files_keep_their_shape() {
    local bad
    bad=$(LC_ALL=C grep -Evx 'domain [A-Za-z0-9.-]+|nameserver [0-9.]+' /etc/resolv.conf)
    [ -z "$bad" ] || fail "/etc/resolv.conf has lines of another form: [$bad]"
    [ -e /tmp/DHCP.txt ] || return 0
    expect_equal "lease file keys" "$(cut -d= -f1 /tmp/DHCP.txt | paste -sd' ')" "interface ip subnet router dns"
    bad=$(LC_ALL=C grep -Evx 'interface=.*|(ip|subnet)=([0-9.]+)?|(router|dns)=([0-9.]+( [0-9.]+)*)?' /tmp/DHCP.txt)
    [ -z "$bad" ] || fail "/tmp/DHCP.txt has lines of another form: [$bad]"
    local first_router
    first_router=$(sed -n 's/^router=\([^ ]*\).*/\1/p' /tmp/DHCP.txt)
    if [ -n "$first_router" ]; then
        expect_equal "default routes" "$(default_routes)" "default via $first_router dev eth0 "
    else
        expect_equal "default routes" "$(default_routes)" ""
    fi
}

# The report of a value left out names it: "udhcpc script: NAME "VALUE"
# left out: ..." or, for an entry of a list, "NAME entry "VALUE" ...".
expect_reported() { # variable
    LC_ALL=C grep -Eq "^udhcpc script: $1 (entry )?\".*\" left out: " /run/errors ||
        fail "no report of the $1 left out on standard error: [$(cat /run/errors 2>/dev/null)]"
}

full_lease='interface=eth0
ip=198.51.100.77
subnet=255.255.255.0
broadcast=198.51.100.255
router=198.51.100.1 198.51.100.2
dns=198.51.100.53  198.51.100.54
domain=player.test'

case_bound_configures_interface_route_resolver_and_lease() {
    local inode_before
    inode_before=$(stat -c %i /etc/resolv.conf)
    ip link set eth0 down
    event bound <<<"$full_lease"
    expect_equal "eth0 address" "$(addresses eth0)" "198.51.100.77/24 brd 198.51.100.255"
    link_is_up eth0 || fail "eth0 is not up"
    expect_equal "default routes" "$(default_routes)" "default via 198.51.100.1 dev eth0 "
    expect_file /etc/resolv.conf "domain player.test
nameserver 198.51.100.53
nameserver 198.51.100.54"
    [ "$(stat -c %i /etc/resolv.conf)" != "$inode_before" ] || fail "/etc/resolv.conf was rewritten in place, not renamed"
    expect_file /tmp/DHCP.txt "interface=eth0
ip=198.51.100.77
subnet=255.255.255.0
router=198.51.100.1 198.51.100.2
dns=198.51.100.53 198.51.100.54"
    expect_equal "errors" "$(cat /run/errors)" ""
    expect_no_stray_files
}

case_renew_replaces_only_this_interfaces_default_route() {
    ifconfig rausb0 203.0.113.5 netmask 255.255.255.0 up
    ip route add default via 203.0.113.1 dev rausb0 metric 100
    event bound <<<"$full_lease"
    # The same address keeps the old route alive in the kernel: only the
    # script can replace it.
    event renew <<<'interface=eth0
ip=198.51.100.77
subnet=255.255.255.0
router=198.51.100.254
dns=198.51.100.55'
    expect_equal "eth0 address" "$(addresses eth0)" "198.51.100.77/24 brd 198.51.100.255"
    expect_equal "default routes" "$(default_routes)" "default via 198.51.100.254 dev eth0 
default via 203.0.113.1 dev rausb0 metric 100 "
    expect_file /etc/resolv.conf "nameserver 198.51.100.55"
    expect_equal "lease file router" "$(grep '^router=' /tmp/DHCP.txt)" "router=198.51.100.254"
    expect_no_stray_files
}

case_deconfig_clears_addresses_and_brings_the_link_up() {
    event bound <<<"$full_lease"
    ip link set eth0 down
    event deconfig <<<'interface=eth0'
    expect_equal "eth0 address" "$(addresses eth0)" ""
    link_is_up eth0 || fail "eth0 is not up after deconfig"
    expect_equal "default routes" "$(default_routes)" ""
}

case_hostile_values_are_left_out_and_never_run() {
    event bound <<<'interface=eth0
ip=198.51.100.79
subnet=255.255.255.0
router=198.51.100.1 $(touch /tmp/ran1)
dns=198.51.100.53 $(touch${IFS}/tmp/ran2) `touch /tmp/ran3`;touch${IFS}/tmp/ran4 * >/tmp/ran5
domain=x$(touch /tmp/ran6);touch /tmp/ran7'
    expect_equal "eth0 address" "$(addresses eth0)" "198.51.100.79/24 brd 198.51.100.255"
    expect_file /etc/resolv.conf 'nameserver 198.51.100.53'
    expect_equal "lease file router" "$(grep '^router=' /tmp/DHCP.txt)" 'router=198.51.100.1'
    expect_equal "lease file dns" "$(grep '^dns=' /tmp/DHCP.txt)" 'dns=198.51.100.53'
    expect_reported router
    expect_reported dns
    expect_reported domain
    event bound <<<'interface=eth0;touch /tmp/ran8
ip=$(touch /tmp/ran9)
router=`touch /tmp/ran10`'
    expect_reported ip
    event deconfig <<<'interface=eth0 $(touch /tmp/ran11)'
    expect_no_stray_files
}

case_lease_without_name_servers_keeps_the_resolver_file() {
    event bound <<<'interface=eth0
ip=198.51.100.80
subnet=255.255.255.0
router=198.51.100.1'
    expect_file /etc/resolv.conf "nameserver 203.0.113.9"
    expect_equal "lease file address" "$(grep '^ip=' /tmp/DHCP.txt)" "ip=198.51.100.80"
    expect_equal "default routes" "$(default_routes)" "default via 198.51.100.1 dev eth0 "
}

case_leasefail_nak_and_unknown_events_leave_the_interface_and_report() {
    event bound <<<"$full_lease"
    local before after
    before=$(addresses eth0; default_routes; cat /etc/resolv.conf)
    : >/run/output
    event leasefail <<<'interface=eth0'
    event nak <<<'interface=eth0
message=address taken $(touch /tmp/ran1)'
    event unknown-event <<<'interface=eth0'
    after=$(addresses eth0; default_routes; cat /etc/resolv.conf)
    expect_equal "state after the reports" "$after" "$before"
    grep -qx 'udhcpc: leasefail on eth0 ' /run/output || fail "leasefail not reported: $(cat /run/output)"
    grep -qxF 'udhcpc: nak on eth0 address taken $(touch /tmp/ran1)' /run/output || fail "nak not reported: $(cat /run/output)"
    expect_no_stray_files
}

# What each event after a bound lease leaves of /tmp/DHCP.txt: a lease
# that has ended or was refused is no longer announced.
# Rows: event | the lease file afterwards.
lease_file_rows=(
    'deconfig|gone'
    'leasefail|gone'
    'nak|gone'
    'renew|kept'
    'unknown-event|kept'
)

case_a_lease_that_ends_or_is_refused_withdraws_the_lease_file() {
    local row name expected after
    for row in "${lease_file_rows[@]}"; do
        IFS='|' read -r name expected <<<"$row"
        event bound <<<"$full_lease"
        event "$name" <<<"$full_lease"
        after=gone
        [ -e /tmp/DHCP.txt ] && after=kept
        expect_equal "lease file after $name" "$after" "$expected"
    done
    expect_no_stray_files
}

# One value of the full lease replaced by a value of the wrong form (printf
# %b escapes), and what is kept of it: the lease file's line for ip,
# subnet, router and dns ("none" when no lease file is written), the
# resolver file's domain line for domain, the address for broadcast.
wrong_form_rows=(
    'domain|player.test\nnameserver 203.0.113.66\noptions ndots:15|'
    'domain|player.test\roptions debug|'
    'domain|x$(touch /tmp/ran1);reboot|'
    'domain|pl\033[2Jayer.test|'
    'domain|player test|'
    'dns|198.51.100.53\nnameserver 203.0.113.66|dns=198.51.100.53 203.0.113.66'
    'dns|198.51.100.53 198.51.100.256 198.51.100.054 1.2.3 1.2.3.4.5 198.51.100.54|dns=198.51.100.53 198.51.100.54'
    'dns|::1 $(reboot) 0x7f.0.0.1|dns='
    'router|198.51.100.1;reboot 198.51.100.2|router=198.51.100.2'
    'router|198.51.100.1\n203.0.113.66 -net|router=198.51.100.1 203.0.113.66'
    'subnet|255.255.255.0\nrouter=203.0.113.66|subnet='
    'subnet|255.255.255.0 up|subnet='
    'broadcast|198.51.100.255 down|198.51.100.77/24 brd 198.51.100.255'
    'ip|198.51.100.77\nrouter=203.0.113.66|none'
    'ip|198.51.100.77 down|none'
)

kept_value() { # variable
    case $1 in
    domain) grep '^domain' /etc/resolv.conf ;;
    broadcast) addresses eth0 ;;
    *) if [ -e /tmp/DHCP.txt ]; then grep "^$1=" /tmp/DHCP.txt; else echo none; fi ;;
    esac
}

case_lease_values_of_the_wrong_form_are_left_out_and_reported() {
    local row variable value kept lease_line
    for row in "${wrong_form_rows[@]}"; do
        IFS='|' read -r variable value kept <<<"$row"
        ip addr flush dev eth0
        ip route flush dev eth0
        rm -f /tmp/DHCP.txt
        printf 'nameserver 203.0.113.9\n' >/etc/resolv.conf
        : >/run/errors
        local -a lease=()
        while IFS= read -r lease_line; do
            [ "${lease_line%%=*}" = "$variable" ] || lease+=("$lease_line")
        done <<<"$full_lease"
        event_with_lease bound "${lease[@]}" "$variable=$(printf '%b' "$value")"
        expect_equal "$variable [$value] kept as" "$(kept_value "$variable")" "$kept"
        expect_reported "$variable"
        expect_files_keep_their_shape
    done
    expect_printable_output
    expect_no_stray_files
}

# The message of a refused lease comes from the server: printed, it could
# clear the console or forge lines.
case_reports_show_control_characters_as_question_marks() {
    event_with_lease nak interface=eth0 "message=$(printf 'taken\033[2J\nudhcpc: bound\r')"
    event_with_lease leasefail "interface=$(printf 'eth0\a')"
    expect_equal "reports" "$(cat /run/output)" "udhcpc: nak on eth0 taken?[2J?udhcpc: bound?
udhcpc: leasefail on eth0? "
    event_with_lease bound interface=eth0 ip=198.51.100.77 subnet=255.255.255.0 "domain=$(printf '\233H\tx')"
    expect_reported domain
    expect_printable_output
}

# How /etc/resolv.conf is laid out before the lease: link text, what is
# at its target, whether /etc is read-only (as on a read-only root).
resolver_link_rows=(
    'absolute link into /tmp|/tmp/resolv.conf|existing|read-only'
    'absolute link, /etc writable|/tmp/resolv.conf|existing|writable'
    'relative link|../tmp/resolv.conf|existing|read-only'
    'link to a file not yet written|/tmp/resolv.conf|missing|read-only'
    'chain of two links|/tmp/resolv.link|chain|read-only'
)

# A read-only bind mount over the writable /etc layer; undone before the
# next row. Only a mount made here is ever undone, so the layer itself
# (which keeps this machine's /etc out of reach) stays.
etc_read_only=no
make_etc_read_only() {
    mount --bind /etc /etc || return 1
    etc_read_only=yes
    mount -o remount,bind,ro /etc
}
make_etc_writable_again() {
    if [ "$etc_read_only" = yes ]; then
        umount /etc && etc_read_only=no
    fi
    if ! touch /etc/.writable; then
        echo "FAIL: /etc stays read-only"
        exit 1
    fi
    rm /etc/.writable
}

case_resolver_file_is_written_where_its_link_points() {
    local row description link target_state etc_state expected
    expected="domain player.test
nameserver 198.51.100.53
nameserver 198.51.100.54"
    for row in "${resolver_link_rows[@]}"; do
        IFS='|' read -r description link target_state etc_state <<<"$row"
        make_etc_writable_again
        rm -f /etc/resolv.conf /tmp/resolv.conf /tmp/resolv.link /run/net/resolv.conf
        case $target_state in
        existing) printf 'nameserver 203.0.113.9\n' >/tmp/resolv.conf ;;
        chain)
            mkdir -p /run/net
            printf 'nameserver 203.0.113.9\n' >/run/net/resolv.conf
            ln -s /run/net/resolv.conf /tmp/resolv.link
            ;;
        esac
        ln -s "$link" /etc/resolv.conf
        if [ "$etc_state" = read-only ]; then
            make_etc_read_only || { fail "$description: cannot make /etc read-only"; continue; }
        fi
        : >/run/errors
        event bound <<<"$full_lease"
        if [ ! -L /etc/resolv.conf ] || [ "$(readlink /etc/resolv.conf)" != "$link" ]; then
            fail "$description: /etc/resolv.conf is no longer the link to $link"
        fi
        expect_equal "$description: resolver through the link" "$(cat /etc/resolv.conf 2>&1)" "$expected"
        if [ "$target_state" = chain ]; then
            [ -L /tmp/resolv.link ] || fail "$description: the second link was replaced"
            if [ ! -f /run/net/resolv.conf ] || [ -L /run/net/resolv.conf ]; then
                fail "$description: the end of the chain is no file"
            fi
        fi
        expect_equal "$description: errors" "$(cat /run/errors)" ""
        for stray in /tmp/resolv.conf.* /run/net/resolv.conf.*; do
            [ -e "$stray" ] && fail "$description: temporary file left: $stray"
        done
    done
    expect_no_stray_files
}

# What else the end of /etc/resolv.conf's links may be: none of it is a
# resolver file, and each stays as it was while the lease is still set and
# announced. A device is a copy of /dev/null made here, never the
# machine's own. Rows: description | link text (or "folder" for a folder
# in /etc/resolv.conf's own place) | what stands at the end.
resolver_not_a_file_rows=(
    'link to a device|/run/end/null|/run/end/null'
    'link to a folder|/run/end|/run/end'
    'link to a named pipe|/run/end/fifo|/run/end/fifo'
    'chain of links ending at a device|/run/end/null.link|/run/end/null'
    'a folder in its place|folder|/etc/resolv.conf'
)

what_stands_at() { # path
    stat -c '%F %t:%T %a' "$1" 2>&1
    [ -d "$1" ] && ls -A "$1"
}

case_a_resolver_link_to_anything_but_a_file_is_left_alone() {
    local row description link end before
    for row in "${resolver_not_a_file_rows[@]}"; do
        IFS='|' read -r description link end <<<"$row"
        rm -rf /etc/resolv.conf /run/end /tmp/DHCP.txt
        mkdir /run/end
        mknod /run/end/null c 1 3
        mkfifo /run/end/fifo
        ln -s /run/end/null /run/end/null.link
        if [ "$link" = folder ]; then
            mkdir /etc/resolv.conf
        else
            ln -s "$link" /etc/resolv.conf
        fi
        before=$(what_stands_at "$end")
        : >/run/errors
        event bound <<<"$full_lease"
        expect_equal "$description: what the links end at" "$(what_stands_at "$end")" "$before"
        if [ "$link" != folder ]; then
            expect_equal "$description: the link" "$(readlink /etc/resolv.conf)" "$link"
        fi
        grep -qxF "udhcpc script: $end is not a regular file: /etc/resolv.conf is left as it is" /run/errors ||
            fail "$description: no report naming $end: [$(cat /run/errors)]"
        expect_equal "$description: lease file address" "$(grep '^ip=' /tmp/DHCP.txt)" "ip=198.51.100.77"
        expect_equal "$description: eth0 address" "$(addresses eth0)" "198.51.100.77/24 brd 198.51.100.255"
        local -a inside=()
        [ "$link" = folder ] && inside=(/etc/resolv.conf/*)
        for stray in /run/end/*.?????? "${inside[@]}"; do
            [ -e "$stray" ] && fail "$description: temporary file left: $stray"
        done
    done
    expect_no_stray_files
    expect_printable_output
}

# Someone who may write a folder the script writes in plants a link to a
# pipe under every name the script has just removed, as if winning the race
# between the removal and the file's creation (the way a fixed temporary
# name can be taken over). Nothing may be written through such a link.
case_a_link_planted_where_a_file_is_created_is_never_written_through() {
    mkdir /run/planter
    mkfifo /run/pipe
    exec 4<>/run/pipe
    cat >/run/planter/rm <<'PLANTER'
#!/bin/sh
/bin/rm "$@" || exit
for name; do
    case $name in -*) ;; *) ln -s /run/pipe "$name" ;; esac
done
exit 0
PLANTER
    chmod 755 /run/planter/rm
    tools_first=/run/planter${tools_first:+:$tools_first}
    event bound <<<"$full_lease"
    local through
    through=$(dd bs=64k count=1 iflag=nonblock <&4 2>/dev/null | od -An -c | head -3)
    exec 4<&-
    expect_equal "written through a planted link" "$through" ""
    # Read only what is a regular file: a pipe would block the reader.
    local file
    for file in /etc/resolv.conf /tmp/DHCP.txt; do
        if [ -L "$file" ] || [ ! -f "$file" ]; then
            fail "$file is no regular file: $(ls -l "$file" 2>&1)"
        fi
    done
    [ "$failures" -eq 0 ] || return
    expect_file /etc/resolv.conf "domain player.test
nameserver 198.51.100.53
nameserver 198.51.100.54"
    expect_equal "lease file address" "$(grep '^ip=' /tmp/DHCP.txt)" "ip=198.51.100.77"
    expect_no_stray_files
}

# Where the resolver file cannot be replaced, the lease is still set and
# announced, and standard error says which folder could not be written.
# Rows: description | layout | the folder named.
unwritable_resolver_rows=(
    'read-only /etc|file|/etc'
    'link into a read-only folder|read-only-target|/run/ro'
)

case_an_unwritable_resolver_folder_is_reported() {
    local row description layout folder
    for row in "${unwritable_resolver_rows[@]}"; do
        IFS='|' read -r description layout folder <<<"$row"
        make_etc_writable_again
        mountpoint -q /run/ro && umount /run/ro
        rm -f /etc/resolv.conf /tmp/DHCP.txt
        case $layout in
        file) printf 'nameserver 203.0.113.9\n' >/etc/resolv.conf ;;
        read-only-target)
            mkdir -p /run/ro
            printf 'nameserver 203.0.113.9\n' >/run/ro/resolv.conf
            mount --bind /run/ro /run/ro && mount -o remount,bind,ro /run/ro
            ln -s /run/ro/resolv.conf /etc/resolv.conf
            ;;
        esac
        make_etc_read_only || { fail "$description: cannot make /etc read-only"; continue; }
        : >/run/errors
        event bound <<<"$full_lease"
        expect_equal "$description: resolver file" "$(cat /etc/resolv.conf)" "nameserver 203.0.113.9"
        grep -qF "udhcpc script: cannot write a file in $folder:" /run/errors ||
            fail "$description: no report naming $folder: [$(cat /run/errors)]"
        expect_equal "$description: lease file address" "$(grep '^ip=' /tmp/DHCP.txt)" "ip=198.51.100.77"
        expect_equal "$description: eth0 address" "$(addresses eth0)" "198.51.100.77/24 brd 198.51.100.255"
    done
    expect_printable_output
}

if ! declare -F "case_$case_name" >/dev/null; then
    echo "no such case: $case_name" >&2
    exit 2
fi
"case_$case_name"
if [ "$failures" -ne 0 ]; then
    echo "--- script output"
    cat -v /run/output 2>/dev/null
    echo "--- script errors"
    cat -v /run/errors 2>/dev/null
    exit 1
fi
echo "ok: $case_name (${shell[*]})"
