// SPDX-License-Identifier: Apache-2.0
// Where the diagnosis leaves no doubt, one button repairs the file: the
// repaired file is checked again and goes into the form, whose one save
// gives a file in which player_settings check finds every entry taken.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { brokenFiles, fullEntries, fullText, settingsText } from './fixtures.mjs';
import { chromiumSession, download, openInPage, pageReport, parseCheckReport, recordWithText, runPlayerSettings, screenshots } from './harness.mjs';

const session = chromiumSession((folder) => recordWithText(folder, 'full.settings', fullText()));

const page = () => session.browser.page;
const brokenFile = (name) => brokenFiles.find(([row]) => row === name)[1]();

async function openBroken(name, withRecord = true) {
    await session.browser.load();
    if (withRecord)
        await openInPage(page(), 'player.settings', session.folder.read('full.settings'));
    await openInPage(page(), 'QuillonSetting.txt', Buffer.from(brokenFile(name)));
}

async function pressRepair() {
    const opened = await page().evaluate(() => Number(document.body.dataset.opened));
    await page().locator('#repairs button').first().click();
    await page().waitForFunction((before) => Number(document.body.dataset.opened) > before, opened);
}

const repairs = [
    ['missing_mask_entry', 'Put Network mask [Mask] back in its place, with its value from the record'],
    ['two_entries_missing', 'Put Network mask [Mask] and Gateway [Gateway] back in their places, with their values from the record'],
    ['swapped_pair', 'Swap Network mask [Mask] and Gateway [Gateway] back into their places'],
    ['byte_order_mark_before_the_first_key', 'Drop the byte-order mark before the first key'],
    ['gateway_value_missing', 'Write Gateway [Gateway] again in its place, with its value from the record'],
    ['remark_missing_before_a_password', 'Write FTP user [FTP_Server_ID] again in its place, keeping its value'],
    ['remark_missing_keeps_a_new_value', 'Write IP address [IPAddress] again in its place, keeping its value'],
    ['value_lost_in_the_last_entry', 'Write Feed address [RssAddress] again in its place, with its value from the record'],
    ['line_written_twice', 'Drop the second Network mask [Mask], which repeats the first'],
    ['values_shifted_up_from_gateway', 'Move the values from line 5 on back down by one line, with the value of Gateway [Gateway] from the record'],
    ['values_shifted_down_from_gateway', 'Move the values from line 5 on back up by one line, with the value of Feed address [RssAddress] from the record'],
];

test('a clear repair makes a file the player takes whole, as player_settings check confirms', async (t) => {
    for (const [name, label] of repairs)
        await t.test(name, async () => {
            await openBroken(name);
            const buttons = page().locator('#repairs button');
            assert.deepEqual(await buttons.allTextContents(), [label]);
            await pressRepair();
            assert.equal(await page().locator('#report-verdict').textContent(), 'The player would take every entry of this file.');
            const saved = await download(page(), () => page().click('#save'));
            const repaired = session.folder.write(`${name}.txt`, saved.bytes);
            const checked = runPlayerSettings(['check', repaired, '--record', session.folder.file('full.settings')]);
            assert.equal(checked.status, 0, checked.out.toString());
            assert.deepEqual((await pageReport(page())).positions.map(({ key, label }) => [key, label]),
                parseCheckReport(checked.out).positions.map(({ key, label }) => [key, label]));
        });
});

// One save for the form, whatever was repaired: the repair changes the
// file checked and the form, and "Save the settings file" says what it
// wrote.
test('after a repair the one save writes the form, which holds every value of the repaired file, and says what it saved', async () => {
    await openBroken('swapped_pair');
    await pressRepair();
    assert.match(await page().locator('#opened').textContent(), /the form holds the repaired file\. Save it with "Save the settings file"\.$/);
    assert.equal(await page().locator('#save-repaired').count(), 0);
    await screenshots(page(), page().locator('#report-section'), 'report-after-repair', 760);
    assert.deepEqual(await page().locator('#report-section button, #settings button:not(.toggle)').allTextContents(),
        ['Close this settings file', 'Save the settings file', 'Save without passwords', 'Save the record (player.settings)']);
    const saved = await download(page(), () => page().click('#save'));
    const exported = session.folder.file('export.txt');
    const run = runPlayerSettings(['export', session.folder.file('full.settings'), '-o', exported]);
    assert.equal(run.status, 0, run.err);
    assert.equal(saved.bytes.toString('utf8'), session.folder.read('export.txt').toString('utf8'));
    assert.equal(await page().locator('#save-status').textContent(),
        'Saved QuillonSetting.txt, and checked: 59 entries (the form\'s 57 settings and 2 placeholders); the player would take every entry of this file.');
    await screenshots(page(), page().locator('#save-heading').locator('..'), 'saved-after-repair');
});

