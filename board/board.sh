# SPDX-License-Identifier: Apache-2.0
# shellcheck shell=bash
# The emulated board's library, sourced by tools/run-board and the board
# suite: fetching the target's Debian packages, building the program and the
# boot image, laying out a run's disks, booting, stopping and reading the
# disks back. Every function takes its folders as arguments; nothing is kept
# between calls but files.
#
# A run folder holds the disks and what the run left:
#   initrd          the image, then this run's own files (/board)
#   home.img        /home, holding player.settings: ext4, or a NOR flash's
#                   cells (home.fs says jffs2 or ubifs; see board/flash)
#   stick.img       /mnt, FAT, holding the settings text file
#   state.img       the guest's state, a tar archive written at the end
#   initial/        the device folder's files before the run
#   boot-N/         per boot: serial.log, console.txt, qmp.log, end.txt,
#                   guest/ (the state disk unpacked), disks/ (read back)

board_project=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
board_files=$board_project/board

# The board: a MIPS Malta with a 4Kc kernel, two PCnet cards and IDE disks.
board_kernel_meta_package=linux-image-4kc-malta
board_wired_mac=52:54:00:00:00:01
board_wireless_mac=52:54:00:00:00:02
board_wired_net=198.51.100
board_wireless_net=203.0.113
# Modules the board needs; their own dependencies are loaded first.
board_modules=(pcnet32 ata_piix ext4 crc32c_generic vfat nls_cp437 nls_ascii nls_utf8)
# With /home on flash: the file systems, and the compressors UBIFS asks the
# kernel's crypto layer for by name. The flash itself is board/flash's
# module, built for the kernel from Debian's headers.
board_flash_modules=(jffs2 ubi deflate zstd ubifs)
# The flash: 8 MiB in erase blocks of 64 KiB, as a NOR chip of a player;
# UBI's logical blocks are an erase block less its two 64-byte headers.
board_flash_bytes=$((8 * 1024 * 1024))
board_flash_erase_bytes=65536
board_flash_leb_bytes=$((board_flash_erase_bytes - 128))
# The disks' fixed identity and times (board_make_home): 2026-01-01.
board_image_time=1767225600
board_home_uuid=6f6e6573-6574-7570-686f-6d6530303031
board_home_hash_seed=6f6e6573-6574-7570-6861-736830303031
# Writes of the guest reach the image file before the guest is told they are
# done, so whatever ends the emulator, the images hold every completed write.
: "${BOARD_DISK_CACHE:=writethrough}"

# Whether this runs under CI, read as every suite reads it: any value of CI
# but empty, 0 and false.
board_under_ci() {
    case ${CI:-} in
    '' | 0 | false) return 1 ;;
    esac
}

