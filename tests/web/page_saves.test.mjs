// SPDX-License-Identifier: Apache-2.0
// Edits go through the settings code: a saved file is byte for byte what
// player_settings export writes for the same record, and saving is refused,
// with every error listed and linked, while a value cannot be carried.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { fullEntries, fullText, settingsText } from './fixtures.mjs';
import { chromiumSession, download, openInPage, recordWithText, runPlayerSettings } from './harness.mjs';

const session = chromiumSession((folder) => recordWithText(folder, 'full.settings', fullText()));

const page = () => session.browser.page;
const field = (key) => page().locator(`[name="${key}"]`);

async function openFullRecord() {
    await session.browser.load();
    await openInPage(page(), 'player.settings', session.folder.read('full.settings'));
}

async function edit(key, value) {
    const control = field(key);
    if (await control.evaluate((element) => element.tagName === 'SELECT'))
        await control.selectOption(value);
    else
        await control.fill(value);
    await control.blur();
}

function entriesWith(values) {
    return fullEntries().map(([key, value, remark]) => [key, key in values ? values[key] : value, remark]);
}

// The record player_settings makes from the full record and a file with
// the edits, and its export.
function expectedFiles(name, values) {
    const record = recordWithText(session.folder, `${name}.settings`, settingsText(entriesWith(values)), session.folder.read('full.settings'));
    const exported = runPlayerSettings(['export', record]);
    assert.equal(exported.status, 0, exported.err);
    return { text: exported.out, record: session.folder.read(`${name}.settings`) };
}

const edits = [
    ['a renamed player', { '[DeviceName]': 'Foyer-Screen' }],
    ['choices changed', { '[DHCP]': 'On', '[TVStandard]': 'NTSC', '[Group]': 'Group10' }],
    ['the number field', { '[Log_Del]': '7' }],
    ['a new WiFi key and address', { '[WiFi_Encryption]': 'n3w-k3y!', '[IPAddress]': '198.51.100.77' }],
];

test('an edit then a save gives the bytes player_settings export writes for the same record', async (t) => {
    for (const [name, values] of edits)
        await t.test(name, async () => {
            await openFullRecord();
            for (const [key, value] of Object.entries(values))
                await edit(key, value);
            const saved = await download(page(), () => page().click('#save'));
            const expected = expectedFiles(name.replaceAll(' ', '-'), values);
            assert.equal(saved.name, 'QuillonSetting.txt');
            assert.ok(saved.bytes.equals(expected.text), `saved:\n${saved.bytes}\nexport:\n${expected.text}`);
            assert.match(await page().locator('#save-status').textContent(), /^Saved QuillonSetting\.txt, and checked/);
            const record = await download(page(), () => page().click('#save-record'));
            assert.equal(record.name, 'player.settings');
            assert.ok(record.bytes.equals(expected.record), 'the saved record is the record with the file applied');
        });
});

// Corrections as a technician makes them, with the keyboard: each leaves a
// shorter value where a longer one was typed or stored.
const corrections = [
    ['a typo taken back with Backspace', '[DeviceName]', async () => {
        await page().keyboard.type('Foyer-Screenn');
        await page().keyboard.press('Backspace');
    }],
    ['a blank taken out of a network name', '[WiFi_SSID]', async () => {
        await page().keyboard.type('Old Net');
        await page().keyboard.press('Home');
        for (let i = 0; i < 3; ++i)
            await page().keyboard.press('ArrowRight');
        await page().keyboard.press('Delete');
    }],
    ['a long value replaced with a short one', '[RssAddress]', async () => {
        await page().keyboard.type('http://203.0.113.9/a-much-longer-feed-address.xml');
        await page().keyboard.press('ControlOrMeta+a');
        await page().keyboard.type('http://x/f');
    }],
    ['a new WiFi key with its last character taken back', '[WiFi_Encryption]', async () => {
        await page().keyboard.type('n3w-k3y!!');
        await page().keyboard.press('Backspace');
    }],
    ['the old value typed again after a longer one', '[Gateway]', async () => {
        await page().keyboard.type('198.51.100.254');
        await page().keyboard.press('ControlOrMeta+a');
        await page().keyboard.type('198.51.100.1');
    }],
];

const valuesOf = (text) => new Map(text.toString('utf8').trim().split('\n').map((line) => line.split(/\s+/).slice(0, 2)));

