# SPDX-License-Identifier: Apache-2.0
"""The file-system calls of one start-up, and the crash states that a
persistence model of each file system allows after them.

A start-up's calls (read from strace, or written by hand in the unit test)
become operations on inodes and names: a write's bytes in one 4096-byte
block, a file's new size, a name linked, unlinked or renamed. A model says,
for each operation, which earlier operations must be on storage before it
can be (its dependencies) and after which call it must be on storage
(forced). A crash state is a set of the operations issued up to a call
(the call in flight may have done part of its work) that holds every
forced operation and, with each operation, its dependencies. Replaying
the set on the files as they were before the start gives the files a
crash there could leave. The models and their sources are written out in
docs/testing.md ("Crash states of the file-system calls").
"""
import re
from dataclasses import dataclass, field

BLOCK = 4096
WATCHED_FOLDERS = ("/home", "/mnt")

O_ACCMODE = 0o3
FLAG_BITS = {"O_WRONLY": 0o1, "O_RDWR": 0o2, "O_CREAT": 0o100, "O_TRUNC": 0o1000,
             "O_APPEND": 0o2000, "O_DSYNC": 0o10000, "O_SYNC": 0o4010000, "O_DIRECTORY": 0o200000}


def folder_of(path):
    return path.rsplit("/", 1)[0] or "/"


def watched(path):
    return path in WATCHED_FOLDERS or folder_of(path) in WATCHED_FOLDERS


# ---- calls -----------------------------------------------------------------

@dataclass
class Call:
    """One file-system call as the model reads it. kind is open, write,
    fsync, rename, unlink, truncate, close or sync; path names the file (or
    folder) when known by name, fd the descriptor."""
    kind: str
    path: str = ""
    fd: int = -1
    flags: int = 0
    offset: int = -1   # a write's offset, -1 at the descriptor's position
    data: bytes = b""
    size: int = 0      # a truncate's length
    target: str = ""   # a rename's new name
    fd_result: int = -1


HEX = re.compile(r'"((?:\\x[0-9a-f]{2})*)"')
LINE = re.compile(r"^(\d+)\s+(\w+)\((.*)\)\s+=\s+(-?\d+|\?)")


def _strings(text):
    return [bytes.fromhex(found.replace("\\x", "")) for found in HEX.findall(text)]


def _flags(text):
    value = 0
    for name in re.findall(r"O_[A-Z]+", text):
        value |= FLAG_BITS.get(name, 0)
    return value


def _joined(lines):
    """strace -f's lines, an interrupted call joined with its end."""
    pending, joined = {}, []
    for line in lines:
        pid, _, rest = line.partition(" ")
        rest = rest.lstrip()
        if rest.endswith("<unfinished ...>"):
            pending[pid] = (len(joined), rest[:-len("<unfinished ...>")])
            joined.append(None)
            continue
        resumed = re.match(r"<\.\.\. \w+ resumed>(.*)$", rest)
        if resumed and pid in pending:
            at, start = pending.pop(pid)
            joined[at] = pid + " " + start + resumed.group(1)
            continue
        joined.append(pid + " " + rest)
    return [line for line in joined if line is not None]


