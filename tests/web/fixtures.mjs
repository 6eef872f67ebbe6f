// SPDX-License-Identifier: Apache-2.0
// Settings files for the page's tests: the companion suite's full file and
// the broken files made from it, one row each.
export const fullEntries = () => [
    ['[NETWORK]', 'RJ45', 'Disable/RJ45/WiFi'], ['[DHCP]', 'Off', 'On/Off'],
    ['[IPAddress]', '198.51.100.20', 'ip'], ['[Mask]', '255.255.255.0', 'mask'],
    ['[Gateway]', '198.51.100.1', 'gateway'], ['[DNS]', '198.51.100.53', 'dns'],
    ['[WiFi_SSID]', 'PlayerNet', 'ssid'], ['[Encryption_Mode]', 'WPA2_AES', 'mode'],
    ['[WiFi_Encryption]', 'wifi-secret-1', 'key'], ['[FTP_Server]', 'On', 'On/Off'],
    ['[FTP_Server_Port]', '21', 'port'], ['[FTP_Server_ID]', 'ftpuser', 'id'],
    ['[FTP_Server_PW]', 'ftp-secret-2', 'pw'], ['[HTTP_Server]', 'On', 'On/Off'],
    ['[HTTP_Server_Port]', '80', 'port'], ['[HTTP_Server_ID]', 'webuser', 'id'],
    ['[HTTP_Server_PW]', 'http-secret-3', 'pw'], ['[NTP]', 'On', 'On/Off'],
    ['[NTP_Server]', 'ntp.example.org', 'server'], ['[TimeZone_Hr]', '+8', 'hours'],
    ['[TimeZone_Min]', '30', 'minutes'], ['[AutoDownload]', 'On', 'On/Off'],
    ['[AutoDownload_Time]', '03:00', 'time'], ['[AutoDownload_FTP_IP]', '203.0.113.7', 'ip'],
    ['[AutoDownload_FTP_Port]', '2121', 'port'], ['[AutoDownload_FTP_ID]', 'fetcher', 'id'],
    ['[AutoDownload_FTP_PW]', 'download-secret-4', 'pw'], ['[AutoDownload_FTP_Path]', '/content/today', 'path'],
    ['[LockRemote]', 'On', 'On/Off'], ['[LockPassword]', 'lock-secret-5', 'pw'],
    ['[TVStandard]', 'PAL', 'NTSC/PAL'], ['[AspectRatio]', 'TV_16_9', 'ratio'],
    ['[AutoPlay]', 'Movies', 'what'], ['[PlayButton]', 'AttractLoop', 'button'],
    ['[Output]', 'HDMIPAL', 'output'], ['[HDMI]', '720P50', 'hdmi'],
    ['[VGA]', '1366x768', 'vga'], ['[YPbPr]', '1080I50', 'ypbpr'],
    ['[SlideShow_Time]', '1/min', 'time'], ['[MultipleDisplay]', 'LayoutXML', 'layout'],
    ['[ScrollingTextSpeed]', 'x2', 'speed'], ['[PictureSlide]', 'MatchVideo', 'slide'],
    ['[ScrollingTextLanguage]', 'Greek', 'language'], ['[ScrollingTextColor]', 'Rotation', 'color'],
    ['[ScrollingTextBackground]', 'Off', 'On/Off'], ['[LogCtrl]', 'On', 'On/Off'],
    ['[AutoPower]', 'On', 'On/Off'], ['[PowerOnTime]', '07:30', 'on'],
    ['[PowerOffTime]', '22:15', 'off'], ['[RS232Control]', 'LedBox', 'rs232'],
    ['[SYNCControl]', 'On', 'On/Off'], ['[SYNCType]', 'Slave', 'type'],
    ['[Group]', 'Group07', 'group'], ['[Log_Del]', '30', 'days'],
    ['[Reserved1]', 'x', 'unused'], ['[Reserved2]', 'y', 'unused'],
    ['[DeviceName]', 'Lobby-West', 'name'], ['[Rss]', 'On', 'On/Off'],
    ['[RssAddress]', 'http://203.0.113.9/feed.xml', 'rss'],
];

export function settingsText(entries) {
    return entries.map(([key, value, remark]) => `${key} ${value}\t${remark}\n`).join('');
}

export const fullText = () => settingsText(fullEntries());

function changed(change) {
    const entries = fullEntries();
    change(entries);
    return settingsText(entries);
}

const indexOf = (entries, key) => entries.findIndex(([k]) => k === key);
const withValue = (key, value) => changed((entries) => { entries[indexOf(entries, key)][1] = value; });
const without = (key) => changed((entries) => entries.splice(indexOf(entries, key), 1));
const withEntryBefore = (key, entry) => changed((entries) => entries.splice(indexOf(entries, key), 0, entry));

