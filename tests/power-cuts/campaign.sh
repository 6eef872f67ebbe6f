# SPDX-License-Identifier: Apache-2.0
# shellcheck shell=bash
# The power-cut suites' shared steps, sourced by tools/power-cuts (random and
# aimed cuts) and tools/crash-states (crash states from a write log): the
# builds they boot, the device folder every run starts from, a run folder,
# following the console, and reading what a cut left. The caller sets
# project, here (tests/power-cuts), work, record_tool, prepared,
# config_list (ORDER-MOUNT...) and defines say and board_cannot_run.
# shellcheck disable=SC2154 # those variables are the caller's, set before it sources this file

# A configuration is ORDER-MOUNT or ORDER-MOUNT-FS: the build, the stick's
# mount (sync or default) and /home's file system (ext4 unless it says
# jffs2 or ubifs, on the board's flash).
config_order() { echo "${1%%-*}"; }
config_mount() {
    local rest=${1#*-}
    echo "${rest%%-*}"
}
config_fs() {
    case $1 in
    *-*-*) echo "${1##*-}" ;;
    *) echo ext4 ;;
    esac
}

# The builds a configuration's ORDER names, by the compile-time switch each
# sets: the shipped order and the self-check builds the suites must catch.
campaign_switch() { # ORDER
    case $1 in
    shipped) echo '' ;;
    original) echo BOOT_SETUP_DELETE_BEFORE_SAVE ;;
    split) echo BOOT_SETUP_SAVE_IN_TWO_REQUESTS ;;
    presync) echo BOOT_SETUP_DELETE_BEFORE_FSYNC ;;
    *) return 1 ;;
    esac
}
campaign_self_check_switches=(BOOT_SETUP_DELETE_BEFORE_SAVE BOOT_SETUP_SAVE_IN_TWO_REQUESTS BOOT_SETUP_DELETE_BEFORE_FSYNC
    BOOT_SETUP_TRUNCATE_BEFORE_WRITE BOOT_SETUP_RENAME_WITHOUT_FSYNC)

# --- building what the campaign boots -------------------------------------

# WORK/shipped is the board as shipped; WORK/ORDER each self-check build
# the configurations name, which shares its packages and differs only by its
# compile-time switch.
prepare_images() {
    local needed=' '
    for config in "${config_list[@]}"; do needed+="$(config_order "$config") "; done
    board_need_tools
    if ! command -v fsck.vfat >/dev/null || ! command -v e2fsck >/dev/null; then
        board_cannot_run "missing fsck.vfat or e2fsck"
    fi
    local own_record_tool=no
    [ -n "$record_tool" ] || { record_tool=$work/host/settings_record own_record_tool=yes; }
    if [ "$prepared" -eq 1 ]; then
        local order
        for order in $needed; do
            board_image_size "$work/$order" >/dev/null 2>&1 || { echo "$campaign: --prepared, but $work/$order has no image" >&2; return 1; }
        done
        if [ ! -x "$record_tool" ] || [ ! -x "$work/storage_watch" ]; then
            echo "$campaign: --prepared, but no tools in $work" >&2
            return 1
        fi
        return 0
    fi
    say "preparing the board in $work (packages, cross builds, images)"
    mkdir -p "$work/shipped"
    board_fetch_packages "$work/shipped"
    board_build_program "$work/shipped" && board_build_image "$work/shipped" || return 1
    local order switch
    for order in $needed; do
        [ "$order" = shipped ] && continue
        switch=$(campaign_switch "$order")
        mkdir -p "$work/$order"
        ln -sfn ../shipped/packages "$work/$order/packages"
        board_build_program "$work/$order" "-D$switch=ON" && board_build_image "$work/$order" || return 1
    done
    # The builds must differ exactly by the switch, never by accident.
    for switch in "${campaign_self_check_switches[@]}"; do
        grep -q "^$switch:BOOL=ON" "$work/shipped/cross-mipsel/CMakeCache.txt" &&
            { echo "$campaign: the shipped build has the self-check switch $switch on" >&2; return 1; }
    done
    mipsel-linux-gnu-g++ -std=c++20 -O2 -Wall -Wextra -o "$work/storage_watch" "$here/storage_watch.cpp" ||
        return 1
    [ "$own_record_tool" = yes ] || return 0
    board_build_record_tool "$work"
}