def calls_from_strace(text):
    """The calls of a trace made with strace -f -xx -s 65535, in order:
    only those that succeeded. Descriptors are numbered per process."""
    calls = []
    for line in _joined(text.splitlines()):
        found = LINE.match(line)
        if not found or found.group(4) == "?" or int(found.group(4)) < 0:
            continue
        pid, name, arguments, result = found.group(1), found.group(2), found.group(3), int(found.group(4))
        strings = _strings(arguments)
        first_number = re.match(r"\s*(-?\d+)", arguments)
        fd = int(first_number.group(1)) if first_number else -1
        fd_key = lambda number: int(pid) * 100000 + number  # noqa: E731 (descriptors per process)
        if name in ("open", "openat", "creat") and strings:
            flags = _flags(arguments) if name != "creat" else FLAG_BITS["O_WRONLY"] | FLAG_BITS["O_CREAT"] | FLAG_BITS["O_TRUNC"]
            calls.append(Call("open", path=strings[0].decode("latin-1"), flags=flags, fd_result=fd_key(result)))
        elif name in ("write", "pwrite64") and strings:
            offset = -1
            if name == "pwrite64":
                offset = int(arguments.rsplit(",", 1)[1])
            calls.append(Call("write", fd=fd_key(fd), offset=offset, data=strings[0][:result]))
        elif name in ("fsync", "fdatasync"):
            calls.append(Call("fsync", fd=fd_key(fd)))
        elif name == "ftruncate":
            calls.append(Call("truncate", fd=fd_key(fd), size=int(arguments.rsplit(",", 1)[1])))
        elif name == "truncate" and strings:
            calls.append(Call("truncate", path=strings[0].decode("latin-1"), size=int(arguments.rsplit(",", 1)[1])))
        elif name in ("rename", "renameat", "renameat2") and len(strings) >= 2:
            calls.append(Call("rename", path=strings[0].decode("latin-1"), target=strings[1].decode("latin-1")))
        elif name in ("unlink", "unlinkat") and strings:
            calls.append(Call("unlink", path=strings[0].decode("latin-1")))
        elif name == "close":
            calls.append(Call("close", fd=fd_key(fd)))
        elif name in ("sync", "syncfs"):
            calls.append(Call("sync"))
        elif name in ("writev", "pwritev", "pwritev2", "dup", "dup2", "dup3", "copy_file_range", "sendfile",
                      "fallocate", "msync", "link", "linkat", "symlink", "symlinkat"):
            path = strings[0].decode("latin-1") if strings else ""
            calls.append(Call("unsupported:" + name, path=path, fd=fd_key(fd)))
    return calls


# ---- operations --------------------------------------------------------------

@dataclass
class Op:
    """One unit the storage keeps whole or not at all."""
    kind: str           # data, extend, grow, resize, link, unlink, rename
    call: int           # the index of the call that issued it
    fs: str             # the mount it belongs to (/home or /mnt)
    ino: int = 0
    offset: int = 0
    data: bytes = b""
    size: int = 0
    name: str = ""
    target: str = ""
    deps: set = field(default_factory=set)
    forced_at: int = 1 << 30   # the call after whose return it is on storage
    index: int = 0


@dataclass
class Files:
    """Names and contents: the files before the start, or a crash state."""
    names: dict                   # path -> inode
    contents: dict                # inode -> bytearray (allocated bytes)
    sizes: dict                   # inode -> size

    def copy(self):
        return Files(dict(self.names), {ino: bytearray(data) for ino, data in self.contents.items()},
                     dict(self.sizes))

    def visible(self):
        shown = {}
        for path, ino in self.names.items():
            data = bytes(self.contents[ino][:self.sizes[ino]])
            shown[path] = data + bytes(self.sizes[ino] - len(data))
        return shown


def files_from(visible):
    files = Files({}, {}, {})
    for number, (path, data) in enumerate(sorted(visible.items()), start=1):
        files.names[path] = number
        files.contents[number] = bytearray(data)
        files.sizes[number] = len(data)
    return files


class UnsupportedCall(Exception):
    pass


