#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The dry run against the player on generated devices.

    next_start_differential.py BOOT_SETUP PLAYER_SETTINGS SETTINGS_RECORD WORK [--seed S] [--count N]

A seeded generator makes N devices: a stored record (whole, short, long or
none), a settings text file (none, well formed with every network type, or
damaged: tokens lost or added, keys misspelt, cut short, empty, CRLF, a
byte-order mark), the message file or not, a driver's status table (none,
one that asks for a restart, GPIO7 high, garbage) and a /tmp/DHCP.txt left
from before or not. One tools/device-sandbox session runs the real
boot_setup on every device in turn (this script, carried in as the
sandbox's --wrap command, is the driver there): every tool a stand-in that
fails (so no DHCP lease ever comes), strace noting each program it starts,
each device file it opens or deletes and each wait, the waits themselves
answered at once. Then `player_settings next-start --reveal-secrets` runs
on each device's files, and the two must agree on the steps in order
(commands with their arguments, waits, device files), the bytes of
/etc/resolv.conf, the stick's files, the record's bytes and the exit
status. With a /tmp/DHCP.txt left from before, the lease is there at the
first look, so the waits are checked against the dry run's soonest time.

The seed and count are 1 and 300 unless --seed and --count say otherwise;
NEXT_START_DIFF_SEED and NEXT_START_DIFF_COUNT in the environment win over
both, for a longer run. Exit status 0 when every device agrees, 1 otherwise, 77 when
the machine cannot run the sandbox (1 under CI)."""
import concurrent.futures
import difflib
import os
import random
import re
import shutil
import subprocess
import sys
import time

RECORD_SIZE = 3192
SANDBOX = "/run/sandbox"
DEVICE_PATHS = {
    "record": "/home/player.settings",
    "text": "/mnt/QuillonSetting.txt",
    "message": "/mnt/message1.txt",
    "status": "/proc/driver/em8xxx/0/resources",
    "resolver": "/etc/resolv.conf",
    "lease": "/tmp/DHCP.txt",
}

# ---- the generator: its own model of the files, from the record's table

NETWORK = {"RJ45": 170, "WiFi": 171, "Disable": 172}
DHCP = {"On": 164, "Off": 165}
ENCRYPTION = {"None": 174, "WEP": 175, "WPA_TKIP": 176, "WPA_AES": 177, "WPA2_TKIP": 816, "WPA2_AES": 817}
TV_STANDARD = {"NTSC": 133, "PAL": 134}
OUTPUT = {"SDVideoNTSC": 286, "SDVideoPAL": 291, "HDMINTSC": 285, "HDMIPAL": 290, "VGA": 307,
          "YPbPrNTSC": 288, "YPbPrPAL": 293}
# Codes a stored activeVideoOutput may hold besides its own: the HDMI list's.
OUTPUT_CODES = list(OUTPUT.values()) + [280] + list(range(210, 220)) + [0, 999]

# (key, kind, words or room): the 59 positions in file order. A text's
# room is its field's, terminator included.
ENTRIES = [
    ("[NETWORK]", "choice", list(NETWORK)), ("[DHCP]", "choice", list(DHCP)),
    ("[IPAddress]", "text", 64), ("[Mask]", "text", 64), ("[Gateway]", "text", 64), ("[DNS]", "text", 64),
    ("[WiFi_SSID]", "text", 320), ("[Encryption_Mode]", "choice", list(ENCRYPTION)),
    ("[WiFi_Encryption]", "text", 64), ("[FTP_Server]", "choice", ["On", "Off"]),
    ("[FTP_Server_Port]", "text", 6), ("[FTP_Server_ID]", "text", 32), ("[FTP_Server_PW]", "text", 32),
    ("[HTTP_Server]", "choice", ["On", "Off"]), ("[HTTP_Server_Port]", "text", 6),
    ("[HTTP_Server_ID]", "text", 32), ("[HTTP_Server_PW]", "text", 32), ("[NTP]", "choice", ["On", "Off"]),
    ("[NTP_Server]", "text", 64), ("[TimeZone_Hr]", "text", 6), ("[TimeZone_Min]", "text", 80),
    ("[AutoDownload]", "choice", ["On", "Off"]), ("[AutoDownload_Time]", "text", 128),
    ("[AutoDownload_FTP_IP]", "text", 64), ("[AutoDownload_FTP_Port]", "text", 6),
    ("[AutoDownload_FTP_ID]", "text", 64), ("[AutoDownload_FTP_PW]", "text", 64),
    ("[AutoDownload_FTP_Path]", "text", 331), ("[LockRemote]", "choice", ["On", "Off"]),
    ("[LockPassword]", "text", 147), ("[TVStandard]", "choice", list(TV_STANDARD)),
    ("[AspectRatio]", "choice", ["TV_4_3LETTERBOX", "TV_4_3PANSCAN", "TV_16_9"]),
    ("[AutoPlay]", "choice", ["Movies", "Pictures", "AllFiles", "MultiLayer", "HDMI-In", "VIDEO-In", "Off"]),
    ("[PlayButton]", "choice", ["All", "Default", "AttractLoop", "RepeatSelect"]),
    ("[Output]", "choice", list(OUTPUT)),
    ("[HDMI]", "choice", ["Auto_EDID", "480I60", "480P60", "720P60", "1080I60", "1080P60", "576I50", "576P50",
                          "720P50", "1080I50", "1080P50"]),
    ("[VGA]", "choice", ["1024x768", "640x480", "800x600", "1280x1024", "1360x768", "1366x768"]),
    ("[YPbPr]", "choice", ["480P60", "720P60", "1080I60", "576P50", "720P50", "1080I50"]),
    ("[SlideShow_Time]", "choice", ["10/sec", "15/sec", "30/sec", "1/min", "10/min", "NoSlide"]),
    ("[MultipleDisplay]", "choice", ["Movie(Full)", "Movie(Small)", "Movie+Pic(L)", "XML", "LayoutXML"]),
    ("[ScrollingTextSpeed]", "choice", ["x1", "x2", "x3"]),
    ("[PictureSlide]", "choice", ["BySlideTime", "MatchVideo"]),
    ("[ScrollingTextLanguage]", "choice", ["Latin1", "Japanese", "Greek", "T.Chinese", "Korean"]),
    ("[ScrollingTextColor]", "choice", ["White", "Yellow", "Green", "Rotation"]),
    ("[ScrollingTextBackground]", "choice", ["On", "Off"]), ("[LogCtrl]", "choice", ["On", "Off"]),
    ("[AutoPower]", "choice", ["On", "Off"]), ("[PowerOnTime]", "text", 32), ("[PowerOffTime]", "text", 41),
    ("[RS232Control]", "choice", ["Command", "Barcode", "LedBox", "Off"]),
    ("[SYNCControl]", "choice", ["On", "Off"]), ("[SYNCType]", "choice", ["Master", "Slave"]),
    ("[Group]", "choice", ["Group%02d" % n for n in range(1, 11)]), ("[Log_Del]", "number", None),
    ("[Reserved1]", "skipped", None), ("[Reserved2]", "skipped", None), ("[DeviceName]", "text", 18),
    ("[Rss]", "choice", ["On", "Off"]), ("[RssAddress]", "text", 128),
]
assert len(ENTRIES) == 59

# Stored fields the start reads, by offset: (offset, width) or (offset, room).
CODE_FIELDS = {"RJ45Enable": (2928, 4), "DHCP": (1812, 1), "Encryption_Mode": (1168, 4),
               "TVStandard": (1140, 4), "activeVideoOutput": (1144, 4)}
TEXT_FIELDS = {"WiFi_SSID": (1172, 320), "WiFi_Encryption": (1492, 64), "IPAddress": (1556, 64),
               "Mask": (1620, 64), "Gateway": (1684, 64), "DNS": (1748, 64)}

# Every text of the record, (offset, room): the tools take a record for some
# other binary file when several of them hold control bytes, so a background
# of random bytes gets printable texts in the ones the start does not read.
OTHER_TEXTS = [(1814, 6), (1820, 6), (1826, 32), (1858, 32), (1890, 32), (1922, 32), (1954, 64),
               (2018, 128), (2146, 6), (2152, 80), (2232, 64), (2296, 6), (2302, 64), (2366, 64),
               (2430, 331), (2761, 147), (2937, 32), (2969, 41), (3010, 128), (3174, 18)]

SHELL_CHARACTERS = ";&|$`'\"\\<>()*?!#~{}[]="


def token(rng, longest=20):
    """A token: no blank, tab, line feed, carriage return, vertical tab or form feed."""
    kind = rng.random()
    if kind < 0.55:
        alphabet = "abcdefghijklmnopqrstuvwxyz0123456789.-_"
    elif kind < 0.85:
        alphabet = "abcdefXYZ0123456789" + SHELL_CHARACTERS
    else:
        alphabet = [chr(c) for c in range(0x21, 0x7F)] + ["\u00e9", "\u00fc", "\u4e2d"]
    length = rng.choice([1, 2, rng.randint(1, longest), rng.randint(1, longest)])
    return "".join(rng.choice(alphabet) for _ in range(length))


def address(rng):
    return rng.choice(["198.51.100.%d" % rng.randint(1, 254), "203.0.113.%d" % rng.randint(1, 254),
                       "255.255.255.%d" % rng.choice([0, 128, 192]), token(rng, 15)])


def entry_value(rng, key, kind, words):
    if kind == "choice":
        roll = rng.random()
        if roll < 0.85:
            return rng.choice(words)
        return rng.choice([words[0].lower(), words[-1] + "x", token(rng, 8)])
    if kind == "number":
        return rng.choice(["0", "7", "255", "300", "-1", "abc", "12x", "99999999999"])
    if kind == "skipped":
        return token(rng, 10)
    if key in ("[IPAddress]", "[Mask]", "[Gateway]", "[DNS]"):
        return address(rng)
    room = words
    if rng.random() < 0.08:
        return "w" * rng.choice([room - 1, room, 63, 64, 70])  # at, past or over the room or the slot
    return token(rng, min(room - 1, 40))


def network_choices(rng):
    """The network entries, spread over every network type and mode."""
    values = {
        "[NETWORK]": rng.choice(["RJ45", "WiFi", "WiFi", "Disable"]),
        "[DHCP]": rng.choice(["On", "Off"]),
        "[Encryption_Mode]": rng.choice(list(ENCRYPTION)),
        "[Output]": rng.choice(list(OUTPUT)),
        "[TVStandard]": rng.choice(list(TV_STANDARD)),
    }
    return values


def well_formed_entries(rng):
    chosen = network_choices(rng)
    entries = []
    for key, kind, words in ENTRIES:
        value = chosen.get(key) or entry_value(rng, key, kind, words)
        remark = rng.choice(["-", "text", token(rng, 12)])
        entries.append([key, value, remark])
    return entries


def join_entries(rng, entries, line_end):
    separators = [" ", " ", "\t", "  "]
    lines = []
    for entry in entries:
        lines.append(rng.choice(separators).join(entry))
    return line_end.join(lines) + (line_end if rng.random() < 0.9 else "")


def damage(rng, entries):
    """One to three faults a technician's editor or a stick can bring."""
    for _ in range(rng.randint(1, 3)):
        fault = rng.choice(["lose_token", "add_token", "misspell_key", "lose_entry", "add_entry", "swap"])
        at = rng.randrange(len(entries))
        if fault == "lose_token" and entries[at]:
            entries[at].pop(rng.randrange(len(entries[at])))
        elif fault == "add_token":
            entries[at].insert(rng.randint(0, len(entries[at])), token(rng, 8))
        elif fault == "misspell_key" and entries[at]:
            key = entries[at][0]
            entries[at][0] = rng.choice([key.lower(), key.strip("[]"), key[:-1], key + "x"])
        elif fault == "lose_entry":
            entries.pop(at)
        elif fault == "add_entry":
            key, kind, words = rng.choice(ENTRIES)
            entries.insert(at, [key, entry_value(rng, key, kind, words), "extra"])
        elif fault == "swap" and at + 1 < len(entries):
            entries[at], entries[at + 1] = entries[at + 1], entries[at]
        if not entries:
            break
    return entries


def settings_text(rng):
    """None, or the bytes of a settings text file, with what it is."""
    roll = rng.random()
    if roll < 0.15:
        return None, "none"
    if roll < 0.20:
        return b"", "empty"
    entries = well_formed_entries(rng)
    kind = "well formed"
    if roll >= 0.55:
        entries = damage(rng, entries)
        kind = "damaged"
    line_end = "\r\n" if rng.random() < 0.2 else "\n"
    data = join_entries(rng, entries, line_end).encode()
    if rng.random() < 0.1:
        data = b"\xef\xbb\xbf" + data
        kind += ", BOM"
    if line_end == "\r\n":
        kind += ", CRLF"
    if rng.random() < 0.1:
        data = data[:rng.randrange(len(data) + 1)]
        kind += ", cut short"
    return data, kind


def put_code(record, offset, width, code):
    record[offset:offset + width] = (code & ((1 << (8 * width)) - 1)).to_bytes(width, "little")


def put_text(record, offset, room, text, terminated=True):
    data = text.encode()[:room - 1 if terminated else room]
    record[offset:offset + len(data)] = data
    if terminated:
        record[offset + len(data)] = 0


def stored_record(rng):
    """None, or the record's file bytes, with what it is."""
    roll = rng.random()
    if roll < 0.12:
        return None, "none"
    background = rng.random()
    if background < 0.5:
        record = bytearray(RECORD_SIZE)
    else:
        # The player application's bytes: numbers, most with zero bytes in them.
        record = bytearray(0 if rng.random() < 0.25 else rng.getrandbits(8) for _ in range(RECORD_SIZE))
    put_code(record, *CODE_FIELDS["RJ45Enable"], rng.choice([170, 171, 171, 172, 0, 173]))
    put_code(record, *CODE_FIELDS["DHCP"], rng.choice([164, 165, 164, 165, 0, 7]))
    put_code(record, *CODE_FIELDS["Encryption_Mode"], rng.choice(list(ENCRYPTION.values()) + [0, 178]))
    put_code(record, *CODE_FIELDS["TVStandard"], rng.choice([133, 134, 0]))
    put_code(record, *CODE_FIELDS["activeVideoOutput"], rng.choice(OUTPUT_CODES))
    # A record whose texts mostly hold control bytes is refused by the tools
    # as some other binary file, so at most one text keeps the background's
    # bytes (the player application's own, unterminated perhaps) or a line feed.
    odd_text = rng.choice(list(TEXT_FIELDS)) if background >= 0.5 and rng.random() < 0.6 else None
    dns_line_feed = odd_text is None and rng.random() < 0.1
    if background >= 0.5:
        for offset, room in OTHER_TEXTS:
            put_text(record, offset, room, token(rng, min(room - 1, 30)))
    for name, (offset, room) in TEXT_FIELDS.items():
        if name == odd_text:
            continue
        text = address(rng) if name in ("IPAddress", "Mask", "Gateway", "DNS") else token(rng, 30)
        if name == "DNS" and dns_line_feed:
            text = "198.51.100.53\nnameserver 203.0.113.9"
        if name == "WiFi_SSID" and rng.random() < 0.3:
            text = "Lobby Net " + token(rng, 6)
        put_text(record, offset, room, text)
    data = bytes(record)
    shape = rng.random()
    if shape < 0.08:
        return data[:rng.randrange(64, RECORD_SIZE)], "short"
    if shape < 0.15:
        return data + bytes(rng.getrandbits(8) for _ in range(rng.randint(1, 200))), "long"
    return data, "whole"


def status_table(rng):
    roll = rng.random()
    if roll < 0.2:
        return None, "none"
    values = [rng.choice([0, 0, 0, 1, 5, -3]) for _ in range(10)]
    kind = "no restart"
    if roll < 0.3:
        values[0], values[1] = rng.choice([1, 7, -1]), rng.choice([0, 2])
        kind = "restart"
    else:
        values[0], values[1] = rng.choice([(0, 0), (1, 1), (0, 5), (3, 1)])
    if rng.random() < 0.3:
        values[7] = 1
        kind += ", GPIO7 high"
    text = rng.choice([" ", "\n"]).join(str(v) for v in values) + "\n"
    if rng.random() < 0.1:
        text = " ".join(str(v) for v in values[:7])
        kind += ", seven values"
    elif rng.random() < 0.05:
        text = "1 1 x 0 0 0 4 1 0 0"
        kind += ", garbage"
    return text.encode(), kind


def generate(folder, seed, count):
    rng = random.Random(seed)
    for index in range(count):
        case = os.path.join(folder, "%04d" % index)
        os.makedirs(case)
        what = []
        record, kind = stored_record(rng)
        what.append("record " + kind)
        if record is not None:
            write_file(os.path.join(case, "player.settings"), record)
        text, kind = settings_text(rng)
        what.append("settings file " + kind)
        if text is not None:
            write_file(os.path.join(case, "QuillonSetting.txt"), text)
        if rng.random() < 0.7:
            write_file(os.path.join(case, "message1.txt"), b"a message for the player\n")
        status, kind = status_table(rng)
        what.append("status " + kind)
        if status is not None:
            write_file(os.path.join(case, "resources"), status)
        if rng.random() < 0.15:
            write_file(os.path.join(case, "DHCP.txt"), b"lease 198.51.100.120\n")
            what.append("a lease left from before")
        write_file(os.path.join(case, "resolv.conf"), b"nameserver 203.0.113.99\n")
        write_file(os.path.join(case, "what.txt"), ("; ".join(what) + "\n").encode())


def write_file(path, data):
    with open(path, "wb") as file:
        file.write(data)


def read_file(path):
    try:
        with open(path, "rb") as file:
            return file.read()
    except FileNotFoundError:
        return None


# ---- inside the sandbox: every device in turn

def empty_folder(path):
    for name in os.listdir(path):
        full = os.path.join(path, name)
        if os.path.isdir(full) and not os.path.islink(full):
            shutil.rmtree(full)
        else:
            os.unlink(full)


def lay_out(case):
    for place in ("/home", "/mnt", "/tmp", "/proc/driver"):
        empty_folder(place)
    for name, target in (("player.settings", "record"), ("QuillonSetting.txt", "text"),
                         ("message1.txt", "message"), ("resources", "status"), ("DHCP.txt", "lease"),
                         ("resolv.conf", "resolver")):
        data = read_file(os.path.join(case, name))
        path = DEVICE_PATHS[target]
        if data is None:
            if target == "resolver":
                write_file(path, b"")
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write_file(path, data)


def keep_state(case):
    after = os.path.join(case, "after")
    os.makedirs(after)
    for target in ("record", "resolver"):
        data = read_file(DEVICE_PATHS[target])
        if data is not None:
            write_file(os.path.join(after, os.path.basename(DEVICE_PATHS[target])), data)
    write_file(os.path.join(after, "stick.txt"), "".join(name + "\n" for name in sorted(os.listdir("/mnt"))).encode())


# Each worker has a mount namespace of its own, with its own device
# folders and resolver file, so two devices can start side by side.
WORKER_SETUP = """
for place in /home /mnt /tmp /proc/driver; do mount -t tmpfs -o mode=755 worker "$place"; done
chmod 1777 /tmp
mount -t tmpfs -o mode=755 worker /run/sandbox/player/etc
: >/run/sandbox/player/etc/resolv.conf
mount --bind /run/sandbox/player/etc/resolv.conf /etc/resolv.conf
exec "$@"
"""


def run_inside(seed, count, binary):
    cases = os.path.join(SANDBOX, "result", "cases")
    generate(cases, seed, count)
    os.makedirs(os.path.join(SANDBOX, "player", "etc"), exist_ok=True)
    workers = min(2, os.cpu_count() or 1)
    started = [subprocess.Popen(["unshare", "--mount", "--propagation", "private", "sh", "-c", WORKER_SETUP, "worker",
                                 sys.argv[0], "worker", str(first), str(workers), str(count), binary])
               for first in range(workers)]
    return max(worker.wait() for worker in started)


def run_worker(first, step, count, binary):
    cases = os.path.join(SANDBOX, "result", "cases")
    trace = ["strace", "--seccomp-bpf", "-f", "-qq", "-xx", "-s", "65535", "-e", "signal=none",
             "-e", "trace=execve,clone,clone3,fork,vfork,open,openat,unlink,unlinkat,nanosleep,clock_nanosleep",
             "-e", "inject=nanosleep,clock_nanosleep:retval=0"]
    # A sanitizer build's leak check cannot run under ptrace and would end
    # every start with its own error; the other end-to-end runs keep it.
    environment = dict(os.environ)
    environment["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    for index in range(first, count, step):
        case = os.path.join(cases, "%04d" % index)
        lay_out(case)
        begun = time.monotonic()
        with open(os.path.join(case, "console.txt"), "wb") as console:
            try:
                status = subprocess.run(trace + ["-o", os.path.join(case, "strace.txt"), binary],
                                        cwd=os.path.join(SANDBOX, "player", "app"), env=environment,
                                        stdout=console, stderr=subprocess.STDOUT, timeout=60).returncode
            except subprocess.TimeoutExpired:
                status = "timeout"
        write_file(os.path.join(case, "exit_status"), ("%s\n" % status).encode())
        write_file(os.path.join(case, "elapsed"), ("%.3f\n" % (time.monotonic() - begun)).encode())
        keep_state(case)
    return 0


# ---- outside: the dry run of each device and the comparison

def escaped(data):
    """A byte string as the dry run prints it."""
    out = []
    for byte in data:
        if byte == 0x5C:
            out.append("\\\\")
        elif byte == 0x0A:
            out.append("\\n")
        elif byte == 0x09:
            out.append("\\t")
        elif byte < 0x20 or byte > 0x7E:
            out.append("\\x%02X" % byte)
        else:
            out.append(chr(byte))
    return "".join(out)


HEX_STRING = re.compile(r'"((?:\\x[0-9a-f]{2})*)"')


def hex_strings(text):
    return [bytes.fromhex(found.replace("\\x", "")) for found in HEX_STRING.findall(text)]


def joined_calls(lines):
    """strace's lines by process, an interrupted call joined with its end."""
    calls, pending = [], {}
    for line in lines:
        pid, _, rest = line.partition(" ")
        rest = rest.lstrip()
        if rest.endswith("<unfinished ...>"):
            pending[pid] = (len(calls), rest[:-len("<unfinished ...>")])
            calls.append(None)
            continue
        resumed = re.match(r"<\.\.\. \w+ resumed>(.*)$", rest)
        if resumed and pid in pending:
            at, start = pending.pop(pid)
            calls[at] = (pid, start + resumed.group(1))
            continue
        calls.append((pid, rest))
    return [call for call in calls if call is not None]


def result_of(call):
    found = re.search(r"\) += (-?\d+)", call)
    return int(found.group(1)) if found else None


def player_steps(trace_path):
    """boot_setup's steps in the dry run's words, from strace."""
    with open(trace_path, encoding="ascii", errors="replace") as file:
        calls = joined_calls(file.read().splitlines())
    if not calls:
        return []
    root = calls[0][0]
    started = {}
    for pid, call in calls:
        if pid != root and call.startswith("execve(") and pid not in started and result_of(call) == 0:
            argv = hex_strings(call[call.index("["):])
            started[pid] = argv
    steps = []
    for pid, call in calls:
        if pid != root:
            continue
        name = call[:call.index("(")]
        if name in ("clone", "clone3", "fork", "vfork"):
            child = result_of(call)
            if child is None or child <= 0:
                continue
            argv = started.get(str(child))
            if argv is None:
                steps.append("start (nothing executed)")
            elif len(argv) == 3 and argv[0] == b"sh" and argv[1] == b"-c":
                steps.append("shell " + escaped(argv[2]))
            else:
                steps.append("run " + escaped(argv[0]) + "".join(" [" + escaped(a) + "]" for a in argv[1:]))
        elif name in ("nanosleep", "clock_nanosleep"):
            seconds = re.search(r"tv_sec=(\d+), tv_nsec=(\d+)", call)
            steps.append("wait %d s" % int(seconds.group(1)) if seconds.group(2) == "0" else "wait " + call)
        elif name in ("open", "openat", "unlink", "unlinkat"):
            strings = hex_strings(call)
            if not strings:
                continue
            path = strings[0].decode("latin-1")
            if path not in DEVICE_PATHS.values():
                continue
            if name.startswith("unlink"):
                steps.append("delete " + path)
            elif path == DEVICE_PATHS["record"]:
                if "O_WRONLY" in call or "O_RDWR" in call:
                    steps.append("write " + path)
            elif path == DEVICE_PATHS["text"]:
                continue  # the import's read, which the dry run does not list
            elif path == DEVICE_PATHS["status"]:
                steps.append("read " + path)
            elif path == DEVICE_PATHS["resolver"]:
                steps.append("write " + path)
            elif path == DEVICE_PATHS["lease"]:
                steps.append("look for " + path)
    return steps


# Beneath each step's sentence, its word and exactly what is done.
STEP_LINE = re.compile(r"^ {8}(shell|run|wait|read|write|delete|look for): (.*)$")


def shown_steps(lines):
    steps = []
    for line in lines:
        step = STEP_LINE.match(line)
        if step:
            steps.append(step.group(1) + " " + step.group(2))
        elif line.startswith("/etc/resolv.conf"):
            break
    return steps


def shown_resolver(lines):
    for at, line in enumerate(lines):
        if line == "/etc/resolv.conf: not written":
            return None
        if line.startswith("/etc/resolv.conf as the player will write it"):
            out = []
            for following in lines[at + 1:]:
                if not following.startswith("  "):
                    break
                out.append(following[2:] + "\\n")
            return "".join(out)
    return "(no resolver part)"


def shown_changes(lines):
    at = next(i for i, line in enumerate(lines) if line.startswith("Record: "))
    changes = {}
    for line in lines[at + 1:]:
        if not line.startswith("  "):
            break
        key, value = re.match(r"^ {2}(\S+) +(.*)$", line).groups()
        changes[key] = value
    return lines[at], changes


def shown_record_fields(player_settings, record):
    """player_settings show's values, key by key."""
    run = subprocess.run([player_settings, "show", "--reveal-secrets", record], capture_output=True)
    fields = {}
    for line in run.stdout.decode("latin-1").splitlines()[1:]:
        key, _, value = re.match(r"^(\S+) +(\S+) +(.*)$", line).groups()
        fields[key] = value
    return fields


FIELD_NAME_KEYS = {"RJ45Enable": "[NETWORK]", "activeVideoOutput": "[Output]"}


def changed_keys(settings_record, before, after):
    run = subprocess.run([settings_record, "diff", "--names", before, after], capture_output=True, text=True)
    return {FIELD_NAME_KEYS.get(name, "[%s]" % name) for name in run.stdout.split()}


def without_lease_loop(steps):
    return [step for step in steps if not step.startswith(("wait ", "look for "))]


def compare(case, tools):
    """The disagreements of one device, as sentences."""
    player_settings, settings_record = tools
    problems = []
    arguments = [player_settings, "next-start", "--reveal-secrets"]
    record = os.path.join(case, "player.settings")
    arguments += ["--record", record] if os.path.exists(record) else ["--no-record"]
    for name, option in (("QuillonSetting.txt", None), ("resources", "--status")):
        path = os.path.join(case, name)
        if os.path.exists(path):
            arguments += [option, path] if option else [path]
    run = subprocess.run(arguments, capture_output=True)
    if run.returncode not in (0, 1):
        return ["next-start failed: " + run.stderr.decode("latin-1")]
    write_file(os.path.join(case, "shown.txt"), run.stdout)
    lines = run.stdout.decode("latin-1").splitlines()
    warned = any(re.match(r"^Network warnings: [1-9]", line) for line in lines)
    if run.returncode != int(warned):
        problems.append("next-start ended with %d although it shows %s network warning"
                        % (run.returncode, "a" if warned else "no"))

    shown = shown_steps(lines)
    if not os.path.exists(os.path.join(case, "strace.txt")):
        return ["boot_setup left no trace (status %s)" % read_file(os.path.join(case, "exit_status"))]
    real = player_steps(os.path.join(case, "strace.txt"))
    lease_left = os.path.exists(os.path.join(case, "DHCP.txt"))
    if not lease_left:
        if shown != real:
            problems.append("steps differ:\n" + unified(shown, real))
    else:
        if without_lease_loop(shown) != without_lease_loop(real):
            problems.append("commands and files differ:\n" + unified(without_lease_loop(shown),
                                                                     without_lease_loop(real)))
        time_line = next(line for line in lines if line.startswith("Time: "))
        soonest = re.search(r"after (\d+) s at the soonest|waits (\d+) s in all, besides", time_line)
        expected = int(soonest.group(1) or soonest.group(2))
        waited = sum(int(step.split()[1]) for step in real if step.startswith("wait "))
        if waited != expected:
            problems.append("with a lease waiting, boot_setup waited %d s, the dry run says %d s" % (waited, expected))
        looks = sum(step.startswith("look for ") for step in real)
        if looks > 1:
            problems.append("with a lease waiting, boot_setup looked for it %d times" % looks)

    after = os.path.join(case, "after")
    resolver = shown_resolver(lines)
    written = read_file(os.path.join(after, "resolv.conf"))
    before = read_file(os.path.join(case, "resolv.conf"))
    if resolver is None:
        if written != before:
            problems.append("/etc/resolv.conf was written although the dry run says it is not")
    elif escaped_lines(written) != resolver or "(%d bytes," % len(written or b"") not in run.stdout.decode("latin-1"):
        problems.append("/etc/resolv.conf differs: shown %r, written %r" % (resolver, written))

    stick_before = {name for name in ("QuillonSetting.txt", "message1.txt")
                    if os.path.exists(os.path.join(case, name))}
    stick_after = set(read_file(os.path.join(after, "stick.txt")).decode().split())
    expected_stick = set(stick_before)
    if "delete /mnt/QuillonSetting.txt" in shown:
        expected_stick = set()
    if stick_after != expected_stick:
        problems.append("the stick holds %s, the dry run leaves %s" % (sorted(stick_after), sorted(expected_stick)))

    problems += compare_record(case, lines, player_settings, settings_record)

    status = read_file(os.path.join(case, "exit_status")).decode().strip()
    exit_line = next((line for line in lines if line.startswith("Exit status: ")), "")
    if exit_line.split(" ")[2:3] != [status]:
        problems.append("boot_setup ended with status %s; the dry run says %r" % (status, exit_line))
    return problems


def compare_record(case, lines, player_settings, settings_record):
    problems = []
    record_line, changes = shown_changes(lines)
    before_path = os.path.join(case, "player.settings")
    after_path = os.path.join(case, "after", "player.settings")
    before, after = read_file(before_path), read_file(after_path)
    if before is None:
        if after is not None:
            problems.append("a record was created")
        return problems
    if not record_line.startswith("Record: saved, "):
        if after != before:
            problems.append("the record was rewritten although the dry run says: " + record_line)
        return problems
    if after is None or len(after) != max(len(before), RECORD_SIZE) or after[RECORD_SIZE:] != before[RECORD_SIZE:]:
        problems.append("the saved record's size or tail differs")
        return problems
    # A short stored file reads as zeros past its end, as the player's load does.
    padded = os.path.join(case, "before-padded.settings")
    write_file(padded, before[:RECORD_SIZE].ljust(RECORD_SIZE, b"\0"))
    differing = changed_keys(settings_record, padded, after_path)
    if "[(outside)]" in differing:
        problems.append("the save changed bytes outside every known field")
    differing.discard("[(outside)]")
    differing.discard("[(size)]")
    if differing != set(changes):
        problems.append("the save changed %s, the dry run lists %s" % (sorted(differing), sorted(changes)))
    values = shown_record_fields(player_settings, after_path)
    for key, value in changes.items():
        if values.get(key) != value:
            problems.append("%s: the dry run shows %s, the saved record holds %s" % (key, value, values.get(key)))
    return problems


def escaped_lines(data):
    """A file's bytes as the dry run lists them: each line escaped and
    ended by a written-out line feed, a last line without one included."""
    if data is None:
        return None
    lines = data.split(b"\n")
    if lines[-1] == b"":
        lines.pop()
    return "".join(escaped(line) + "\\n" for line in lines)


def unified(shown, real):
    return "\n".join(difflib.unified_diff(shown, real, "dry run", "boot_setup", lineterm="", n=2))


def cannot_run(reason):
    print("cannot run here: " + reason)
    return 1 if os.environ.get("CI", "") not in ("", "0", "false") else 77


def run_outside(arguments):
    binary, player_settings, settings_record, work = [os.path.abspath(a) for a in arguments[:4]]
    seed, count = 1, 300
    rest = arguments[4:]
    while rest:
        option, value = rest[0], int(rest[1])
        if option == "--seed":
            seed = value
        elif option == "--count":
            count = value
        else:
            print(__doc__)
            return 2
        rest = rest[2:]
    seed = int(os.environ.get("NEXT_START_DIFF_SEED", seed))
    count = int(os.environ.get("NEXT_START_DIFF_COUNT", count))
    if shutil.which("strace") is None:
        return cannot_run("strace is missing (tools/install-packages installs it)")
    print("next-start against boot_setup: seed %d, %d generated devices" % (seed, count), flush=True)
    result = os.path.join(work, "next-start-differential")
    shutil.rmtree(result, ignore_errors=True)
    os.makedirs(work, exist_ok=True)
    empty_device = os.path.join(work, "next-start-differential-device")
    shutil.rmtree(empty_device, ignore_errors=True)
    os.makedirs(empty_device)
    project = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    started = time.monotonic()
    sandbox = subprocess.run(
        [os.path.join(project, "tools", "device-sandbox"), "--quiet", "--real-time", "--no-network-peer",
         "--stand-in", "ifconfig", "--stand-in", "route", "--stand-in", "udhcpc", "--stand-in", "echo",
         "--stand-in-mode", "fail", "--settle", "0", "--timeout", str(60 + count),
         "--result", result, "--wrap", "%s inside %d %d" % (os.path.abspath(__file__), seed, count),
         binary, empty_device])
    shutil.rmtree(empty_device, ignore_errors=True)
    if sandbox.returncode == 77:
        shutil.rmtree(result, ignore_errors=True)
        return 77
    if sandbox.returncode != 0:
        print("FAIL: the sandbox failed (status %d); see %s" % (sandbox.returncode, result))
        return 1
    ran = time.monotonic() - started
    cases = os.path.join(result, "cases")
    disagreeing = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(2, os.cpu_count() or 1)) as pool:
        found = list(pool.map(lambda index: compare(os.path.join(cases, "%04d" % index),
                                                    (player_settings, settings_record)), range(count)))
    for index, problems in enumerate(found):
        case = os.path.join(cases, "%04d" % index)
        if problems:
            disagreeing += 1
            if disagreeing <= 10:
                what = read_file(os.path.join(case, "what.txt")).decode().strip()
                print("FAIL: device %04d (%s):\n  %s" % (index, what, "\n  ".join(problems)))
    print("%d devices, seed %d: %d disagree; boot_setup ran them in %.1f s, all took %.1f s"
          % (count, seed, disagreeing, ran, time.monotonic() - started))
    if disagreeing:
        print("the devices and both runs are kept in %s" % cases)
        return 1
    shutil.rmtree(result, ignore_errors=True)
    return 0


def main(arguments):
    if arguments[:1] == ["inside"]:
        return run_inside(int(arguments[1]), int(arguments[2]), arguments[3])
    if arguments[:1] == ["worker"]:
        return run_worker(int(arguments[1]), int(arguments[2]), int(arguments[3]), arguments[4])
    if len(arguments) < 4:
        print(__doc__)
        return 2
    return run_outside(arguments)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