test('a value made shorter by an ordinary correction still saves a file the player takes whole with the values the form shows', async (t) => {
    for (const [name, key, correct] of corrections)
        await t.test(name, async () => {
            await openFullRecord();
            await field(key).click();
            await page().keyboard.press('ControlOrMeta+a');
            await correct();
            const shown = await page().locator('#groups [name^="["]').evaluateAll((controls) =>
                controls.map((control) => [control.name, control.value]));
            const saved = await download(page(), () => page().click('#save'));
            assert.match(await page().locator('#save-status').textContent(), /^Saved QuillonSetting\.txt, and checked/);
            const file = session.folder.write('corrected.txt', saved.bytes);
            const checked = runPlayerSettings(['check', file, '--record', session.folder.file('full.settings')]);
            assert.equal(checked.status, 0, checked.out.toString());
            const values = valuesOf(saved.bytes);
            for (const [shownKey, value] of shown)
                assert.equal(values.get(shownKey), value, `${shownKey} in the saved file`);
            const record = await download(page(), () => page().click('#save-record'));
            const expected = recordWithText(session.folder, 'corrected.settings', saved.bytes.toString('utf8'), session.folder.read('full.settings'));
            assert.ok(record.bytes.equals(session.folder.read('corrected.settings')), `the saved record is ${expected} as the player leaves it`);
        });
});

test('a record longer than the settings keeps its tail when saved, as player_settings apply keeps it', async () => {
    const tail = Buffer.from(Array.from({ length: 300 }, (_, i) => (i * 7 + 1) & 0xff));
    const long = Buffer.concat([session.folder.read('full.settings'), tail]);
    await session.browser.load();
    await openInPage(page(), 'player.settings', long);
    assert.match(await page().locator('#opened').textContent(), /It is 3,492 bytes long, longer than the 3,192 bytes of the settings: the 300 bytes after them are kept/);
    await edit('[DeviceName]', 'Foyer-Screen');
    const text = await download(page(), () => page().click('#save'));
    const record = await download(page(), () => page().click('#save-record'));
    const copy = session.folder.write('long.settings', long);
    const applied = runPlayerSettings(['apply', session.folder.write('long.txt', text.bytes), copy]);
    assert.equal(applied.status, 0, applied.err);
    assert.equal(record.bytes.length, 3492);
    assert.ok(record.bytes.equals(session.folder.read('long.settings')), 'the saved record is what player_settings apply leaves');
    assert.match(await page().locator('#save-status').textContent(), /and the 300 bytes that followed the settings/);
});

test('a file saved without passwords leaves the five password entries out and changes nothing else', async () => {
    await openFullRecord();
    const saved = await download(page(), () => page().click('#save-shared'));
    const text = saved.bytes.toString('utf8');
    for (const secret of ['wifi-secret-1', 'ftp-secret-2', 'http-secret-3', 'download-secret-4', 'lock-secret-5'])
        assert.ok(!text.includes(secret), `${secret} is in the shared file`);
    const shared = session.folder.write('shared.txt', saved.bytes);
    const checked = runPlayerSettings(['check', shared, '--record', session.folder.file('full.settings')]);
    assert.match(checked.out.toString(), /summary: 0 applied, 52 unchanged, 5 ignored, 0 refused;/);
    for (const key of ['[WiFi_Encryption]', '[FTP_Server_PW]', '[HTTP_Server_PW]', '[AutoDownload_FTP_PW]', '[LockPassword]'])
        assert.match(checked.out.toString(), new RegExp(`\\d+ \\${key.slice(0, -1)}\\]\\s+left-out `));
    assert.equal(await page().locator('#save-status').textContent(),
        'Saved QuillonSetting.txt without passwords, and checked: 59 entries (the form\'s 57 settings and 2 placeholders), 5 of them left out ' +
        '([WiFi_Encryption], [FTP_Server_PW], [HTTP_Server_PW], [AutoDownload_FTP_PW], [LockPassword]), which the player ignores, ' +
        'keeping the WiFi key and passwords it has; it takes every other entry.');
});

const invalidValues = [
    ['a text with a blank', '[DeviceName]', 'Lobby West', 'Device name [DeviceName] has a blank, tab or line break: a settings file cannot carry one in a value; remove it'],
    ['an empty text', '[IPAddress]', '', 'Enter a value for IP address [IPAddress]: a settings file cannot carry an empty one'],
    ['an empty password', '[LockPassword]', '', 'Enter a value for Remote control password [LockPassword]: a settings file cannot carry an empty one'],
    ['a number above 255', '[Log_Del]', '300', 'Keep logs for (days) [Log_Del] must be a whole number from 0 to 255'],
    ['a number with a sign', '[Log_Del]', '-1', 'Keep logs for (days) [Log_Del] must be a whole number from 0 to 255'],
    ['no word chosen', '[Output]', '', 'Choose one of the words for Video output [Output]'],
    ['a name longer than its field', '[DeviceName]', 'Lobby-West-Screen-2', 'Device name [DeviceName] has 19 characters; this field holds at most 17'],
    ['a network name with a blank', '[WiFi_SSID]', 'Guest Net', 'Network name (SSID) [WiFi_SSID] has a blank: a settings file cannot carry a network name with a blank, so a player set up with this file cannot join that network'],
];

