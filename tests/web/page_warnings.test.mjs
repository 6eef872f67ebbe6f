// SPDX-License-Identifier: Apache-2.0
// Network values the player takes but could not bring its network up with:
// the form shows check's own sentences beside each field and in the
// summary, and a save with a warning waits for one explicit confirmation.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { brokenFiles } from './fixtures.mjs';
import { chromiumSession, download, openInPage, runPlayerSettings, screenshots } from './harness.mjs';

const session = chromiumSession();
const page = () => session.browser.page;
const fileNamed = (name) => Buffer.from(brokenFiles.find(([row]) => row === name)[1]());

// check's "warning:" and "note:" lines by the position whose row they follow.
function checkWarnings(name) {
    const file = session.folder.write(`${name}.txt`, fileNamed(name));
    const checked = runPlayerSettings(['check', file]);
    const warnings = {};
    let position = 0;
    for (const line of checked.out.toString('utf8').split('\n')) {
        const row = /^([ \d]\d) \[/.exec(line);
        if (row)
            position = Number(row[1]);
        const warning = /^ {3}-> (warning|note): (.*)$/.exec(line);
        if (warning)
            warnings[position] = `${warning[1] === 'note' ? 'Note' : 'Warning'}: ${warning[2]}`;
    }
    return { status: checked.status, warnings };
}

async function pageWarnings() {
    return page().evaluate(() => Object.fromEntries([...document.querySelectorAll('.warning-message:not([hidden])')]
        .map((box) => [Number(box.id.replace('warning-', '')), box.textContent])));
}

async function openFile(name) {
    await session.browser.load();
    await openInPage(page(), 'QuillonSetting.txt', fileNamed(name));
}

test('each field shows the sentence check gives for the same file', async (t) => {
    for (const name of ['address_above_255', 'short_wireless_key', 'key_with_encryption_none',
        'static_addresses_all_wrong', 'wireless_name_and_wep_key'])
        await t.test(name, async () => {
            const expected = checkWarnings(name);
            assert.ok(Object.keys(expected.warnings).length > 0, 'check warns of something');
            await openFile(name);
            assert.deepEqual(await pageWarnings(), expected.warnings);
            for (const position of Object.keys(expected.warnings)) {
                const describedBy = await page().locator(`#field-${position}`).getAttribute('aria-describedby');
                assert.ok(describedBy.split(' ').includes(`warning-${position}`), describedBy);
            }
        });
});

async function countDownloads(action) {
    let downloads = 0;
    const count = () => { downloads += 1; };
    page().on('download', count);
    await action();
    await page().waitForTimeout(300);
    page().off('download', count);
    return downloads;
}

test('a save with a warning waits for one confirmation, then saves what the player would take', async () => {
    await openFile('static_addresses_all_wrong');
    const expected = checkWarnings('static_addresses_all_wrong');
    assert.equal(await countDownloads(() => page().click('#save')), 0, 'saved without a confirmation');
    const summary = page().locator('#error-summary');
    assert.ok(await summary.isVisible());
    const links = await page().locator('#error-list li.warning-item a').allTextContents();
    assert.deepEqual(links, Object.values(expected.warnings).filter((text) => text.startsWith('Warning: ')));
    assert.equal(links.length, 4);
    assert.equal(await page().locator('#save-with-warnings').textContent(), 'Save with these 4 warnings');
    assert.match(await page().locator('#save-status').textContent(), /^Not saved yet/);
    assert.doesNotMatch(await page().title(), /^Error: /, 'warnings alone are no error');

    await page().locator('#error-list li.warning-item a').first().click();
    assert.equal(await page().evaluate(() => document.activeElement.id), 'field-3');

    const saved = await download(page(), () => page().click('#save-with-warnings'));
    assert.equal(saved.name, 'QuillonSetting.txt');
    assert.match(saved.bytes.toString(), /^\[IPAddress\] +198\.51\.100\.010 /m);
    assert.equal(await page().locator('#save-with-warnings').count(), 0);
    assert.match(await page().locator('#save-status').textContent(),
        /^Saved QuillonSetting\.txt, .* Its network could not work with 4 values \(the warnings under their fields\)\.$/);
});

test('an edit withdraws the confirmation, and a file with notes only saves at once', async () => {
    await openFile('address_above_255');
    await page().click('#save');
    await download(page(), () => page().click('#save-with-warnings'));
    await page().locator('[name="[DeviceName]"]').fill('Foyer-Screen');
    assert.equal(await countDownloads(() => page().click('#save')), 0, 'the confirmation outlived an edit');
    await page().locator('[name="[IPAddress]"]').fill('198.51.100.30');
    assert.deepEqual(Object.values(await pageWarnings()).filter((text) => !text.startsWith('Note: ')), []);
    assert.equal((await download(page(), () => page().click('#save'))).name, 'QuillonSetting.txt');

    await openFile('key_with_encryption_none');
    assert.match((await pageWarnings())[9], /^Note: \[WiFi_Encryption\] \(position 9\) = \(hidden\): /);
    assert.equal((await download(page(), () => page().click('#save'))).name, 'QuillonSetting.txt');
});

// Each hint says, before anything is typed, what the field takes: its
// length and, for the network's fields, what the player's network takes,
// in the words its warnings use.
const hints = [
    ['[WiFi_Encryption]', 'At most 63 characters, no blanks; a WPA or WPA2 key is a passphrase of 8 to 63 characters; a WEP key has 5 or 13 characters, or 10 or 26 hex digits'],
    ['[WiFi_SSID]', /^At most \d+ characters, no blanks; a wireless network's name has 1 to 32 bytes$/],
    ['[IPAddress]', /; four numbers from 0 to 255 with dots between them and no leading zeros, such as 198\.51\.100\.20$/],
    ['[Gateway]', /, such as 198\.51\.100\.1$/],
    ['[FTP_Server_Port]', /; a port is a number from 1 to 65535, in digits$/],
    ['[AutoDownload_FTP_Port]', /; a port is a number from 1 to 65535, in digits$/],
    ['[DeviceName]', /^At most \d+ characters, no blanks$/],
    ['[Log_Del]', 'A whole number from 0 to 255'],
    ['[DHCP]', 'One of: On, Off'],
];

test('each field\'s hint states its limits before anything is typed', async (t) => {
    await session.browser.load();
    await page().click('#empty-record');
    for (const [key, expected] of hints)
        await t.test(key, async () => {
            const hint = await page().locator(`[name="${key}"]`).evaluate((field) => document.getElementById(field.getAttribute('aria-describedby').split(' ')[0]).textContent);
            if (typeof expected === 'string')
                assert.equal(hint, expected);
            else
                assert.match(hint, expected);
        });
    await screenshots(page(), page().locator('#group-9').locator('..'), 'hints-wireless');
    // The warning for a wrong key gives the same limit as the hint did.
    await openFile('short_wireless_key');
    const warning = (await pageWarnings())[9];
    assert.ok(warning.includes('a WPA or WPA2 key is a passphrase of 8 to 63 characters'), warning);
});

// A key too long is refused and never reaches the settings: no warning
// may then speak of the old key as if it were the one typed.
test('after a refused key, the warnings say they are about the key kept, not the one typed', async () => {
    await openFile('short_wireless_key');
    const start = () => page().evaluate(() => [...document.querySelectorAll('#next-start-section .next-start-warnings li')]
        .map((item) => item.textContent).filter((text) => text.includes('[WiFi_Encryption]')));
    const before = await start();
    assert.ok(before.some((text) => /the key has 5 characters/.test(text)), before.join('\n'));
    const key = page().locator('[name="[WiFi_Encryption]"]');
    // Pasted whole, as a key copied from the access point's page is.
    await key.click();
    await key.press('ControlOrMeta+a');
    await page().keyboard.insertText('f'.repeat(64));
    await key.press('Tab');
    assert.match(await page().locator('#error-9').textContent(), /has 64 characters; this field holds at most 63/);
    assert.equal(await page().locator('#warning-9').isHidden(), true);
    assert.match(await page().locator('#next-start-refused').textContent(),
        /^The value typed for WiFi key \[WiFi_Encryption\] was refused \(see the error under its field\): the settings keep the last value that field took, and this start, its warnings included, is about that value, not what was typed\.$/);
    const after = await start();
    assert.ok(after.length > 0);
    for (const text of after)
        assert.match(text, /^About the value the settings keep, not the one typed, which was refused: warning: \[WiFi_Encryption\] .*the key has 5 characters/);
    await screenshots(page(), page().locator('#group-9'), 'refused-key-field');
    await screenshots(page(), page().locator('#next-start-section'), 'refused-key-next-start', 1400);

    await key.fill('a-passphrase-of-the-right-length');
    assert.equal(await page().locator('#next-start-refused').isHidden(), true);
    assert.deepEqual((await start()).filter((text) => text.startsWith('About the value')), []);
});

test('no page error is logged and no password is shown', async () => {
    assert.deepEqual(session.browser.errors, []);
    await openFile('short_wireless_key');
    assert.ok(!(await page().evaluate(() => document.body.innerText)).includes('abcde'));
});
