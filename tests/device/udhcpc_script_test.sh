#!/usr/bin/env bash
# Runs one case of the DHCP event script's table under one shell:
#   udhcpc_script_test.sh SCRIPT SHELL CASE
# Each case runs in fresh mount, network and PID namespaces: /etc (through
# an overlay), /tmp and /run are private, eth0 and rausb0 are veth ends
# with the real ifconfig and route, and the state is read back with ip.
# Exits 77 when this machine cannot make those namespaces.
set -uo pipefail

if [ "${1:-}" != --inside ]; then
    [ $# -eq 3 ] || { echo "usage: $0 SCRIPT SHELL CASE" >&2; exit 2; }
    [ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root for namespaces and mounts"; exit 77; }
    for tool in unshare ip ifconfig route; do
        command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (util-linux, iproute2, net-tools)"; exit 77; }
    done
    unshare --mount --net --pid --fork --mount-proc true 2>/dev/null ||
        { echo "SKIP: cannot create mount, network and PID namespaces here"; exit 77; }
    exec unshare --mount --net --pid --fork --mount-proc --propagation private "$0" --inside "$@"
fi
shift
read -ra shell <<<"$2"
case_name=$3
# The script is read before the mounts below may hide where it lies.
exec 3<"$1" || exit 2

mount -t tmpfs -o mode=755 device-test /run
script=/run/udhcpc.script
cat <&3 >"$script"
exec 3<&-
mkdir /run/etc-upper /run/etc-work
mount -t overlay overlay -o lowerdir=/etc,upperdir=/run/etc-upper,workdir=/run/etc-work /etc
mount -t tmpfs -o mode=1777 device-test /tmp
printf 'nameserver 203.0.113.9\n' >/etc/resolv.conf
ip link set lo up
ip link add eth0 type veth peer name gw0
ip link add rausb0 type veth peer name gw1
ip link set gw0 up
ip link set gw1 up

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Runs the script for one event with the lease given as name=value lines on
# standard input; values are passed to env as single arguments, never
# through a shell.
event() {
    local name=$1 line
    local -a lease=()
    while IFS= read -r line; do
        [ -n "$line" ] && lease+=("$line")
    done
    env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "${lease[@]}" "${shell[@]}" "$script" "$name" >>/run/output 2>&1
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
dns=198.51.100.53  198.51.100.54"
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

case_hostile_values_are_written_literally_and_never_run() {
    event bound <<<'interface=eth0
ip=198.51.100.79
subnet=255.255.255.0
router=198.51.100.1 $(touch /tmp/ran1)
dns=198.51.100.53 $(touch${IFS}/tmp/ran2) `touch /tmp/ran3`;touch${IFS}/tmp/ran4 * >/tmp/ran5
domain=x$(touch /tmp/ran6);touch /tmp/ran7'
    expect_equal "eth0 address" "$(addresses eth0)" "198.51.100.79/24 brd 198.51.100.255"
    expect_file /etc/resolv.conf 'domain x$(touch /tmp/ran6);touch /tmp/ran7
nameserver 198.51.100.53
nameserver $(touch${IFS}/tmp/ran2)
nameserver `touch
nameserver /tmp/ran3`;touch${IFS}/tmp/ran4
nameserver *
nameserver >/tmp/ran5'
    expect_equal "lease file dns" "$(grep '^dns=' /tmp/DHCP.txt)" 'dns=198.51.100.53 $(touch${IFS}/tmp/ran2) `touch /tmp/ran3`;touch${IFS}/tmp/ran4 * >/tmp/ran5'
    event bound <<<'interface=eth0;touch /tmp/ran8
ip=$(touch /tmp/ran9)
router=`touch /tmp/ran10`'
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

case_leasefail_nak_and_unknown_events_only_report() {
    event bound <<<"$full_lease"
    local before after
    before=$(addresses eth0; default_routes; cat /etc/resolv.conf /tmp/DHCP.txt)
    : >/run/output
    event leasefail <<<'interface=eth0'
    event nak <<<'interface=eth0
message=address taken $(touch /tmp/ran1)'
    event unknown-event <<<'interface=eth0'
    after=$(addresses eth0; default_routes; cat /etc/resolv.conf /tmp/DHCP.txt)
    expect_equal "state after the reports" "$after" "$before"
    grep -qx 'udhcpc: leasefail on eth0 ' /run/output || fail "leasefail not reported: $(cat /run/output)"
    grep -qxF 'udhcpc: nak on eth0 address taken $(touch /tmp/ran1)' /run/output || fail "nak not reported: $(cat /run/output)"
    expect_no_stray_files
}

if ! declare -F "case_$case_name" >/dev/null; then
    echo "no such case: $case_name" >&2
    exit 2
fi
"case_$case_name"
if [ "$failures" -ne 0 ]; then
    echo "--- script output"
    cat /run/output 2>/dev/null
    exit 1
fi
echo "ok: $case_name (${shell[*]})"