// Without a record, a value the file lost comes from a blank record, which
// holds nothing a file can carry but the number of [Log_Del]: the button
// says the entry is left out (or [Log_Del]'s 0), and the file checked
// again shows the entry so.
test('with no record open, a repair says what it writes where the file lost a value', async (t) => {
    const withoutLine = (key) => () => settingsText(fullEntries().filter(([k]) => k !== key));
    const noRecord = [
        ['missing_mask_entry', () => brokenFile('missing_mask_entry'), 'Put Network mask [Mask] back in its place, left out (no record to take it from): the player keeps what it holds', '[Mask]', 'left-out'],
        ['two_entries_missing', () => brokenFile('two_entries_missing'), 'Put Network mask [Mask] and Gateway [Gateway] back in their places, left out (no record to take it from): the player keeps what it holds', '[Gateway]', 'left-out'],
        ['gateway_value_missing', () => brokenFile('gateway_value_missing'), 'Write Gateway [Gateway] again in its place, left out (no record to take it from): the player keeps what it holds', '[Gateway]', 'left-out'],
        ['log_days_missing', withoutLine('[Log_Del]'), 'Put Keep logs for (days) [Log_Del] back in its place, with 0, the value of a blank record (no record to take it from)', '[Log_Del]', 'unchanged'],
        ['remark_missing_before_a_password', () => brokenFile('remark_missing_before_a_password'), 'Write FTP user [FTP_Server_ID] again in its place, keeping its value', '[FTP_Server_ID]', 'applied'],
        ['swapped_pair', () => brokenFile('swapped_pair'), 'Swap Network mask [Mask] and Gateway [Gateway] back into their places', '[Gateway]', 'applied'],
    ];
    for (const [name, text, label, key, verdict] of noRecord)
        await t.test(name, async () => {
            await session.browser.load();
            await openInPage(page(), 'QuillonSetting.txt', Buffer.from(text()));
            assert.deepEqual(await page().locator('#repairs button').allTextContents(), [label]);
            if (name === 'two_entries_missing')
                await screenshots(page(), page().locator('#repairs'), 'repair-without-record');
            await pressRepair();
            const row = (await pageReport(page())).positions.find((position) => position.key === key);
            assert.equal(row.label, verdict, JSON.stringify(row));
        });
});

test('no repair is offered where the fix is not clear', async (t) => {
    for (const name of ['clean_file', 'misspelt_key', 'extra_entry', 'file_ends_early', 'value_with_a_blank',
        'remark_of_another_key_without_a_remark', 'line_written_twice_with_two_values'])
        await t.test(name, async () => {
            await openBroken(name);
            assert.equal(await page().locator('#repairs button').count(), 0);
        });
});

// Where a word may be the value or a remark, the technician decides: the
// row says which two readings there are, and no button guesses.
test('where the file cannot tell a value from a remark, the page names both readings and offers no repair', async (t) => {
    const readings = [
        ['remark_of_another_key_without_a_remark', 6,
            'Network name (SSID) [WiFi_SSID] (line 7) has two words where three belong, and the file does not tell which is missing: ' +
            'either "On/Off" is its value and its remark is missing, or "On/Off" is a remark (export writes it for [DHCP]) and its value is missing; ' +
            'the player took the next key as its remark and ignored the entries after it'],
        ['value_with_a_blank', 56,
            'Device name [DeviceName] (line 57) has 4 words instead of 3, and the file does not tell which belong to its value: ' +
            'either its value is "Lobby" and the next word is extra, or its value is "Lobby West", with a blank no settings file can carry; ' +
            'the player took the extra words as the next entry\'s and ignored the entries after it'],
    ];
    for (const [name, row, sentence] of readings)
        await t.test(name, async () => {
            await openBroken(name);
            assert.equal(await page().locator('#report-rows tr').nth(row).locator('.entry-off').textContent(), sentence);
            assert.equal(await page().locator('#repairs button').count(), 0);
        });
});