# When this machine lacks something the board needs, the caller's
# board_cannot_run says so (and decides the exit status).
board_need_tools() {
    local tool missing=()
    for tool in qemu-system-mipsel qemu-mipsel mke2fs e2fsck debugfs dumpe2fs mkfs.vfat mcopy mdir cpio gzip \
        dpkg-deb apt-get apt-cache mipsel-linux-gnu-g++ mipsel-linux-gnu-gcc-12 mipsel-linux-gnu-readelf mipsel-linux-gnu-strip strings tar cmake \
        make mkfs.jffs2 mkfs.ubifs ubinize; do
        command -v "$tool" >/dev/null || missing+=("$tool")
    done
    [ ${#missing[@]} -eq 0 ] ||
        board_cannot_run "missing ${missing[*]} (tools/install-packages installs them)"
    dpkg --print-foreign-architectures | grep -qx mipsel ||
        board_cannot_run "the mipsel architecture is not enabled for downloads (tools/install-packages enables it)"
}

# The kernel and busybox, downloaded from the Debian archive and unpacked
# into WORK/packages/root, and the kernel's headers with the build scripts
# they name, into WORK/packages/headers; nothing is installed on this
# machine.
board_fetch_packages() { # WORK
    local packages=$1/packages kernel_package headers_package
    # A work folder from before the flash has no headers: fetched again.
    [ -f "$packages/unpacked" ] && [ -d "$packages/headers/usr/src" ] && return 0
    rm -rf "$packages"
    mkdir -p "$packages/root" "$packages/headers"
    kernel_package=$(apt-cache depends "$board_kernel_meta_package:mipsel" 2>/dev/null |
        awk '/Depends: linux-image-[0-9]/ { print $2; exit }')
    [ -n "$kernel_package" ] ||
        board_cannot_run "apt knows no $board_kernel_meta_package:mipsel (run apt-get update)"
    kernel_package=${kernel_package%:mipsel}
    headers_package=${kernel_package/linux-image/linux-headers}
    # The headers of the flavour, the headers common to all flavours, and
    # the build scripts, which run here: this machine's architecture.
    local headers=("$headers_package:mipsel") named
    mapfile -t named < <(apt-cache depends "$headers_package:mipsel" 2>/dev/null |
        awk '$1 == "Depends:" && $2 ~ /^<?linux-(headers-.*-common|kbuild-)/ { gsub(/[<>]/, "", $2); sub(/:mipsel$/, "", $2); print $2 }' | sort -u)
    headers+=("${named[@]}")
    [ ${#headers[@]} -eq 3 ] ||
        board_cannot_run "apt does not name the headers of $kernel_package (found: ${headers[*]})"
    (cd "$packages" && apt-get download -q "$kernel_package:mipsel" busybox-static:mipsel) >"$packages/download.log" 2>&1 ||
        board_cannot_run "apt-get download failed: $(tail -1 "$packages/download.log")"
    mkdir -p "$packages/headers-debs"
    (cd "$packages/headers-debs" && apt-get download -q "${headers[@]}") >>"$packages/download.log" 2>&1 ||
        board_cannot_run "apt-get download of the kernel's headers failed: $(tail -1 "$packages/download.log")"
    local deb
    for deb in "$packages"/*.deb; do
        dpkg-deb -x "$deb" "$packages/root"
    done
    for deb in "$packages"/headers-debs/*.deb; do
        dpkg-deb -x "$deb" "$packages/headers"
    done
    (cd "$packages" && printf '%s\n' *.deb headers-debs/*.deb) >"$packages/unpacked"
}

# board/flash's module for the board's kernel, WORK/flash/board_flash.ko,
# built out of tree against the headers board_fetch_packages unpacked.
board_build_flash_module() { # WORK
    local work=$1 headers version
    version=$(ls "$work/packages/root/lib/modules")
    headers=$work/packages/headers/usr/src/linux-headers-$version
    [ -f "$headers/Makefile" ] || { echo "board: no headers for $version in $work/packages/headers" >&2; return 1; }
    # The flavour's Makefile includes the common headers by their installed path.
    sed -i "s|^include /usr/src/|include $work/packages/headers/usr/src/|" "$headers/Makefile"
    rm -rf "$work/flash"
    mkdir -p "$work/flash"
    cp "$board_files/flash/board_flash.c" "$board_files/flash/Kbuild" "$work/flash/"
    make -C "$headers" M="$work/flash" ARCH=mips CROSS_COMPILE=mipsel-linux-gnu- \
        DEB_BUILD_ARCH="$(dpkg --print-architecture)" DEB_HOST_ARCH=mipsel DEB_HOST_GNU_TYPE=mipsel-linux-gnu \
        W=1 modules >"$work/flash/build.log" 2>&1 ||
        { cat "$work/flash/build.log" >&2; return 1; }
    if grep -q 'warning:' "$work/flash/build.log"; then
        cat "$work/flash/build.log" >&2
        return 1
    fi
}

board_kernel() { find "$1/packages/root/boot" -name 'vmlinuz-*' 2>/dev/null | head -1; }

# The shipped program, cross-built with the release settings, its event
# script where this busybox's udhcpc looks for it. CMAKE_OPTIONs are added
# when the build folder is first configured.
board_build_program() { # WORK [CMAKE_OPTION...]
    local build=$1/cross-mipsel busybox=$1/packages/root/bin/busybox script
    script=$(grep -aom1 '/[[:alnum:]/._-]*/default\.script' "$busybox") ||
        { echo "board: cannot tell where busybox's udhcpc looks for its event script" >&2; return 1; }
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake --preset cross-mipsel -S "$board_project" -B "$build" -DBOOT_SETUP_TESTS=OFF \
            -DBOOT_SETUP_UDHCPC_SCRIPT_PATH="$script" "${@:2}" >"$1/cross-build.log" 2>&1 ||
            { cat "$1/cross-build.log" >&2; return 1; }
    fi
    cmake --build "$build" -j2 --target boot_setup >>"$1/cross-build.log" 2>&1 || { cat "$1/cross-build.log" >&2; return 1; }
}

# MODULE.ko paths relative to the modules folder, each after the modules it
# depends on (read from the module's own "depends=" field).
board_module_order() { # MODULES_DIR MODULE...
    local modules=$1 seen=' '
    shift
    add_module() {
        local name=$1 path dependency
        [[ $seen == *" $name "* ]] && return 0
        seen+="$name "
        path=$(cd "$modules" && find kernel -name "$name.ko" -o -name "${name//_/-}.ko" | head -1)
        [ -n "$path" ] || { echo "board: no module $name" >&2; return 1; }
        for dependency in $(strings -a "$modules/$path" | sed -n 's/^depends=//p' | tr ',' ' '); do
            add_module "$dependency" || return 1
        done
        echo "$path"
    }
    local module
    for module in "$@"; do
        add_module "$module" || return 1
    done
}

# Shared libraries a target ELF file needs, by name.
board_needed_libraries() { mipsel-linux-gnu-readelf -d "$1" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }

# WORK/image/initrd: busybox and its applets as links, the modules in
# load order, the target's C and C++ libraries, the program's install tree
# and the board's init files.
board_build_image() { # WORK
    local work=$1 root=$1/image/root packages=$1/packages/root version modules
    rm -rf "$work/image"
    mkdir -p "$root"/{bin,sbin,usr/bin,usr/sbin,lib,proc,sys,dev,tmp,home,mnt,run,root,etc/udhcpc,usr/share/board,usr/local/player/bin}
    chmod 1777 "$root/tmp"
    cp "$packages/bin/busybox" "$root/bin/busybox"
    local applet
    for applet in $(qemu-mipsel "$root/bin/busybox" --list-full); do
        [ -e "$root/$applet" ] || ln -s /bin/busybox "$root/$applet"
    done
    ln -s /sbin/init "$root/init"

    version=$(ls "$packages/lib/modules")
    modules=$root/lib/modules/$version
    mkdir -p "$modules"
    board_module_order "$packages/lib/modules/$version" "${board_modules[@]}" >"$modules/board.order" || return 1
    board_module_order "$packages/lib/modules/$version" "${board_flash_modules[@]}" |
        grep -vxFf "$modules/board.order" >"$modules/flash.order" || return 1
    local module
    while read -r module; do
        mkdir -p "$modules/$(dirname "$module")"
        cp "$packages/lib/modules/$version/$module" "$modules/$module"
    done < <(cat "$modules/board.order" "$modules/flash.order")
    if [ ! -f "$work/flash/board_flash.ko" ] || [ "$board_files/flash/board_flash.c" -nt "$work/flash/board_flash.ko" ]; then
        board_build_flash_module "$work" || return 1
    fi
    mkdir -p "$modules/extra"
    mipsel-linux-gnu-strip --strip-debug -o "$modules/extra/board_flash.ko" "$work/flash/board_flash.ko" || return 1

    DESTDIR=$root cmake --install "$work/cross-mipsel" >"$work/image/install.log" || return 1
    local library target=/usr/mipsel-linux-gnu/lib
    local libraries=(ld.so.1 libc.so.6 libm.so.6 libgcc_s.so.1 libstdc++.so.6)
    for library in $(board_needed_libraries "$root/usr/bin/boot_setup"); do
        [[ " ${libraries[*]} " == *" $library "* ]] || libraries+=("$library")
    done
    for library in "${libraries[@]}"; do
        cp -L "$target/$library" "$root/lib/$library" || return 1
    done

    cp "$board_files/etc/inittab" "$root/etc/inittab"
    cp "$board_files"/etc/init.d/* "$root/etc/init.d/"
    mkdir -p "$root/etc/board"
    cp "$board_files/etc/board/after-start" "$root/etc/board/"
    echo "$board_wireless_mac" >"$root/etc/board/wireless-mac"
    sed -e 's|/run/sandbox/result/calls|/run/board/calls|g' -e 's|/run/sandbox/stand-in-mode|/run/board/stand-in-mode|g' \
        "$board_project/tools/sandbox/stand-in" >"$root/usr/share/board/stand-in"
    if grep -q /run/sandbox "$root/usr/share/board/stand-in"; then
        echo "board: the stand-in still names the sandbox's folders" >&2
        return 1
    fi
    chmod 755 "$root/usr/share/board/stand-in"
    echo board >"$root/etc/hostname"
    board_pack "$root" >"$work/image/initrd"
}

# A newc archive of FOLDER on standard output. It stays uncompressed: the
# emulator copies it into the guest's memory for nothing, while unpacking
# gzip costs the emulated CPU seconds at every boot.
board_pack() { # FOLDER
    (cd "$1" && find . -mindepth 1 | LC_ALL=C sort | cpio -o -H newc -R 0:0 --quiet)
}

# The image's size in bytes, as the board loads it and gzipped.
board_image_size() { stat -c %s "$1/image/initrd"; }
board_image_gzipped_size() { gzip -9 <"$1/image/initrd" | wc -c; }

# Everything a run needs that is missing or out of date.
board_prepare() { # WORK
    board_need_tools
    mkdir -p "$1"
    board_fetch_packages "$1"
    board_build_program "$1" || return 1
    board_build_image "$1"
}

# The record tool for this machine, WORK/host/settings_record, built with
# the release settings.
board_build_record_tool() { # WORK
    if { [ -f "$1/host/CMakeCache.txt" ] || cmake --preset release -S "$board_project" -B "$1/host"; } >"$1/host-build.log" 2>&1 &&
        cmake --build "$1/host" -j2 --target settings_record >>"$1/host-build.log" 2>&1; then
        return 0
    fi
    cat "$1/host-build.log" >&2
    return 1
}

# A run folder for DEVICE_FOLDER (the format of tools/device-sandbox):
# player.settings or player.fields on /home, QuillonSetting.txt and
# message1.txt on the stick, resources, resolv.conf and boota.jpg in /board.
# /home is ext4 unless FS says jffs2 or ubifs (then on the board's flash).
board_make_run() { # WORK DEVICE_FOLDER RUN RECORD_TOOL [FS]
    local work=$1 device=$2 run=$3 record_tool=$4 fs=${5:-ext4} name
    rm -rf "$run"
    mkdir -p "$run/initial" "$run/home" "$run/stick" "$run/extra/board/device"
    for name in player.settings QuillonSetting.txt message1.txt resources resolv.conf boota.jpg; do
        [ -f "$device/$name" ] && cp "$device/$name" "$run/initial/$name"
    done
    if [ ! -f "$device/player.settings" ] && [ -f "$device/player.fields" ]; then
        "$record_tool" make "$run/initial/player.settings" "$device/player.fields" || return 1
    fi
    [ -f "$run/initial/player.settings" ] && cp "$run/initial/player.settings" "$run/home/"
    board_make_home "$run" "$fs" || return 1
    echo "$work" >"$run/board-work"
    # The stick, like /home, is the same bytes at every run (see board_make_home).
    find "$run/initial" -mindepth 1 -exec touch -h -d "@$board_image_time" {} +
    SOURCE_DATE_EPOCH=$board_image_time mkfs.vfat --invariant -n STICK -C "$run/stick.img" 16384 >/dev/null || return 1
    for name in QuillonSetting.txt message1.txt; do
        [ -f "$run/initial/$name" ] &&
            { SOURCE_DATE_EPOCH=$board_image_time mcopy -m -i "$run/stick.img" "$run/initial/$name" "::/$name" || return 1; }
    done
    for name in resources resolv.conf boota.jpg; do
        [ -f "$run/initial/$name" ] && cp "$run/initial/$name" "$run/extra/board/device/"
    done
    rm -rf "${run:?}/home" "${run:?}/stick"
    board_set_after "$run" poweroff
}

# RUN/home.img from the folder RUN/home, owned by root: an ext4 disk, or
# the cells of the board's flash holding a JFFS2 file system or a UBI
# volume "home" with UBIFS, the rest of the chip erased. RUN/home.fs and
# the board's /board/home-fs name the file system.
#
# Two runs of one configuration must write the same requests, so the disks
# start as the same bytes: fixed times, UUID and hash seed, and ext4's inode
# tables and journal zeroed here (lazy initialisation would have the kernel
# zero them in the background, at instants that vary from run to run).
board_make_home() { # RUN FS
    local run=$1 fs=$2 image=$1/home.img lebs
    lebs=$((board_flash_bytes / board_flash_erase_bytes - 4)) # UBI keeps 4 blocks for itself on NOR
    find "$run/home" -exec touch -h -d "@$board_image_time" {} +
    case $fs in
    ext4)
        # -q still names each file -d copies in; errors go to standard error.
        E2FSPROGS_FAKE_TIME=$board_image_time mke2fs -q -t ext4 -L home -U "$board_home_uuid" \
            -E "root_owner=0:0,lazy_itable_init=0,lazy_journal_init=0,hash_seed=$board_home_hash_seed" \
            -d "$run/home" "$image" 16M >/dev/null || return 1
        # -d copies each file's change time, which no one can set on the source.
        local path
        while IFS= read -r path; do
            echo "set_inode_field /$path ctime @$board_image_time"
        done < <(cd "$run/home" && find . -mindepth 1 -printf '%P\n') | debugfs -w -f - "$image" >/dev/null 2>&1 || return 1
        ;;
    jffs2)
        # Padded to the whole chip with a clean marker in every empty block,
        # as a flashed chip is: the first mount has nothing to erase.
        mkfs.jffs2 --little-endian --eraseblock="$board_flash_erase_bytes" --pad="$board_flash_bytes" \
            --squash-uids --root="$run/home" --output="$image" || return 1
        ;;
    ubifs)
        mkfs.ubifs --root="$run/home" --min-io-size=1 --leb-size="$board_flash_leb_bytes" \
            --max-leb-cnt="$lebs" --squash-uids --output="$run/home.ubifs" || return 1
        printf '[home]\nmode=ubi\nimage=%s\nvol_id=0\nvol_type=dynamic\nvol_name=home\nvol_size=%d\n' \
            "$run/home.ubifs" $((lebs * board_flash_leb_bytes)) >"$run/ubinize.ini"
        ubinize --output="$image" --min-io-size=1 --peb-size="$board_flash_erase_bytes" --image-seq=1 "$run/ubinize.ini" \
            >/dev/null || return 1
        rm -f "$run/home.ubifs" "$run/ubinize.ini"
        # The blocks ubinize leaves out get the erase counter header its
        # first block has, as ubiformat writes them when a chip is flashed:
        # UBI would otherwise erase and format every one at the first start.
        local used blocks=$((board_flash_bytes / board_flash_erase_bytes))
        used=$(($(stat -c %s "$image") / board_flash_erase_bytes))
        {
            head -c 64 "$image"
            head -c $((board_flash_erase_bytes - 64)) /dev/zero | tr '\0' '\377'
        } >"$run/free-block"
        for ((; used < blocks; used++)); do cat "$run/free-block"; done >>"$image"
        rm -f "$run/free-block"
        ;;
    *) echo "board: no file system $fs for /home (ext4, jffs2 or ubifs)" >&2; return 1 ;;
    esac
    if [ "$fs" != ext4 ]; then
        [ "$(stat -c %s "$image")" -le "$board_flash_bytes" ] || { echo "board: /home does not fit the flash" >&2; return 1; }
        # Erased flash reads as ones.
        local size
        size=$(stat -c %s "$image")
        head -c $((board_flash_bytes - size)) /dev/zero | tr '\0' '\377' >>"$image"
    fi
    echo "$fs" >"$run/home.fs"
    echo "$fs" >"$run/extra/board/home-fs"
}

board_home_fs() { cat "$1/home.fs" 2>/dev/null || echo ext4; }
board_home_on_flash() { [ "$(board_home_fs "$1")" != ext4 ]; }

# What the board does once its start-up is over: poweroff or stay.
board_set_after() { # RUN poweroff|stay
    echo "after=$2" >"$1/extra/board/run.conf"
}

# Boots the board on RUN's disks; the boot's files go to RUN/NAME. Returns
# at once: board_wait_end waits for the end, board_cut ends it as a power
# cut would. The console is NAME/serial.log, the emulator's control channel
# the pipes NAME/qmp.in and NAME/qmp.out (see board_qmp).
board_boot() { # WORK RUN NAME
    local work=$1 run=$2 boot=$2/$3 kernel
    kernel=$(board_kernel "$work")
    rm -rf "$boot"
    mkdir -p "$boot"
    { cat "$work/image/initrd" && board_pack "$run/extra"; } >"$run/initrd"
    rm -f "$run/state.img"
    truncate -s 8M "$run/state.img"
    mkfifo "$boot/qmp.in" "$boot/qmp.out"
    local storage
    board_storage_arguments "$run"
    date +%s%N >"$boot/started_ns"
    # The kernel measures its counter's rate against the RTC at boot; on a
    # busy machine that measure goes wrong by a factor of several and every
    # wait of the guest with it. Counting instructions, with the RTC on the
    # same virtual clock, makes the measure exact; an idle guest's virtual
    # clock still runs with the real one, so the guest's waits last as long.
    qemu-system-mipsel -M malta -m 256 -vga none -display none -no-reboot \
        -icount shift=auto,sleep=on -rtc base=utc,clock=vm \
        -kernel "$kernel" -initrd "$run/initrd" -append "console=ttyS0 quiet" \
        -netdev "user,id=wired,restrict=on,net=$board_wired_net.0/24,host=$board_wired_net.1,dhcpstart=$board_wired_net.100,dns=$board_wired_net.53" \
        -device "pcnet,netdev=wired,mac=$board_wired_mac,romfile=" \
        -netdev "user,id=wireless,restrict=on,net=$board_wireless_net.0/24,host=$board_wireless_net.1,dhcpstart=$board_wireless_net.100,dns=$board_wireless_net.53" \
        -device "pcnet,netdev=wireless,mac=$board_wireless_mac,romfile=" \
        "${storage[@]}" \
        -drive "file=$run/state.img,format=raw,if=ide,index=2,cache=$BOARD_DISK_CACHE" \
        -serial "file:$boot/serial.log" \
        -chardev "pipe,id=control,path=$boot/qmp" -mon chardev=control,mode=control \
        </dev/null >"$boot/qemu.log" 2>&1 &
    echo $! >"$boot/qemu.pid"
    # Read and written both ways, the pipes never block an opener.
    cat 0<>"$boot/qmp.out" >"$boot/qmp.log" &
    echo $! >"$boot/qmp-reader.pid"
    local tries=0
    # The reader may not have opened its log yet: -s.
    until grep -qs '"QMP"' "$boot/qmp.log"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ] || ! kill -0 "$(cat "$boot/qemu.pid")" 2>/dev/null; then
            echo "board: the emulator did not start: $(cat "$boot/qemu.log")" >&2
            return 1
        fi
        sleep 0.05
    done
    board_qmp "$boot" '{"execute": "qmp_capabilities"}'
}

# The emulator's arguments for /home and the stick, into the array
# "storage": two IDE disks on their image files, or, for a run whose writes
# are logged (board_log_writes), both disks on one image behind one
# blklogwrites driver, whose log (RUN/write.log, in dm-log-writes' format)
# then holds every write and flush of both in the order they reached the
# disks. Both sit on the first IDE channel, which carries one request at a
# time. An ext4 /home then has a write cache that only a flush empties, as
# the logged flushes need; the stick none, as USB sticks mostly report (QEMU
# follows each of its writes with a flush of its own), nor the flash, whose
# every program is on the chip when it returns.
board_storage_arguments() { # RUN
    local run=$1 home_size home_cache
    if [ ! -f "$run/storage.layout" ]; then
        storage=(-drive "file=$run/home.img,format=raw,if=ide,index=0,cache=$BOARD_DISK_CACHE"
            -drive "file=$run/stick.img,format=raw,if=ide,index=1,cache=$BOARD_DISK_CACHE")
        return
    fi
    home_size=$(awk '$1 == "home" { print $3 * 512 }' "$run/storage.layout")
    home_cache=off
    [ "$(awk '$1 == "home" { print $4 }' "$run/storage.layout")" = cached ] && home_cache=on
    rm -f "$run/write.log"
    : >"$run/write.log"
    # shellcheck disable=SC2054 # the commas are QEMU's, inside each -blockdev option
    storage=(-blockdev "driver=file,node-name=storage-file,filename=$run/storage.img,cache.direct=off"
        -blockdev "driver=file,node-name=log-file,filename=$run/write.log"
        -blockdev "driver=blklogwrites,node-name=storage,file=storage-file,log=log-file,log-sector-size=512,log-append=off"
        -blockdev "driver=raw,node-name=home,file=storage,offset=0,size=$home_size"
        -blockdev "driver=raw,node-name=stick,file=storage,offset=$home_size,size=$(stat -c %s "$run/stick.img")"
        -device "ide-hd,drive=home,bus=ide.0,unit=0,write-cache=$home_cache,share-rw=on"
        -device ide-hd,drive=stick,bus=ide.0,unit=1,write-cache=off,share-rw=on)
}

# Makes RUN's next boot log its writes: /home and the stick become one image,
# RUN/storage.img (also kept as it was before the boot in
# RUN/storage-before.img), laid out as RUN/storage.layout says in 512-byte
# sectors ("NAME FIRST COUNT KIND", KIND cached when the disk has a write
# cache, through when each write is durable once done, flash for the
# board's flash, whose writes are durable once done and are programs and
# erases of the chip). board_split_storage puts the disks back.
board_log_writes() { # RUN
    local run=$1 home_sectors stick_sectors home_cache=cached
    home_sectors=$(($(stat -c %s "$run/home.img") / 512))
    stick_sectors=$(($(stat -c %s "$run/stick.img") / 512))
    board_home_on_flash "$run" && home_cache=flash
    cat "$run/home.img" "$run/stick.img" >"$run/storage.img" || return 1
    cp "$run/storage.img" "$run/storage-before.img"
    printf 'home 0 %d %s\nstick %d %d through\n' "$home_sectors" "$home_cache" "$home_sectors" "$stick_sectors" \
        >"$run/storage.layout"
}

# RUN/home.img and RUN/stick.img as the logged boot left them.
board_split_storage() { # RUN
    local run=$1 name first count
    while read -r name first count _; do
        dd if="$run/storage.img" of="$run/$name.img" bs=512 skip="$first" count="$count" status=none || return 1
    done <"$run/storage.layout"
}

# Sends one command to the emulator of a boot (a JSON line); answers and
# events land in BOOT/qmp.log.
board_qmp() { # BOOT JSON
    printf '%s\n' "$2" 1<>"$1/qmp.in"
}

board_running() { kill -0 "$(cat "$1/qemu.pid")" 2>/dev/null; }

# Kills the emulator of a boot and reaps it at once: a killed job reaped
# later is reported on stderr ("Killed ...") whatever the later wait says.
# Fails when the emulator had already ended.
board_kill() { # BOOT
    local pid killed
    pid=$(cat "$1/qemu.pid")
    kill -KILL "$pid" 2>/dev/null
    killed=$?
    wait "$pid" 2>/dev/null
    return "$killed"
}

# Ends a boot at once, as a power cut would: the emulator is killed; the
# disk images keep every write it had completed.
board_cut() { # BOOT
    board_kill "$1" || true
    board_close "$1"
    echo cut >"$1/end.txt"
}

board_close() { # BOOT
    board_note_marks "$1"
    kill "$(cat "$1/qmp-reader.pid")" 2>/dev/null || true
    wait "$(cat "$1/qmp-reader.pid")" 2>/dev/null || true
    echo $((($(date +%s%N) - $(cat "$1/started_ns")) / 1000000)) >"$1/wall_ms"
}

# The guest's clock is no measure under emulation (its counter is
# calibrated against a slow guest), so the board's moments are taken on
# this machine's clock, in ms from the emulator's start, as the console
# shows them: BOOT/wall/NAME.
board_marks=("S40boot_setup start:start" "S40boot_setup end:end" "lease on:lease" "S99board-state end:state")
board_note_marks() { # BOOT
    local boot=$1 mark now
    mkdir -p "$boot/wall"
    for mark in "${board_marks[@]}"; do
        [ -f "$boot/wall/${mark##*:}" ] && continue
        grep -q "^board: ${mark%:*}" "$boot/serial.log" 2>/dev/null || continue
        now=$(date +%s%N)
        echo $(((now - $(cat "$boot/started_ns")) / 1000000)) >"$boot/wall/${mark##*:}"
    done
}

# Waits for the emulator to end and writes how the guest ended it to
# BOOT/end.txt: poweroff, reset, or timeout (the emulator is then cut).
board_wait_end() { # BOOT SECONDS
    local boot=$1 deadline=$(($(date +%s) + $2)) reason
    while board_running "$boot"; do
        board_note_marks "$boot"
        if [ "$(date +%s)" -ge "$deadline" ]; then
            board_cut "$boot"
            echo timeout >"$boot/end.txt"
            return 1
        fi
        sleep 0.1
    done
    wait "$(cat "$boot/qemu.pid")" 2>/dev/null || true
    board_close "$boot"
    reason=$(grep -o '"event": *"SHUTDOWN".*"reason": *"[a-z-]*"' "$boot/qmp.log" | grep -o '[a-z-]*"$' | tr -d '"')
    case $reason in
    guest-shutdown) echo poweroff ;;
    guest-reset) echo reset ;;
    *) echo "other (${reason:-no shutdown event})" ;;
    esac >"$boot/end.txt"
}

# The serial console without the kernel's lines.
board_console() { tr -d '\r' <"$1/serial.log" | grep -Ev '^\[ *[0-9]+\.[0-9]+\]'; }

# What the boot left: the guest's state disk unpacked into BOOT/guest, and
# the disks read back without mounting them into BOOT/disks. An ext4 /home
# is read from a copy on which e2fsck replayed the journal and repaired what
# it could, which is what the next boot mounts; home-state.txt tells whether
# the guest left /home unmounted or with a journal to replay, fsck-before.txt
# and its status whether it was consistent otherwise. A /home on flash is
# read by board_read_flash.
board_read_disks() { # RUN BOOT
    local run=$1 boot=$2 disks=$2/disks
    mkdir -p "$boot/guest" "$disks/home" "$disks/stick"
    board_console "$boot" >"$boot/console.txt"
    tar -xf "$run/state.img" -C "$boot/guest" 2>/dev/null || true
    if board_home_on_flash "$run"; then
        board_read_flash "$run" "$boot"
    else
        board_read_ext4_home "$run" "$disks"
    fi
    board_read_stick "$run/stick.img" "$disks"
}

board_read_ext4_home() { # RUN DISKS
    local run=$1 disks=$2
    e2fsck -fn "$run/home.img" >"$disks/fsck-before.txt" 2>&1
    echo $? >"$disks/fsck-before.status"
    # A file system still mounted when the power went has its journal to
    # replay, which e2fsck -n skips and does not report in its status.
    if dumpe2fs -h "$run/home.img" 2>/dev/null | grep -q '^Filesystem features:.*needs_recovery'; then
        echo "journal to replay" >"$disks/home-state.txt"
    else
        echo "unmounted cleanly" >"$disks/home-state.txt"
    fi
    cp "$run/home.img" "$disks/home-replayed.img"
    e2fsck -fp "$disks/home-replayed.img" >"$disks/fsck-replay.txt" 2>&1
    echo $? >"$disks/fsck-replay.status"
    debugfs -R "ls -l /" "$disks/home-replayed.img" >"$disks/home-listing.txt" 2>/dev/null
    if debugfs -R "stat /player.settings" "$disks/home-replayed.img" 2>/dev/null |
        grep -E '^ *(ctime|mtime):' >"$disks/record-times.txt"; then
        debugfs -R "dump /player.settings $disks/home/player.settings" "$disks/home-replayed.img" >/dev/null 2>&1
    fi
    rm -f "$disks/home-replayed.img"
}

board_read_stick() { # STICK_IMAGE DISKS
    local stick=$1 disks=$2 name
    mdir -b -i "$stick" ::/ 2>/dev/null | sed 's|^::/||' >"$disks/stick-listing.txt" || true
    while read -r name; do
        [ -n "$name" ] && mcopy -n -i "$stick" "::/$name" "$disks/stick/$name"
    done <"$disks/stick-listing.txt"
}

# This machine has no reader of JFFS2 or UBIFS that does what the kernel
# does at mount (JFFS2's scan, UBI's attach, UBIFS's recovery), so a boot
# on copies of RUN's disks mounts /home as the next start would and writes
# what it found to the state disk, and powers off (read-home in
# /board/run.conf, see S10board). Into BOOT/disks: home/player.settings,
# record-times.txt, home-listing.txt, the mount's kernel messages as
# fsck-before.txt, its status (0 when /home mounted and the kernel reported
# no error) and home-state.txt ("unmounted cleanly", or "recovered at
# mount" when the file system had recovery to do). The reading boot's own
# files stay in BOOT/reader.
board_read_flash() { # RUN BOOT
    local run=$1 boot=$2 disks=$2/disks reader=$2/reader
    rm -rf "$reader"
    mkdir -p "$reader" "$disks/home"
    cp "$run/home.img" "$run/stick.img" "$run/home.fs" "$reader/" && cp -r "$run/extra" "$reader/extra" || return 1
    echo "after=read-home" >"$reader/extra/board/run.conf"
    if board_boot "$(cat "$run/board-work")" "$reader" boot; then
        board_wait_end "$reader/boot" 120 || true
    fi
    local read=$reader/read
    mkdir -p "$read"
    tar -xf "$reader/state.img" -C "$read" 2>/dev/null || true
    rm -f "$reader/home.img" "$reader/stick.img" "$reader/state.img" "$reader/initrd"
    board_flash_findings "$read" "$disks"
}

# Several flashes read back by one boot (read-homes in /board/run.conf,
# see S10board), for a fraction of a boot each: the reading disk holds the
# images, each a flash's cells, one after the other, and the boot attaches
# and mounts each in turn. TEMPLATE is a run folder of the configuration
# (its extra files and a stick); the findings of each IMAGE go to its
# BOOT/disks, as board_read_flash's do. The reading boot's own files stay
# in READER.
board_read_flashes() { # TEMPLATE READER IMAGE BOOT [IMAGE BOOT]...
    local template=$1 reader=$2 images=() folders=() count i
    shift 2
    while [ $# -ge 2 ]; do images+=("$1") folders+=("$2"); shift 2; done
    count=${#images[@]}
    rm -rf "$reader"
    mkdir -p "$reader"
    cp "$template/stick.img" "$template/home.fs" "$reader/" && cp -r "$template/extra" "$reader/extra" || return 1
    printf 'read-homes=%d\nflash-blocks=%d\n' "$count" $((board_flash_bytes / board_flash_erase_bytes)) \
        >"$reader/extra/board/run.conf"
    truncate -s $((count * board_flash_bytes)) "$reader/home.img"
    for ((i = 0; i < count; i++)); do
        dd if="${images[i]}" of="$reader/home.img" bs=65536 seek=$((i * board_flash_bytes / 65536)) conv=notrunc \
            status=none || return 1
    done
    if board_boot "$(cat "$template/board-work")" "$reader" boot; then
        board_wait_end "$reader/boot" $((120 + 20 * count)) || true
    fi
    mkdir -p "$reader/read"
    tar -xf "$reader/state.img" -C "$reader/read" 2>/dev/null || true
    rm -f "$reader/home.img" "$reader/stick.img" "$reader/state.img" "$reader/initrd"
    # A boot that read nothing leaves each state to a reading boot of its own.
    [ -f "$reader/read/1/mount.status" ] || return 1
    for ((i = 0; i < count; i++)); do
        mkdir -p "$reader/read/$((i + 1))"
        board_flash_findings "$reader/read/$((i + 1))" "${folders[i]}/disks"
    done
}

# What a reading boot found in READ, into DISKS (see board_read_flash).
board_flash_findings() { # READ DISKS
    local read=$1 disks=$2
    mkdir -p "$disks/home"
    [ -f "$read/home/player.settings" ] && cp "$read/home/player.settings" "$disks/home/player.settings"
    cp "$read/record-times.txt" "$disks/record-times.txt" 2>/dev/null || : >"$disks/record-times.txt"
    cp "$read/home-listing.txt" "$disks/home-listing.txt" 2>/dev/null || : >"$disks/home-listing.txt"
    cp "$read/mount.txt" "$disks/fsck-before.txt" 2>/dev/null || echo "no reading of /home" >"$disks/fsck-before.txt"
    if [ "$(cat "$read/mount.status" 2>/dev/null)" = 0 ] &&
        ! grep -Eqi 'error|warning|(corrupted|bad) PEBs: [1-9]|magic bitmask|crc failed' "$disks/fsck-before.txt"; then
        echo 0 >"$disks/fsck-before.status"
    else
        echo 1 >"$disks/fsck-before.status"
    fi
    if grep -Eqi 'recover|replay' "$disks/fsck-before.txt"; then
        echo "recovered at mount" >"$disks/home-state.txt"
    else
        echo "unmounted cleanly" >"$disks/home-state.txt"
    fi
}

# A moment of the boot in ms on this machine's clock (start, end, lease,
# state, or all: the emulator's end), empty when it did not happen.
board_wall() { # BOOT NAME
    local file=$1/wall/$2
    [ "$2" = all ] && file=$1/wall_ms
    [ -f "$file" ] && cat "$file"
    return 0
}
