// SPDX-License-Identifier: Apache-2.0
// Files as a technician opens them, with the page's own buttons: a settings
// file named as the record, a record named as the settings file, a picture,
// a record given as the roster are refused with player_settings' own
// sentence and nothing is opened; a roster saved by a spreadsheet with ';'
// and a byte-order mark is read as fleet reads it, and says so; a value the
// mode ignores gets fleet's note under its row.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { fullEntries, fullText, settingsText } from './fixtures.mjs';
import { chromiumSession, recordWithText, runPlayerSettings, screenshots as screenshotsOf } from './harness.mjs';

const dhcpText = () => settingsText(fullEntries().map(([key, value, remark]) => [key, key === '[DHCP]' ? 'On' : value, remark]));

const session = chromiumSession((folder) => {
    recordWithText(folder, 'full.settings', fullText());
    recordWithText(folder, 'dhcp.settings', dhcpText());
});
const page = () => session.browser.page;

// A file chosen in the file dialog that a button opens.
async function choose(button, name, bytes) {
    const [chooser] = await Promise.all([page().waitForEvent('filechooser'), page().click(button)]);
    await chooser.setFiles({ name, mimeType: 'application/octet-stream', buffer: Buffer.from(bytes) });
}

async function openRecord(name) {
    const opened = await page().evaluate(() => Number(document.body.dataset.opened || 0));
    await choose('#open-button', 'player.settings', session.folder.read(name));
    await page().waitForFunction((before) => Number(document.body.dataset.opened || 0) > before, opened);
}

// player_settings' sentence for the same bytes in the same place, with the
// file's path as the page names it: by its name.
function refusal(name, bytes, args) {
    const path = session.folder.write(name, bytes);
    const run = runPlayerSettings(args(path));
    assert.equal(run.status, 2, run.err);
    assert.match(run.err, /^player_settings: /);
    return run.err.replace(/^player_settings: /, '').replace(/\n$/, '').replaceAll(path, name);
}

const screenshots = (locator, name, height) => screenshotsOf(page(), locator, name, height);

const record = () => session.folder.read('full.settings');
const wrongFiles = [
    ['a settings file named as the record', 'player.settings', () => Buffer.from(fullText()), (path) => ['show', path]],
    ['a record named as the settings file', 'QuillonSetting.txt', record, (path) => ['check', path]],
    ['a picture far longer than a record', 'holiday.jpg', () => Buffer.concat([record(), Buffer.alloc(3000000, 0xD8)]),
        (path) => ['show', path]],
    ['a settings file saved as UTF-16', 'Quillon.txt', () => Buffer.from(`\uFEFF${fullText()}`, 'utf16le'),
        (path) => ['check', path]],
];

test('a file that is not what its place takes is named with player_settings\' sentence, and nothing is opened', async (t) => {
    for (const [what, name, bytes, args] of wrongFiles)
        await t.test(what, async () => {
            const sentence = refusal(name, bytes(), args);
            await session.browser.load();
            await choose('#open-button', name, bytes());
            await page().waitForFunction(() => document.getElementById('opened').textContent !== '');
            assert.equal(await page().locator('#opened').textContent(), `${sentence}. Nothing was opened.`);
            assert.equal(await page().evaluate(() => document.activeElement.id), 'opened');
            assert.equal(await page().locator('#settings').isHidden(), true, 'the form was shown');
            assert.equal(await page().locator('#report-section').isHidden(), true, 'a report was shown');
            assert.equal(await page().evaluate(() => document.body.dataset.opened), undefined);
            if (name === 'player.settings')
                await screenshots(page().locator('#open-heading').locator('..'), 'wrong-file');
        });
});

test('a record under a name that says nothing is opened as the record it is', async () => {
    await session.browser.load();
    await choose('#open-button', 'lobby-backup.bin', record());
    await page().waitForFunction(() => document.body.dataset.opened === '1');
    assert.match(await page().locator('#opened').textContent(), /^Opened the record lobby-backup\.bin\. /);
});

// fleet's report as the page shows it: per row, its status, then each
// problem and note sentence.
function fleetLines(out) {
    const rows = [];
    for (const line of out.toString('utf8').split('\n').slice(1)) {
        const row = /^line (\d+) +(.*?) +(ok|\d+ problems?)$/.exec(line);
        if (row)
            rows.push({ line: row[1], name: row[2], status: row[3], sentences: [] });
        else if (line.startsWith('    '))
            rows.at(-1).sentences.push(line.slice(4));
    }
    return rows;
}

async function pageFleetRows() {
    return page().evaluate(() => [...document.querySelectorAll('#fleet-rows tr')].map((row) => {
        const cells = row.querySelectorAll('td');
        return {
            line: cells[0].textContent, name: cells[1].textContent,
            status: cells[2].querySelector('.status').textContent,
            sentences: [...cells[2].querySelectorAll('li')].map((item) => item.textContent),
        };
    }));
}

async function openRoster(name, roster) {
    const opened = await page().evaluate(() => Number(document.body.dataset.rosters || 0));
    await choose('#roster-button', name, roster);
    await page().waitForFunction((before) => Number(document.body.dataset.rosters || 0) > before, opened);
}

// As a spreadsheet saves "CSV" where the decimal mark is a comma.
const semicolonRoster = '\uFEFFDeviceName;IPAddress;Group;SYNCType\r\n' +
    'Lobby-1;198.51.100.21;Group01;Master\r\n' +
    'Lobby-2;198.51.100.22;Group01;Slave\r\n' +
    ';;;\r\n' +
    'Foyer;198.51.100.30;Group02;Slave\r\n';