test('a value no settings file can carry gets its message beside the field and in the summary, and no file', async (t) => {
    for (const [name, key, value, message] of invalidValues)
        await t.test(name, async () => {
            await openFullRecord();
            await edit(key, value);
            const position = await field(key).getAttribute('data-position');
            assert.equal(await page().locator(`#error-${position}`).textContent(), `Error: ${message}`);
            let downloads = 0;
            page().on('download', () => ++downloads);
            await page().click('#save');
            const links = page().locator('#error-list a');
            assert.deepEqual(await links.allTextContents(), [message]);
            assert.equal(await page().evaluate(() => document.activeElement.id), 'error-summary');
            assert.match(await page().title(), /^Error: /);
            await links.first().click();
            assert.equal(await page().evaluate(() => document.activeElement.name), key);
            assert.equal(downloads, 0);
        });
});

const hexKey = '0123456789abcdef'.repeat(4);

test('a value too long for its field is kept as typed or pasted, counted and refused, never cut', async (t) => {
    const cases = [
        ['a typed name', '[DeviceName]', 'Lobby-West-Screen-20', (input) => page().keyboard.type(input),
            'You have 3 characters too many', 'Device name [DeviceName] has 20 characters; this field holds at most 17'],
        ['a pasted 64-digit hex key', '[WiFi_Encryption]', hexKey, (input) => page().keyboard.insertText(input),
            'You have 1 character too many', 'WiFi key [WiFi_Encryption] has 64 characters; this field holds at most 63: a 64-digit hex key cannot be stored on this player, use the passphrase instead'],
    ];
    for (const [name, key, input, enter, count, message] of cases)
        await t.test(name, async () => {
            await openFullRecord();
            await field(key).click();
            await page().keyboard.press('ControlOrMeta+a');
            await enter(input);
            assert.equal(await field(key).inputValue(), input);
            const position = await field(key).getAttribute('data-position');
            assert.equal(await page().locator(`#count-${position}`).textContent(), count);
            let downloads = 0;
            page().on('download', () => ++downloads);
            await page().click('#save');
            assert.deepEqual(await page().locator('#error-list a').allTextContents(), [message]);
            assert.equal(await page().locator(`#error-${position}`).textContent(), `Error: ${message}`);
            assert.equal(downloads, 0);
        });
});

test('a text field counts the characters left', async () => {
    await openFullRecord();
    const position = await field('[DeviceName]').getAttribute('data-position');
    assert.equal(await page().locator(`#count-${position}`).textContent(), 'You have 7 characters remaining');
});

test('an empty record shows no error before anything is typed; a field left shows its own, and a save lists every one', async () => {
    await session.browser.load();
    await page().click('#empty-record');
    assert.equal(await page().locator('.error-message:visible').count(), 0);
    assert.equal(await page().locator('#error-summary').isHidden(), true);
    assert.doesNotMatch(await page().title(), /^Error: /);
    await field('[DeviceName]').click();
    await page().keyboard.type('Foyer West');
    assert.equal(await page().locator('.error-message:visible').count(), 0, 'no error while the field is being typed in');
    await page().keyboard.press('Tab');
    assert.deepEqual(await page().locator('.error-message:visible').allTextContents(),
        ['Error: Device name [DeviceName] has a blank, tab or line break: a settings file cannot carry one in a value; remove it']);
    await page().click('#save');
    const before = await page().locator('#error-list a').count();
    assert.equal(before, 56, 'every setting but the number field has no value a file can carry');
    await edit('[DeviceName]', 'Foyer');
    assert.equal(await page().locator('#error-list a').count(), before - 1);
});

test('passwords are masked until shown, and the page says the file carries them in clear', async () => {
    await openFullRecord();
    const key = field('[WiFi_Encryption]');
    assert.equal(await key.getAttribute('type'), 'password');
    await page().getByRole('button', { name: 'Show WiFi key' }).click();
    assert.equal(await key.getAttribute('type'), 'text');
    assert.match(await page().locator('.warning').textContent(), /carries the WiFi key and the passwords in clear text/);
});