def operations(calls, before):
    """The calls as operations on the watched files (each with the call that
    issued it and its mount), the sync points beside them as (call, what,
    inode or folder, mount), what being file (an fsync, fdatasync or O_SYNC
    write), folder or all (sync), and the number of calls."""
    files = before.copy()
    next_ino = max(files.contents, default=0) + 1
    open_files = {}   # fd -> [path, ino, flags, position]
    ops, syncs = [], []

    def add(op):
        op.index = len(ops)
        ops.append(op)

    for number, call in enumerate(calls):
        if call.kind.startswith("unsupported:"):
            if call.fd in open_files or watched(call.path):
                what = open_files[call.fd][0] if call.fd in open_files else call.path
                raise UnsupportedCall(call.kind[len("unsupported:"):] + " on " + what)
            continue
        if call.kind == "open":
            if not watched(call.path):
                continue
            fs = _mount_of(call.path)
            if call.path in WATCHED_FOLDERS:
                open_files[call.fd_result] = [call.path, 0, call.flags, 0]
                continue
            if call.path not in files.names:
                if not call.flags & FLAG_BITS["O_CREAT"]:
                    continue
                ino, next_ino = next_ino, next_ino + 1
                files.contents[ino], files.sizes[ino] = bytearray(), 0
                files.names[call.path] = ino
                add(Op("link", number, fs, ino=ino, name=call.path))
            ino = files.names[call.path]
            if call.flags & FLAG_BITS["O_TRUNC"] and call.flags & O_ACCMODE and files.sizes[ino]:
                _truncate(files, ino, 0)
                add(Op("resize", number, fs, ino=ino, size=0))
            open_files[call.fd_result] = [call.path, ino, call.flags, 0]
        elif call.kind == "write" and call.fd in open_files:
            path, ino, flags, position = open_files[call.fd]
            offset = call.offset
            if offset < 0:
                offset = files.sizes[ino] if flags & FLAG_BITS["O_APPEND"] else position
                open_files[call.fd][3] = offset + len(call.data)
            for start in range(offset, offset + len(call.data), BLOCK):
                end = min(offset + len(call.data), (start // BLOCK + 1) * BLOCK)
                piece = call.data[start - offset:end - offset]
                kind = "extend" if end > files.sizes[ino] else "data"
                _write(files, ino, start, piece, kind == "extend")
                add(Op(kind, number, _mount_of(path), ino=ino, offset=start, data=piece, size=end))
            if flags & FLAG_BITS["O_DSYNC"]:
                syncs.append((number, "file", ino, _mount_of(path)))
        elif call.kind == "fsync" and call.fd in open_files:
            path, ino = open_files[call.fd][:2]
            syncs.append((number, "folder" if ino == 0 else "file", path if ino == 0 else ino, _mount_of(path)))
        elif call.kind == "truncate":
            if call.fd >= 0:
                if call.fd not in open_files:
                    continue
                path, ino = open_files[call.fd][:2]
            else:
                if call.path not in files.names:
                    continue
                path, ino = call.path, files.names[call.path]
            _truncate(files, ino, call.size)
            add(Op("resize", number, _mount_of(path), ino=ino, size=call.size))
        elif call.kind == "rename":
            if not (watched(call.path) or watched(call.target)) or call.path not in files.names:
                continue
            if _mount_of(call.path) != _mount_of(call.target):
                raise UnsupportedCall("rename across mounts: " + call.path + " to " + call.target)
            files.names[call.target] = files.names.pop(call.path)
            add(Op("rename", number, _mount_of(call.path), ino=files.names[call.target], name=call.path,
                   target=call.target))
        elif call.kind == "unlink":
            if not watched(call.path) or call.path not in files.names:
                continue
            ino = files.names.pop(call.path)
            add(Op("unlink", number, _mount_of(call.path), ino=ino, name=call.path))
        elif call.kind == "close":
            open_files.pop(call.fd, None)
        elif call.kind == "sync":
            syncs.append((number, "all", None, None))
    return ops, syncs, len(calls)


def _mount_of(path):
    return path if path in WATCHED_FOLDERS else folder_of(path)


def _write(files, ino, offset, data, grows):
    content = files.contents[ino]
    if len(content) < offset + len(data):
        content.extend(bytes(offset + len(data) - len(content)))
    content[offset:offset + len(data)] = data
    if grows:
        files.sizes[ino] = max(files.sizes[ino], offset + len(data))


def _truncate(files, ino, size):
    del files.contents[ino][size:]
    files.sizes[ino] = size


def replay(before, ops, chosen):
    """The files after the chosen operations, in the order they were issued."""
    files = before.copy()
    for op in ops:
        if op.index not in chosen:
            continue
        if op.kind in ("data", "extend"):
            files.contents.setdefault(op.ino, bytearray())
            files.sizes.setdefault(op.ino, 0)
            _write(files, op.ino, op.offset, op.data, op.kind == "extend")
        elif op.kind == "grow":
            files.contents.setdefault(op.ino, bytearray())
            files.sizes[op.ino] = max(files.sizes.get(op.ino, 0), op.size)
        elif op.kind == "resize":
            files.contents.setdefault(op.ino, bytearray())
            _truncate(files, op.ino, op.size)
        elif op.kind == "link":
            files.contents.setdefault(op.ino, bytearray())
            files.sizes.setdefault(op.ino, 0)
            files.names[op.name] = op.ino
        elif op.kind == "unlink":
            if files.names.get(op.name) == op.ino:
                del files.names[op.name]
        elif op.kind == "rename":
            if files.names.get(op.name) == op.ino:
                files.names[op.target] = files.names.pop(op.name)
    # A name of an inode whose creation is kept shows what reached it.
    return files.visible()


# ---- the models --------------------------------------------------------------

METADATA = ("link", "unlink", "rename", "resize")


def _same_block(a, b):
    return (a.ino == b.ino and a.kind in ("data", "extend") and b.kind in ("data", "extend")
            and a.offset // BLOCK == b.offset // BLOCK)


def _force(ops, wanted, call):
    for op in wanted:
        op.forced_at = min(op.forced_at, call)


def _force_closure(ops):
    """What is forced forces its dependencies at the same call."""
    changed = True
    while changed:
        changed = False
        for op in ops:
            for dep in op.deps:
                if ops[dep].forced_at > op.forced_at:
                    ops[dep].forced_at = op.forced_at
                    changed = True


def _journaled(ops, syncs, data_ordered):
    """ext4 (data=ordered) and UBIFS: one journal per mount, so its
    metadata operations reach storage in the order they were made, each
    whole (a rename too); data is written back at any time. A write past
    the end of the file allocates new blocks: on ext4 its bytes and its new
    size go together (data=ordered writes the data before the commit that
    shows it), on UBIFS the size may go before the bytes (a zero-filled
    tail). An fsync, fdatasync or O_SYNC write puts the file's data and size
    on storage and commits the journal, so every metadata operation of the
    mount made before it."""
    last_meta = {}
    for op in ops:
        for earlier in ops[:op.index]:
            if _same_block(earlier, op):
                op.deps.add(earlier.index)
        if op.kind in METADATA:
            if op.fs in last_meta:
                op.deps.add(last_meta[op.fs])
            last_meta[op.fs] = op.index
        elif op.kind in ("extend", "grow") and op.fs in last_meta:
            # Allocated at write-back, so never before what the journal
            # already held when the write was made.
            op.deps.add(last_meta[op.fs])
    if not data_ordered:
        _split_extends(ops)
    for call, kind, what, fs in syncs:
        issued = [op for op in ops if op.call <= call]
        if kind == "all":
            _force(ops, issued, call)
            continue
        wanted = [op for op in issued if op.fs == fs and op.kind in METADATA]
        if kind == "file":
            wanted += [op for op in issued if op.ino == what and op.kind not in METADATA]
        _force(ops, wanted, call)


def _split_extends(ops):
    """An extending write as two operations: its bytes and its new size."""
    for op in list(ops):
        if op.kind == "extend":
            grow = Op("grow", op.call, op.fs, ino=op.ino, size=op.size, deps=set(op.deps), index=len(ops))
            ops.append(grow)
            op.kind = "data"
            op.deps = {dep for dep in op.deps if ops[dep].kind not in METADATA}
    ops.sort(key=lambda op: (op.call, op.index))
    renumber = {op.index: position for position, op in enumerate(ops)}
    for op in ops:
        op.index = renumber[op.index]
        op.deps = {renumber[dep] for dep in op.deps}


def _vfat_default(ops, syncs):
    """VFAT mounted without sync: no journal and no order between blocks:
    each data block, each file's size and each directory change is written
    back on its own. A folder's entries share its first cluster, so the
    changes to one folder reach storage in order; a rename is a new entry
    then the old one cleared. fsync of a file writes its data and its
    directory entry (size, first cluster); fsync of the folder writes its
    entries."""
    _split_renames(ops)
    _split_extends(ops)
    last_in_folder = {}
    for op in ops:
        for earlier in ops[:op.index]:
            if _same_block(earlier, op):
                op.deps.add(earlier.index)
        if op.kind in METADATA or op.kind == "grow":
            folder = op.fs
            if folder in last_in_folder:
                op.deps.add(last_in_folder[folder])
            last_in_folder[folder] = op.index
    for call, kind, what, fs in syncs:
        issued = [op for op in ops if op.call <= call]
        if kind == "all":
            wanted = issued
        elif kind == "folder":
            wanted = [op for op in issued if op.fs == fs and (op.kind in METADATA or op.kind == "grow")]
        else:
            wanted = [op for op in issued if op.ino == what and op.kind != "unlink"]
        _force(ops, wanted, call)


def _split_renames(ops):
    """A rename as the new name linked, then the old one unlinked."""
    for op in list(ops):
        if op.kind == "rename":
            clear = Op("unlink", op.call, op.fs, ino=op.ino, name=op.name, index=len(ops))
            ops.append(clear)
            op.kind, op.name = "link", op.target
            clear.deps.add(op.index)
    ops.sort(key=lambda op: (op.call, op.index))
    renumber = {op.index: position for position, op in enumerate(ops)}
    for op in ops:
        op.index = renumber[op.index]
        op.deps = {renumber[dep] for dep in op.deps}


def _synchronous(ops):
    """Every operation on storage when its call returns (VFAT mounted sync,
    JFFS2): a crash can only cut the call in flight, whose operations reach
    storage in order: a write's blocks (JFFS2 nodes of at most a page, each
    checked whole), a rename's new entry before the old one is cleared."""
    _split_renames(ops)
    for op in ops:
        for earlier in ops[:op.index]:
            if earlier.call == op.call:
                op.deps.add(earlier.index)
        op.forced_at = op.call


MODELS = ("ext4", "ubifs", "jffs2", "vfat-sync", "vfat-default")


def apply_model(ops, syncs, model_of_mount):
    """ops with each mount's model applied: dependencies and forced calls.
    model_of_mount maps /home and /mnt to a name in MODELS."""
    by_mount = {}
    for op in ops:
        by_mount.setdefault(op.fs, []).append(op)
    shaped = []
    for mount, own in by_mount.items():
        own = [Op(op.kind, op.call, op.fs, op.ino, op.offset, op.data, op.size, op.name, op.target,
                  set(), 1 << 30, position) for position, op in enumerate(own)]
        own_syncs = [sync for sync in syncs if sync[3] in (mount, None)]
        model = model_of_mount[mount]
        if model == "ext4":
            _journaled(own, own_syncs, data_ordered=True)
        elif model == "ubifs":
            _journaled(own, own_syncs, data_ordered=False)
        elif model == "vfat-default":
            _vfat_default(own, own_syncs)
        elif model in ("vfat-sync", "jffs2"):
            _synchronous(own)
        else:
            raise ValueError("unknown model " + model)
        _force_closure(own)
        shaped.append(own)
    # One list, dependencies renumbered across the mounts.
    merged = []
    for own in shaped:
        base = len(merged)
        for op in own:
            op.deps = {dep + base for dep in op.deps}
            op.index += base
            merged.append(op)
    order = sorted(merged, key=lambda op: (op.call, op.index))
    renumber = {op.index: position for position, op in enumerate(order)}
    for op in order:
        op.index = renumber[op.index]
        op.deps = {renumber[dep] for dep in op.deps}
    return order


def crash_sets(ops, call_count, limit=1 << 16):
    """Every set of operations a crash may leave: for each call in flight
    (and after the last), the forced operations plus every choice of the
    others issued so far that keeps each one's dependencies. Returns the
    (call, frozenset) pairs and the calls whose choices stopped at limit
    sets."""
    cut = []
    results = []
    # A crash in a call that changes nothing watched leaves what a crash
    # at the next call that does, before it did anything, leaves.
    points = sorted({op.call for op in ops} | {op.forced_at + 1 for op in ops if op.forced_at < call_count}
                    | {call_count})
    for crash in points:
        issued = [op for op in ops if op.call <= crash]
        forced = {op.index for op in issued if op.forced_at < crash}
        free = [op for op in issued if op.index not in forced]
        sets = [set(forced)]
        for op in free:
            grown = []
            for chosen in sets:
                if op.deps <= chosen:
                    grown.append(chosen | {op.index})
            sets += grown
            if len(sets) > limit:
                cut.append(crash)
                sets = sets[:limit]
                break
        results += [(crash, frozenset(chosen)) for chosen in sets]
    return results, cut


def crash_states(calls, before, model_of_mount):
    """(explored, distinct) crash states: explored counts every set of
    operations over every crash point; distinct maps each distinct set of
    visible files (a tuple of (path, bytes)) to the first crash point that
    left it."""
    ops, syncs, call_count = operations(calls, before)
    shaped = apply_model(ops, syncs, model_of_mount)
    sets, cut = crash_sets(shaped, call_count)
    distinct = {}
    for crash, chosen in sets:
        state = tuple(sorted(replay(before, shaped, chosen).items()))
        distinct.setdefault(state, crash)
    return len(sets), distinct, cut
