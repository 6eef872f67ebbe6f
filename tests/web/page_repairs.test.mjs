// SPDX-License-Identifier: Apache-2.0
// Where the diagnosis leaves no doubt, one button repairs the file: the
// repaired file is checked again, and player_settings check finds every
// entry taken.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { brokenFiles, fullEntries, fullText, settingsText } from './fixtures.mjs';
import { chromiumSession, download, openInPage, pageReport, parseCheckReport, recordWithText, runPlayerSettings } from './harness.mjs';

const session = chromiumSession((folder) => recordWithText(folder, 'full.settings', fullText()));

const page = () => session.browser.page;
const brokenFile = (name) => brokenFiles.find(([row]) => row === name)[1]();

async function openBroken(name) {
    await session.browser.load();
    await openInPage(page(), 'player.settings', session.folder.read('full.settings'));
    await openInPage(page(), 'QuillonSetting.txt', Buffer.from(brokenFile(name)));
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
];

test('a clear repair makes a file the player takes whole, as player_settings check confirms', async (t) => {
    for (const [name, label] of repairs)
        await t.test(name, async () => {
            await openBroken(name);
            const buttons = page().locator('#repairs button');
            assert.deepEqual(await buttons.allTextContents(), [label]);
            const opened = await page().evaluate(() => Number(document.body.dataset.opened));
            await buttons.first().click();
            await page().waitForFunction((before) => Number(document.body.dataset.opened) > before, opened);
            assert.equal(await page().locator('#report-verdict').textContent(), 'The player would take every entry of this file.');
            const saved = await download(page(), () => page().click('#save-repaired'));
            const repaired = session.folder.write(`${name}.txt`, saved.bytes);
            const checked = runPlayerSettings(['check', repaired, '--record', session.folder.file('full.settings')]);
            assert.equal(checked.status, 0, checked.out.toString());
            assert.deepEqual((await pageReport(page())).positions, parseCheckReport(checked.out).positions);
        });
});

test('the repair keeps every other byte of the file', async () => {
    await openBroken('swapped_pair');
    await page().locator('#repairs button').first().click();
    const saved = await download(page(), () => page().click('#save-repaired'));
    assert.equal(saved.bytes.toString('utf8'), fullText());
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

    const opened = await page().evaluate(() => Number(document.body.dataset.opened));
    await page().locator('#repairs button').first().click();
    await page().waitForFunction((before) => Number(document.body.dataset.opened) > before, opened);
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
});