# WORK/device: the device folder every run starts from. The stored record is
# longer than 3192 bytes: the tail belongs to the player application and
# every save must keep it. old.settings and new.settings are the whole
# files before and after the text file is applied.
prepare_device() {
    local device=$work/device name
    rm -rf "$device"
    mkdir -p "$device"
    for name in QuillonSetting.txt message1.txt resources resolv.conf; do
        cp "$here/device/$name" "$device/$name"
    done
    "$record_tool" make "$work/old.record" "$here/device/player.fields" &&
        "$record_tool" make "$work/new.record" "$here/device/expected.fields" || return 1
    local tail_line
    for tail_line in $(seq 1 8); do printf 'player application tail, line %02d\n' "$tail_line"; done >"$work/tail.bin"
    cat "$work/old.record" "$work/tail.bin" >"$device/player.settings"
    cat "$work/old.record" "$work/tail.bin" >"$work/old.settings"
    cat "$work/new.record" "$work/tail.bin" >"$work/new.settings"
    cmp -s "$work/old.settings" "$work/new.settings" && { echo "$campaign: the text file changes nothing" >&2; return 1; }
    return 0
}

# A run folder for one boot sequence of CONFIG: the board's own layout plus
# the campaign's start script, the watcher and the stick's mount option.
make_run() { # CONFIG RUN
    local config=$1 run=$2
    board_make_run "$work/$(config_order "$config")" "$work/device" "$run" "$record_tool" "$(config_fs "$config")" || return 1
    mkdir -p "$run/extra/etc/init.d" "$run/extra/usr/share/power-cuts"
    install -m 755 "$here/S15power-cuts" "$run/extra/etc/init.d/S15power-cuts"
    install -m 755 "$here/S41power-cuts" "$run/extra/etc/init.d/S41power-cuts"
    install -m 755 "$work/storage_watch" "$run/extra/usr/share/power-cuts/storage_watch"
    echo "stick=$(config_mount "$config")" >"$run/extra/board/power-cuts.conf"
}

# --- following the console and cutting ------------------------------------

# The key of a console line the campaign times: "EVENT NAME" for a mark of
# storage_watch, "S40 start" and "S40 end" for boot_setup's start script,
# "disks closed" once S41power-cuts has unmounted them.
line_key() { # LINE -> key in $key (empty when none), the board's ms in $board_ms (- when none)
    key='' board_ms=-
    if [[ $1 =~ cut-mark:\ ([0-9]+)\ ([a-z-]+)\ ([^[:space:]]+) ]]; then
        key="${BASH_REMATCH[2]} ${BASH_REMATCH[3]}" board_ms=${BASH_REMATCH[1]}
    elif [[ $1 == *"board: S40boot_setup start"* ]]; then
        key="S40 start"
    elif [[ $1 == *"board: S40boot_setup end"* ]]; then
        key="S40 end"
    elif [[ $1 == *"power-cuts: disks closed"* ]]; then
        key="disks closed"
    fi
}