// The companion suite's broken files, by the same names, and a file whose
// password is several words.
export const brokenFiles = [
    ['clean_file', () => fullText()],
    ['missing_mask_entry', () => without('[Mask]')],
    ['two_entries_missing', () => changed((entries) => entries.splice(3, 2))],
    ['remark_missing_before_a_password', () => changed((entries) => { entries[11][2] = ''; })],
    ['password_where_a_key_belongs', () => changed((entries) => { entries[11][2] = ''; entries[12][2] = 'pw extra'; })],
    ['byte_order_mark_before_the_first_key', () => '\uFEFF' + fullText()],
    ['value_with_a_blank', () => withValue('[DeviceName]', 'Lobby West')],
    ['misspelt_key', () => changed((entries) => { entries[1][0] = '[Dhcp]'; })],
    ['extra_entry', () => withEntryBefore('[TimeZone_Min]', ['[Volume]', '11', 'max'])],
    ['repeated_entry', () => withEntryBefore('[Gateway]', ['[DNS]', '203.0.113.53', 'dns'])],
    ['file_ends_early', () => settingsText(fullEntries().slice(0, 10))],
    ['file_ends_after_a_key', () => settingsText(fullEntries().slice(0, 5)) + '[DNS]\n'],
    ['placeholder_missing', () => without('[Reserved2]')],
    ['word_outside_the_list', () => withValue('[TVStandard]', 'SECAM')],
    ['word_in_the_wrong_case', () => withValue('[DHCP]', 'off')],
    ['value_too_long_for_its_field', () => withValue('[FTP_Server_Port]', '1234567')],
    ['value_longer_than_a_token_slot', () => withValue('[NTP_Server]', 'n'.repeat(64))],
    ['entries_after_the_last', () => fullText() + '[Volume] 11 max\n'],
    ['empty_file', () => ''],
    ['password_of_several_words', () => withValue('[WiFi_Encryption]', 'correct horse battery')],
    ['swapped_pair', () => changed((entries) => { [entries[3], entries[4]] = [entries[4], entries[3]]; })],
    ...Object.entries(networkValues()).map(([name, values]) => [name, () => withValues(values)]),
    // Export's remark where the value belongs: the value surely was lost.
    ['gateway_value_missing', () => withEntry('[Gateway]', '', 'text:at-most-63-characters')],
    ['remark_missing_keeps_a_new_value', () => withEntry('[IPAddress]', '198.51.100.30', '')],
    ['value_lost_in_the_last_entry', () => withEntry('[RssAddress]', 'text:at-most-63-characters', '')],
    ['remark_of_another_key_without_a_remark', () => withEntry('[WiFi_SSID]', 'On/Off', '')],
    ['line_written_twice', () => withEntryBefore('[Gateway]', ['[Mask]', '255.255.255.0', 'mask'])],
    ['line_written_twice_with_two_values', () => withEntryBefore('[Gateway]', ['[Mask]', '255.255.0.0', 'mask'])],
];

// One entry's value and remark replaced; an empty one leaves the entry a
// word short.
function withEntry(key, value, remark) {
    const entries = fullEntries();
    entries[indexOf(entries, key)] = [key, value, remark];
    return entries.map((entry) => entry.filter((word) => word !== '').join(' ') + '\n').join('');
}

const withValues = (values) => changed((entries) => {
    for (const [key, value] of Object.entries(values))
        entries[indexOf(entries, key)][1] = value;
});

// Files the player takes whole but could not bring its network up with
// (the companion suite's rows of the same names), and one with a note only.
export function networkValues() {
    return {
        address_above_255: { '[IPAddress]': '198.51.100.300' },
        short_wireless_key: { '[NETWORK]': 'WiFi', '[WiFi_Encryption]': 'abcde' },
        key_with_encryption_none: { '[NETWORK]': 'WiFi', '[Encryption_Mode]': 'None' },
        static_addresses_all_wrong: {
            '[IPAddress]': '198.51.100.010', '[Mask]': '255.255.0.255', '[Gateway]': '198.51.101.1',
            '[DNS]': 'dns.example', '[FTP_Server_Port]': '0',
        },
        wireless_name_and_wep_key: {
            '[NETWORK]': 'WiFi', '[WiFi_SSID]': 'n'.repeat(33), '[Encryption_Mode]': 'WEP',
            '[WiFi_Encryption]': 'abcdefghij', '[IPAddress]': '198.51.100.255',
        },
    };
}