test('a roster with \';\' and a byte-order mark is read as fleet reads it, and a value DHCP ignores gets fleet\'s note', async () => {
    const roster = session.folder.write('lobby.csv', semicolonRoster);
    const fleet = runPlayerSettings(['fleet', roster, '--from', session.folder.file('dhcp.settings'), '-o', session.folder.file('lobby')]);
    assert.equal(fleet.status, 0, fleet.out + fleet.err);
    assert.match(fleet.out.toString(), /^fleet \S+ \(read as ';'-separated\) from record /);

    await session.browser.load();
    await openRecord('dhcp.settings');
    await openRoster('lobby.csv', semicolonRoster);
    assert.equal(await page().locator('#fleet-report-heading').textContent(), 'Players of lobby.csv, read as \';\'-separated');
    const expected = fleetLines(fleet.out);
    assert.deepEqual(await pageFleetRows(), expected);
    assert.deepEqual(expected.map((row) => [row.name, row.status]), [['"Lobby-1"', 'ok'], ['"Lobby-2"', 'ok'], ['"Foyer"', 'ok']]);
    assert.match(expected[0].sentences[0], /^note: \[IPAddress\] \(position 3\) = "198\.51\.100\.21": IPAddress is ignored while DHCP is On /);
    assert.equal(await page().locator('#fleet-rows button.player-file').count(), 3, 'a note stopped a row');
    await screenshots(page().locator('#fleet-section'), 'roster-semicolons');
});

test('a header that names no key leaves every row unchecked, and says how it was read', async () => {
    const roster = 'DeviceName|IPAddress\nLobby-1|198.51.100.21\nLobby-2|198.51.100.22\n';
    const fleet = runPlayerSettings(['fleet', session.folder.write('pipes.csv', roster), '--from', session.folder.file('full.settings'),
        '-o', session.folder.file('pipes')]);
    assert.equal(fleet.status, 1);
    await session.browser.load();
    await openRecord('full.settings');
    await openRoster('pipes.csv', roster);
    assert.equal(await page().locator('#fleet-verdict').textContent(),
        '2 players. Nothing to save: the roster\'s header has problems; its rows are checked once it is right.');
    const problems = await page().locator('#fleet-roster-problems li').allTextContents();
    assert.deepEqual(problems, fleet.out.toString().split('\n').filter((line) => line.startsWith('roster line ')));
    assert.match(problems[0], /the header was read as ','-separated/);
    assert.equal(await page().locator('#fleet-rows tr').count(), 0, 'a row was shown as checked');
});

test('a record or a settings file opened as the roster is named, and the report of the roster before goes', async () => {
    const sentence = refusal('player.settings', record(), (path) =>
        ['fleet', path, '--from', session.folder.file('full.settings'), '-o', session.folder.file('none')]);
    await session.browser.load();
    await openRecord('full.settings');
    await openRoster('lobby.csv', semicolonRoster);
    await choose('#roster-button', 'player.settings', record());
    await page().waitForFunction(() => document.getElementById('roster-status').textContent !== '');
    assert.equal(await page().locator('#roster-status').textContent(), `${sentence}. Nothing was checked.`);
    assert.equal(await page().locator('#fleet-report').isHidden(), true);
    await screenshots(page().locator('#roster-drop').locator('..'), 'wrong-roster');
    assert.deepEqual(session.browser.errors, []);
});

// A settings file opened beside the record is closed with one button: the
// page is then as it was with the record alone, and a record opened again
// checks no file left from before.
test('"Close this settings file" takes the page back to the record alone', async () => {
    const renamed = settingsText(fullEntries().map(([key, value, remark]) => [key, key === '[DeviceName]' ? 'Foyer-Screen' : value, remark]));
    const shown = () => page().evaluate(() => ({
        name: document.querySelector('[name="[DeviceName]"]').value,
        start: document.getElementById('next-start-section').innerText,
        report: document.getElementById('report-section').hidden,
    }));
    await session.browser.load();
    await openRecord('full.settings');
    const recordAlone = await shown();
    assert.equal(recordAlone.name, 'Lobby-West');

    const opened = await page().evaluate(() => Number(document.body.dataset.opened));
    await choose('#open-button', 'QuillonSetting.txt', renamed);
    await page().waitForFunction((before) => Number(document.body.dataset.opened) > before, opened);
    const withFile = await shown();
    assert.equal(withFile.name, 'Foyer-Screen');
    assert.notEqual(withFile.start, recordAlone.start, 'the next start does not show the file');
    await screenshots(page().locator('#report-section'), 'close-file-before', 700);

    await page().click('#close-text');
    assert.deepEqual(await shown(), recordAlone);
    assert.equal(await page().evaluate(() => document.activeElement.id), 'opened');
    assert.equal(await page().locator('#opened').textContent(),
        'Closed the settings file QuillonSetting.txt: the page shows the record player.settings alone. A settings file opened next is checked against it.');
    await screenshots(page().locator('#open-heading').locator('..'), 'close-file-after');

    await openRecord('full.settings');
    assert.deepEqual(await shown(), recordAlone);
    assert.doesNotMatch(await page().locator('#opened').textContent(), /QuillonSetting\.txt/);
});

test('a settings file opened without a record closes to the page as it was before any file', async () => {
    await session.browser.load();
    await choose('#open-button', 'QuillonSetting.txt', Buffer.from(fullText()));
    await page().waitForSelector('#report-section:not([hidden])');
    await page().click('#close-text');
    for (const id of ['report-section', 'settings', 'next-start-section', 'fleet-section', 'skip-link'])
        assert.equal(await page().locator(`#${id}`).isHidden(), true, `#${id} is shown`);
    assert.equal(await page().locator('#opened').textContent(),
        'Closed the settings file QuillonSetting.txt. Open a settings file or a record, or start from an empty record.');
});