# Follows BOOT's console until the emulator ends, writing each line with its
# arrival (ms from the emulator's start) to BOOT/timed.txt and each timed
# key with its occurrence and the board's own ms when the line has it
# ("MS KEY#N BOARD_MS", BOARD_MS - when not) to BOOT/marks.txt. With an ANCHOR
# ("KEY#N"), kills the emulator OFFSET_MS after the anchor's line arrives
# and writes the moment to BOOT/cut_ms; BOOT/cut_ms holds "none" when the
# board ended first. Gives up after LIMIT_S seconds.
follow_and_cut() { # BOOT ANCHOR OFFSET_MS LIMIT_S
    local boot=$1 anchor=$2 offset_ms=$3 limit_s=$4
    local started_us pid deadline_us="" ended="" give_up_us now wait_us wait_s line pending='' console reader status
    local -A seen=()
    started_us=$(($(cat "$boot/started_ns") / 1000))
    pid=$(cat "$boot/qemu.pid")
    give_up_us=$((started_us + limit_s * 1000000))
    exec {console}< <(exec tail -c +1 -F "$boot/serial.log" 2>/dev/null)
    reader=$!
    : >"$boot/timed.txt"
    : >"$boot/marks.txt"
    echo none >"$boot/cut_ms"
    while :; do
        now=${EPOCHREALTIME/./}
        if [ -n "$deadline_us" ] && [ "$now" -ge "$deadline_us" ]; then
            board_kill "$boot" && echo $(((now - started_us) / 1000)) >"$boot/cut_ms"
            break
        fi
        # Once the emulator has ended, what it wrote is read to the end.
        if [ -z "$ended" ] && ! kill -0 "$pid" 2>/dev/null; then
            ended=yes
        fi
        [ "$now" -lt "$give_up_us" ] || break
        wait_us=200000
        [ -n "$deadline_us" ] && [ $((deadline_us - now)) -lt "$wait_us" ] && wait_us=$((deadline_us - now))
        printf -v wait_s '%d.%06d' $((wait_us / 1000000)) $((wait_us % 1000000))
        IFS= read -r -t "$wait_s" -u "$console" line
        status=$?
        if [ "$status" -gt 128 ]; then
            pending+=$line # a line still arriving
            [ -z "$ended" ] || break
            continue
        fi
        [ "$status" -eq 0 ] || { sleep 0.05; continue; }
        now=${EPOCHREALTIME/./}
        # Two writers on the console can leave more than one carriage return.
        line=${pending}${line//$'\r'/}
        pending=''
        echo "$(((now - started_us) / 1000)) $line" >>"$boot/timed.txt"
        line_key "$line"
        [ -n "$key" ] || continue
        seen[$key]=$((${seen[$key]:-0} + 1))
        echo "$(((now - started_us) / 1000)) $key#${seen[$key]} $board_ms" >>"$boot/marks.txt"
        if [ -z "$deadline_us" ] && [ "$key#${seen[$key]}" = "$anchor" ]; then
            deadline_us=$((now + offset_ms * 1000))
        fi
    done
    exec {console}<&-
    kill "$reader" 2>/dev/null
    wait "$reader" 2>/dev/null
    return 0
}

# Runs BOOT without a cut until S41power-cuts has closed the disks, then
# ends the emulator; BOOT/end.txt says "closed", or how else it ended.
boot_to_end() { # BOOT
    local boot=$1
    follow_and_cut "$boot" "disks closed#1" 0 180
    if [ "$(cat "$boot/cut_ms")" != none ]; then
        wait "$(cat "$boot/qemu.pid")" 2>/dev/null
        board_close "$boot"
        echo closed >"$boot/end.txt"
    else
        board_wait_end "$boot" 5 || true
    fi
}

# --- reading the disks -------------------------------------------------------

# What a cut left, into BOOT/after: the record as the next mount finds it
# (the journal replayed, or the flash mounted by a reading boot), the
# stick's files, and the checkers' reports (for a flash, e2fsck.* holds the
# reading boot's verdict on the mount).
read_after_cut() { # RUN BOOT
    local run=$1 boot=$2 after=$2/after
    mkdir -p "$after"
    if board_home_on_flash "$run"; then
        read_flash_after_cut "$run" "$boot"
    else
        read_ext4_after_cut "$run" "$after"
    fi
    fsck.vfat -n "$run/stick.img" >"$after/fsck-vfat.txt" 2>&1
    echo $? >"$after/fsck-vfat.status"
    mdir -b -i "$run/stick.img" ::/ 2>/dev/null | sed 's|^::/||' >"$after/stick-listing.txt"
}

# A flash whose disks a reading boot of many already read (board_read_flashes
# into BOOT/disks) is not read again.
read_flash_after_cut() { # RUN BOOT
    local run=$1 boot=$2 after=$2/after
    [ -f "$boot/disks/fsck-before.status" ] || board_read_flash "$run" "$boot" || return 1
    cp "$boot/disks/home/player.settings" "$after/player.settings" 2>/dev/null
    cp "$boot/disks/record-times.txt" "$after/record-times.txt"
    cp "$boot/disks/fsck-before.txt" "$after/e2fsck.txt"
    cp "$boot/disks/fsck-before.status" "$after/e2fsck.status"
}

read_ext4_after_cut() { # RUN AFTER
    local run=$1 after=$2
    cp "$run/home.img" "$after/home.img"
    e2fsck -fn "$after/home.img" >"$after/e2fsck-as-left.txt" 2>&1
    echo $? >"$after/e2fsck-as-left.status"
    e2fsck -E journal_only -p "$after/home.img" >"$after/journal-replay.txt" 2>&1
    e2fsck -fn "$after/home.img" >"$after/e2fsck.txt" 2>&1
    echo $? >"$after/e2fsck.status"
    debugfs -R "dump /player.settings $after/player.settings" "$after/home.img" >/dev/null 2>&1
    debugfs -R "stat /player.settings" "$after/home.img" 2>/dev/null | grep -E '^ *(ctime|mtime):' >"$after/record-times.txt"
    rm -f "$after/home.img"
}

# old, new or mixed: whether FILE is the whole old or the whole new record
# file (every byte of the first 3192, and the tail past them kept).
record_state() { # FILE
    local file=$1
    [ -f "$file" ] || { echo mixed; return; }
    if cmp -s "$file" "$work/old.settings"; then
        echo old
    elif cmp -s "$file" "$work/new.settings"; then
        echo new
    else
        echo mixed
    fi
}

# A FAT checker's report: clean, dirty (only the flag a mounted volume
# carries) or repair (anything else it would change).
fat_verdict() { # AFTER_DIR
    local report=$1/fsck-vfat.txt
    if grep -Ev '^fsck\.fat |^Dirty bit is set|Automatically removing dirty bit|^Leaving file ?system unchanged|^/.*: [0-9]+ files?, |^$' "$report" | grep -q .; then
        echo repair
    elif grep -q '^Dirty bit is set' "$report"; then
        echo dirty
    elif [ "$(cat "$1/fsck-vfat.status")" = 0 ]; then
        echo clean
    else
        echo repair
    fi
}
