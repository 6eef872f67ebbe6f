#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The persistence models on handmade call sequences: one row per case,
each the exact set of (record, text file) outcomes its crash states show."""
import os
import random
import sys
import unittest

# The source tree stays as checked out: no compiled copies beside the module.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import persistence  # noqa: E402
from persistence import Call  # noqa: E402

RECORD, TEXT, MESSAGE, TEMPORARY = "/home/player.settings", "/mnt/QuillonSetting.txt", "/mnt/message1.txt", \
    "/home/player.settings.new"
OLD, NEW, TEXT_BYTES = b"o" * 3000 + b"tail", b"n" * 3000 + b"tail", b"[DHCP] On\n"
WRONLY, CREAT, TRUNC, SYNC = 0o1, 0o100, 0o1000, 0o4010000
BEFORE = {RECORD: OLD, TEXT: TEXT_BYTES, MESSAGE: b"hello\n"}


def record_label(data):
    if data is None:
        return "absent"
    return {OLD: "old", NEW: "new", b"": "empty"}.get(data, "zeros" if data == bytes(len(data)) else "torn")


def outcomes(calls, home, stick="vfat-sync"):
    explored, distinct, cut = persistence.crash_states(calls, persistence.files_from(BEFORE),
                                                       {"/home": home, "/mnt": stick})
    assert not cut and explored >= len(distinct)
    found = set()
    for state in distinct:
        files = dict(state)
        found.add((record_label(files.get(RECORD)), "text" if files.get(TEXT) == TEXT_BYTES else "-"))
    return found


def in_place(flags=WRONLY | SYNC):
    return [Call("open", path=RECORD, flags=flags, fd_result=3), Call("write", fd=3, data=NEW)]


def then_delete():
    return [Call("close", fd=3), Call("unlink", path=TEXT), Call("unlink", path=MESSAGE)]


def through_temporary(fsync_file, fsync_folder):
    calls = [Call("open", path=TEMPORARY, flags=WRONLY | CREAT | TRUNC, fd_result=4), Call("write", fd=4, data=NEW)]
    calls += [Call("fsync", fd=4)] if fsync_file else []
    calls += [Call("close", fd=4), Call("rename", path=TEMPORARY, target=RECORD)]
    if fsync_folder:
        calls += [Call("open", path="/home", flags=0, fd_result=5), Call("fsync", fd=5), Call("close", fd=5)]
    return calls + [Call("unlink", path=TEXT)]


SAFE = {("old", "text"), ("new", "text"), ("new", "-")}
SPLIT = [Call("open", path=RECORD, flags=WRONLY | SYNC, fd_result=3), Call("write", fd=3, data=NEW[:1500]),
         Call("write", fd=3, data=NEW[1500:])]
TRUNCATE_FIRST = [Call("open", path=RECORD, flags=WRONLY | SYNC, fd_result=3), Call("truncate", fd=3, size=0),
                  Call("write", fd=3, data=NEW), Call("fsync", fd=3)]

# name, /home's model, the stick's model, calls, every outcome the crash states show
CASES = [
    ("a synchronous write kept before the text file is deleted loses nothing on ext4",
     "ext4", "vfat-sync", in_place() + [Call("fsync", fd=3)] + then_delete(), SAFE),
    ("the same order loses nothing on ubifs with the stick written back",
     "ubifs", "vfat-default", in_place() + [Call("fsync", fd=3)] + then_delete(), SAFE),
    ("the same order loses nothing on jffs2",
     "jffs2", "vfat-sync", in_place() + [Call("fsync", fd=3)] + then_delete(), SAFE),
    ("the text file deleted before the record's fsync loses the settings on ext4",
     "ext4", "vfat-sync", in_place(WRONLY) + [Call("unlink", path=TEXT), Call("fsync", fd=3)],
     SAFE | {("old", "-")}),
    ("the stick written back may keep or lose that deletion, so the loss stays",
     "ext4", "vfat-default", in_place(WRONLY) + [Call("unlink", path=TEXT), Call("fsync", fd=3)],
     SAFE | {("old", "-")}),
    ("jffs2 writes a file's data within the write, so that order loses nothing there",
     "jffs2", "vfat-sync", in_place(WRONLY) + [Call("unlink", path=TEXT), Call("fsync", fd=3)], SAFE),
    ("a record saved in two synchronous writes is torn between them",
     "ext4", "vfat-sync", SPLIT, {("old", "text"), ("torn", "text"), ("new", "text")}),
    ("a truncate before the write may reach the journal alone and leave an empty record",
     "ext4", "vfat-sync", TRUNCATE_FIRST, {("old", "text"), ("empty", "text"), ("new", "text")}),
    ("on jffs2 the truncate is on the chip when it returns, so the empty record is there too",
     "jffs2", "vfat-sync", TRUNCATE_FIRST, {("old", "text"), ("empty", "text"), ("new", "text")}),
    ("a rename without the new file's fsync may commit before its data on ext4",
     "ext4", "vfat-sync", through_temporary(False, True), SAFE | {("empty", "text"), ("empty", "-")}),
    ("the same on ubifs may also keep the new size without the bytes",
     "ubifs", "vfat-sync", through_temporary(False, True),
     SAFE | {("empty", "text"), ("empty", "-"), ("zeros", "text"), ("zeros", "-")}),
    ("the new file fsynced before the rename, and the folder after it, loses nothing on ext4",
     "ext4", "vfat-sync", through_temporary(True, True), SAFE),
    ("the same safe save loses nothing on ubifs",
     "ubifs", "vfat-default", through_temporary(True, True), SAFE),
    ("a rename whose folder is not fsynced may be lost while the stick's deletion is kept",
     "ext4", "vfat-sync", through_temporary(True, False), SAFE | {("old", "-")}),
    ("jffs2 keeps each call when it returns, so the save without any fsync loses nothing",
     "jffs2", "vfat-sync", through_temporary(False, False), SAFE),
]


def random_calls(rng):
    """A short random run over two names of /home and one of the stick."""
    names, calls, open_fds = [RECORD, TEMPORARY, TEXT], [], []
    for _ in range(rng.randint(1, 7)):
        choice = rng.randrange(7)
        if choice == 0 or not open_fds and choice in (1, 2, 3):
            fd = 10 + len(calls)
            flags = WRONLY | rng.choice([0, CREAT]) | rng.choice([0, TRUNC]) | rng.choice([0, SYNC])
            calls.append(Call("open", path=rng.choice(names), flags=flags, fd_result=fd))
            open_fds.append(fd)
        elif choice == 1:
            size = rng.choice([1, 100, persistence.BLOCK + 10])
            calls.append(Call("write", fd=rng.choice(open_fds), offset=rng.choice([-1, 0, 50]),
                              data=bytes([rng.randrange(1, 256)]) * size))
        elif choice == 2:
            calls.append(Call("fsync", fd=rng.choice(open_fds)))
        elif choice == 3:
            calls.append(Call("truncate", fd=rng.choice(open_fds), size=rng.choice([0, 10])))
        elif choice == 4:
            source, target = rng.sample(names[:2], 2)
            calls.append(Call("rename", path=source, target=target))
        elif choice == 5:
            calls.append(Call("unlink", path=rng.choice(names)))
        else:
            calls += [Call("open", path="/home", flags=0, fd_result=99), Call("fsync", fd=99)]
    return calls


def states_of(calls, home, stick):
    _, distinct, cut = persistence.crash_states(calls, persistence.files_from(BEFORE), {"/home": home, "/mnt": stick})
    assert not cut
    return set(distinct)


class PersistenceModels(unittest.TestCase):
    # Each model leaves the files as they were and as the run left them; a
    # model that promises less allows every state of one that promises more
    # on the same calls: UBIFS (no data=ordered) than ext4, a written-back
    # VFAT than JFFS2's synchronous calls, a stick written back than one
    # mounted sync. (A written-back VFAT is not weaker than ext4: its folder
    # entry holds the file's size, so a rename never goes before a size.)
    def test_on_random_runs_each_model_keeps_the_files_before_and_after_and_the_weaker_allow_more(self):
        seed, count = int(os.environ.get("PERSISTENCE_SEED", "2026")), 300
        print("random runs: seed %d, %d runs" % (seed, count))
        rng = random.Random(seed)
        for run in range(count):
            calls = random_calls(rng)
            ops, _, _ = persistence.operations(calls, persistence.files_from(BEFORE))
            every_op = frozenset(range(len(ops)))
            ends = {tuple(sorted(BEFORE.items())),
                    tuple(sorted(persistence.replay(persistence.files_from(BEFORE), ops, every_op).items()))}
            found = {(model, stick): states_of(calls, model, stick)
                     for model, stick in (("ext4", "vfat-sync"), ("ubifs", "vfat-sync"), ("jffs2", "vfat-sync"),
                                          ("vfat-default", "vfat-sync"), ("ext4", "vfat-default"))}
            with self.subTest(run=run, calls=calls):
                for states in found.values():
                    self.assertLessEqual(ends, states)
                self.assertLessEqual(found[("ext4", "vfat-sync")], found[("ubifs", "vfat-sync")])
                self.assertLessEqual(found[("jffs2", "vfat-sync")], found[("vfat-default", "vfat-sync")])
                self.assertLessEqual(found[("ext4", "vfat-sync")], found[("ext4", "vfat-default")])

    def test_each_model_shows_exactly_the_outcomes_its_rules_allow(self):
        for name, home, stick, calls, expected in CASES:
            with self.subTest(name):
                self.assertEqual(outcomes(calls, home, stick), expected)

    def test_a_written_back_stick_keeps_the_deletions_of_one_folder_in_order(self):
        calls = [Call("unlink", path=TEXT), Call("unlink", path=MESSAGE)]
        _, distinct, _ = persistence.crash_states(calls, persistence.files_from(BEFORE),
                                                  {"/home": "ext4", "/mnt": "vfat-default"})
        stick = {tuple(path for path, _ in state if path.startswith("/mnt/")) for state in distinct}
        self.assertEqual(stick, {(TEXT, MESSAGE), (MESSAGE,), ()})

    def test_a_crash_in_a_write_of_two_blocks_keeps_either_block_on_a_written_back_mount(self):
        data = b"x" * (2 * persistence.BLOCK)
        before = {RECORD: b"o" * len(data)}
        calls = [Call("open", path=RECORD, flags=WRONLY, fd_result=3), Call("write", fd=3, data=data)]
        _, distinct, _ = persistence.crash_states(calls, persistence.files_from(before),
                                                  {"/home": "ext4", "/mnt": "vfat-sync"})
        halves = {(dict(state)[RECORD][0:1], dict(state)[RECORD][-1:]) for state in distinct}
        self.assertEqual(halves, {(b"o", b"o"), (b"x", b"o"), (b"o", b"x"), (b"x", b"x")})

    def test_a_call_the_models_do_not_cover_on_a_watched_file_stops_the_exploration(self):
        for unsupported in (Call("unsupported:writev", fd=3), Call("unsupported:link", path=RECORD)):
            with self.subTest(unsupported.kind), self.assertRaises(persistence.UnsupportedCall):
                persistence.crash_states(in_place() + [unsupported], persistence.files_from(BEFORE),
                                         {"/home": "ext4", "/mnt": "vfat-sync"})
        elsewhere = [Call("unsupported:writev", fd=9), Call("unsupported:link", path="/etc/hosts")]
        persistence.crash_states(in_place() + elsewhere, persistence.files_from(BEFORE),
                                 {"/home": "ext4", "/mnt": "vfat-sync"})

    def test_strace_lines_become_the_calls_in_order(self):
        def hexed(text):
            return '"' + "".join("\\x%02x" % byte for byte in text.encode()) + '"'
        trace = "\n".join([
            '31    openat(AT_FDCWD, %s, O_WRONLY|O_CREAT|O_TRUNC|O_CLOEXEC, 0644) = 3' % hexed(TEMPORARY),
            '31    write(3, %s, 5 <unfinished ...>' % hexed("abcde"),
            '32    close(7) = 0',
            '31    <... write resumed>)               = 4',
            '31    pwrite64(3, %s, 2, 100) = 2' % hexed("xy"),
            '31    openat(AT_FDCWD, %s, O_RDONLY|O_SYNC) = -1 ENOENT (No such file or directory)' % hexed(RECORD),
            '31    fdatasync(3) = 0',
            '31    ftruncate(3, 7) = 0',
            '31    renameat2(AT_FDCWD, %s, AT_FDCWD, %s, 0) = 0' % (hexed(TEMPORARY), hexed(RECORD)),
            '31    unlink(%s) = 0' % hexed(TEXT),
        ])
        calls = persistence.calls_from_strace(trace)
        self.assertEqual([call.kind for call in calls],
                         ["open", "write", "close", "write", "fsync", "truncate", "rename", "unlink"])
        self.assertEqual((calls[0].path, calls[0].flags & (CREAT | TRUNC)), (TEMPORARY, CREAT | TRUNC))
        self.assertEqual((calls[1].data, calls[1].fd), (b"abcd", calls[0].fd_result))
        self.assertNotEqual(calls[2].fd, calls[0].fd_result)
        self.assertEqual((calls[3].data, calls[3].offset), (b"xy", 100))
        self.assertEqual((calls[5].size, calls[6].path, calls[6].target, calls[7].path), (7, TEMPORARY, RECORD, TEXT))


if __name__ == "__main__":
    unittest.main()