// A file with the gateway's value deleted, which also renames the player
// and moves it to another group further down.
function gatewayWithoutValueAndChanges() {
    const entries = fullEntries();
    const set = (key, value) => { entries.find(([k]) => k === key)[1] = value; };
    set('[Gateway]', '');
    entries.find(([k]) => k === '[Gateway]')[2] = 'text:at-most-63-characters';
    set('[DeviceName]', 'Foyer-Screen');
    set('[Group]', 'Group10');
    return settingsText(entries);
}

const notTaken = () => page().locator('#not-taken-list a').allTextContents();
const value = (key) => page().locator(`[name="${key}"]`).inputValue();

test('an entry without its value is flagged, the settings the form does not take from the file are listed, and the repair keeps the file\'s other changes', async () => {
    await session.browser.load();
    await openInPage(page(), 'player.settings', session.folder.read('full.settings'));
    await openInPage(page(), 'QuillonSetting.txt', Buffer.from(gatewayWithoutValueAndChanges()));
    const gateway = page().locator('#report-rows tr').nth(4);
    assert.match(await gateway.getAttribute('class'), /\bdoubt\b/);
    assert.equal(await gateway.locator('.entry-off').textContent(),
        'Gateway [Gateway] (line 5) has no value, so the player took the next word as its value and ignored the entries after it');
    const missed = await notTaken();
    for (const name of ['Gateway [Gateway]', 'Name server [DNS]', 'Group [Group]', 'Device name [DeviceName]'])
        assert.ok(missed.includes(name), `${name} is not listed among ${missed}`);
    await page().locator('#not-taken-list a', { hasText: 'Device name [DeviceName]' }).click();
    assert.equal(await page().evaluate(() => document.activeElement.name), '[DeviceName]');

    await pressRepair();
    assert.equal(await page().locator('#not-taken').isHidden(), true);
    assert.equal(await value('[DeviceName]'), 'Foyer-Screen');
    assert.equal(await value('[Group]'), 'Group10');
    assert.equal(await value('[Gateway]'), '198.51.100.1');
    const saved = await download(page(), () => page().click('#save'));
    const file = session.folder.write('gateway-repaired.txt', saved.bytes);
    const checked = runPlayerSettings(['check', file, '--record', session.folder.file('full.settings')]);
    assert.equal(checked.status, 0, checked.out.toString());
    assert.match(checked.out.toString(), /\[DeviceName\]\s+applied\s+"Lobby-West" -> "Foyer-Screen"/);
    assert.match(checked.out.toString(), /\[Group\]\s+applied\s+Group07 -> Group10/);
});

test('where no repair is sure, the page lists the settings the form shows from the record instead of the file', async () => {
    await openBroken('extra_entry');
    const missed = await notTaken();
    assert.ok(missed.includes('Time zone, minutes [TimeZone_Min]'), missed.join(', '));
    assert.ok(!missed.includes('Time zone, hours [TimeZone_Hr]'), missed.join(', '));
    // The save says what of the opened file it leaves out.
    await download(page(), () => page().click('#save'));
    assert.match(await page().locator('#save-status').textContent(),
        new RegExp(`It does not carry the values QuillonSetting\\.txt gives ${missed.length} settings that the player would not take from it \\(listed under the report\\): it holds the record's values there\\.$`));
});

// A password that moved onto another key's line is shown nowhere: not in
// the report, not in the form, whose misplaced fields keep the record's
// (the password fields, hidden, hold the record's own).
test('a shifted file shows no password, and its misplaced rows are not taken', async (t) => {
    for (const name of ['values_shifted_up_from_gateway', 'values_shifted_down_from_gateway'])
        await t.test(name, async () => {
            await openBroken(name);
            const shown = await page().evaluate(() => document.body.innerText + '\n' +
                [...document.querySelectorAll('input, textarea, select')].filter((field) => field.type !== 'password')
                    .map((field) => field.value).join('\n'));
            for (const secret of ['wifi-secret-1', 'ftp-secret-2', 'http-secret-3', 'download-secret-4', 'lock-secret-5'])
                assert.ok(!shown.includes(secret), `${secret} is shown`);
            const report = await pageReport(page());
            const misplaced = report.positions.filter((position) => position.label === 'misplaced');
            assert.ok(misplaced.length > 20, JSON.stringify(report.positions.map((position) => position.label)));
            const notTaken = await page().locator('#not-taken-list [role=listitem]').allTextContents();
            for (const position of misplaced)
                assert.ok(notTaken.some((item) => item.endsWith(position.key)), `${position.key} is taken by the form`);
        });
});
