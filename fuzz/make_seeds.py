#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/. It is
committed; run this again only to change it. (The dictionary of keys and
words is made from the record table at build time: fuzz/settings_dictionary.cpp.)"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
RECORD = 3192

# The 59 entries of a well-formed settings text file, in file order.
ENTRIES = [
    ("[NETWORK]", "WiFi"), ("[DHCP]", "Off"), ("[IPAddress]", "198.51.100.20"),
    ("[Mask]", "255.255.255.0"), ("[Gateway]", "198.51.100.1"), ("[DNS]", "198.51.100.53"),
    ("[WiFi_SSID]", "shop-floor"), ("[Encryption_Mode]", "WPA2_AES"), ("[WiFi_Encryption]", "wifi-secret-1"),
    ("[FTP_Server]", "On"), ("[FTP_Server_Port]", "21"), ("[FTP_Server_ID]", "player"),
    ("[FTP_Server_PW]", "ftp-secret-2"), ("[HTTP_Server]", "On"), ("[HTTP_Server_Port]", "80"),
    ("[HTTP_Server_ID]", "admin"), ("[HTTP_Server_PW]", "http-secret-3"), ("[NTP]", "On"),
    ("[NTP_Server]", "198.51.100.123"), ("[TimeZone_Hr]", "+09"), ("[TimeZone_Min]", "00"),
    ("[AutoDownload]", "On"), ("[AutoDownload_Time]", "03:30"), ("[AutoDownload_FTP_IP]", "198.51.100.21"),
    ("[AutoDownload_FTP_Port]", "2121"), ("[AutoDownload_FTP_ID]", "fetch"),
    ("[AutoDownload_FTP_PW]", "fetch-secret-4"), ("[AutoDownload_FTP_Path]", "/media/today"),
    ("[LockRemote]", "On"), ("[LockPassword]", "lock-secret-5"), ("[TVStandard]", "PAL"),
    ("[AspectRatio]", "TV_16_9"), ("[AutoPlay]", "Movies"), ("[PlayButton]", "AttractLoop"),
    ("[Output]", "HDMIPAL"), ("[HDMI]", "720P50"), ("[VGA]", "1366x768"), ("[YPbPr]", "1080I50"),
    ("[SlideShow_Time]", "1/min"), ("[MultipleDisplay]", "LayoutXML"), ("[ScrollingTextSpeed]", "x2"),
    ("[PictureSlide]", "MatchVideo"), ("[ScrollingTextLanguage]", "T.Chinese"), ("[ScrollingTextColor]", "Rotation"),
    ("[ScrollingTextBackground]", "Off"), ("[LogCtrl]", "On"), ("[AutoPower]", "Off"),
    ("[PowerOnTime]", "07:00"), ("[PowerOffTime]", "23:00"), ("[RS232Control]", "Barcode"),
    ("[SYNCControl]", "On"), ("[SYNCType]", "Slave"), ("[Group]", "Group10"), ("[Log_Del]", "300"),
    ("[Reserved]", "[DeviceName]"), ("[Reserved]", "x"), ("[DeviceName]", "lobby-player"), ("[Rss]", "On"),
    ("[RssAddress]", "http://198.51.100.80/feed.xml"),
]
assert len(ENTRIES) == 59


def text_file(entries, line_end="\n"):
    return "".join(f"{k} {v} remark{i + 1}{line_end}" for i, (k, v) in enumerate(entries)).encode()


def record(fill):
    """A stored record with bytes of the player application's own around
    some set fields."""
    data = bytearray((i * 7 + fill) % 256 for i in range(RECORD))
    struct.pack_into("<i", data, 2928, 170)    # RJ45Enable RJ45
    data[1812] = 164                            # DHCP On
    data[1748:1748 + 14] = b"198.51.100.53\0"   # DNS as the file has it
    data[3174:3174 + 18] = b"x" * 18            # DeviceName without a terminator
    return bytes(data)


def write(target, name, content):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(content)


# Text fields whose room a value token can fill: (key, room).
SMALL_ROOMS = [("[FTP_Server_Port]", 6), ("[HTTP_Server_Port]", 6), ("[FTP_Server_ID]", 32),
               ("[FTP_Server_PW]", 32), ("[HTTP_Server_ID]", 32), ("[HTTP_Server_PW]", 32),
               ("[TimeZone_Hr]", 6), ("[AutoDownload_FTP_Port]", 6), ("[PowerOnTime]", 32),
               ("[PowerOffTime]", 41), ("[DeviceName]", 18)]


def with_text_lengths(extra):
    """The well-formed entries with each small-room text `room + extra`
    characters long, and every other text 63 + extra + 1 (the value slot)."""
    rooms = dict(SMALL_ROOMS)
    entries = []
    for key, value in ENTRIES:
        if key in rooms:
            value = "v" * (rooms[key] + extra)
        elif key in ("[IPAddress]", "[WiFi_SSID]", "[RssAddress]"):
            value = "w" * (64 + extra)
        entries.append((key, value))
    return entries


def main():
    full = text_file(ENTRIES)
    zero = bytes(RECORD)
    write("settings_import", "well_formed_59_entries", zero + full)
    write("settings_import", "crlf_over_stored_record", record(3) + text_file(ENTRIES, "\r\n"))
    missing_remark = full.replace(b"remark12", b"")
    write("settings_import", "password_in_key_slot", record(5) + missing_remark)
    cut = full[: full.index(b"[Mask]") + len(b"[Mask]")]
    write("settings_import", "ends_after_a_key", zero + cut)
    long_token = b"[WiFi_SSID] " + b"S" * 400 + b" r\n"
    write("settings_import", "overlong_tokens", record(9) + full.replace(b"[WiFi_SSID] shop-floor remark7\n", long_token))
    write("settings_import", "record_only", record(1))
    write("settings_import", "texts_filling_their_rooms", record(11) + text_file(with_text_lengths(-1)))
    write("settings_import", "texts_one_past_their_rooms", zero + text_file(with_text_lengths(0)))

    header = lambda length, flags=0: struct.pack("<H", length | flags)
    write("record_file", "full_record_and_file", header(RECORD) + record(2) + full)
    tail = b"TAIL-OF-THE-PLAYER" * 6
    write("record_file", "longer_record", header(RECORD + len(tail)) + record(4) + tail + full)
    write("record_file", "short_record", header(100) + record(6)[:100] + full)
    write("record_file", "no_stored_file", header(0, 0x8000) + full)
    write("record_file", "no_text_file", header(RECORD, 0x4000) + record(8))
    write("record_file", "nothing_changes", header(RECORD) + record(2) + b"[NETWORK] RJ45 r [DHCP] On r\n")

    write("hardware_status", "reboot", b"1 0 0 0 0 0 5 1 0 0\n")
    write("hardware_status", "no_reboot_gpio7", b"1\n1\n2\n3\n4\n5\n6\n1\n8\n9\n")
    write("hardware_status", "seven_numbers", b"0 5 0 0 0 0 1\n")
    write("hardware_status", "garbage_after_two", b"3 -4 x 5 6\n")
    write("hardware_status", "out_of_range", b"-2147483649 99999999999 +7 -0 0 0 0 1 0 0 extra\n")
    write("hardware_status", "empty", b"")


if __name__ == "__main__":
    main()
