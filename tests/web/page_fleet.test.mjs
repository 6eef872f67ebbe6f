// SPDX-License-Identifier: Apache-2.0
// A roster in the page: checked over the settings the page holds by the
// same fleet code as player_settings fleet, with the same per-row report,
// and each player's file byte for byte what fleet writes; no file at all
// while any row is wrong.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { unzipSync } from 'fflate';

import { fullText } from './fixtures.mjs';
import { chromiumSession, download, openInPage, recordWithText, runPlayerSettings } from './harness.mjs';

const session = chromiumSession((folder) => recordWithText(folder, 'full.settings', fullText()));

const page = () => session.browser.page;

// fleet's report: the roster's own problems, then per row its line, name
// (quoted as check quotes values), "ok" or the number of problems, and each
// problem's sentence.
function parseFleetReport(out) {
    const lines = out.toString('utf8').split('\n').slice(1);
    const report = { rosterProblems: [], rows: [] };
    for (const line of lines) {
        const row = /^line (\d+) +(.*?) +(ok|\d+ problems?)$/.exec(line);
        if (line.startsWith('roster line '))
            report.rosterProblems.push(line);
        else if (row)
            report.rows.push({ line: row[1], name: row[2], status: row[3], problems: [] });
        else if (line.startsWith('    '))
            report.rows.at(-1).problems.push(line.slice(4));
    }
    return report;
}

async function pageFleetReport() {
    return page().evaluate(() => ({
        rosterProblems: [...document.querySelectorAll('#fleet-roster-problems li')].map((item) => item.textContent),
        rows: [...document.querySelectorAll('#fleet-rows tr')].map((row) => {
            const cells = row.querySelectorAll('td');
            return {
                line: cells[0].textContent, name: cells[1].textContent,
                status: cells[2].querySelector('.status').textContent,
                problems: [...cells[2].querySelectorAll('li')].map((item) => item.textContent),
            };
        }),
    }));
}

// A roster opened with the button, or dropped on its zone.
const rosterWays = {
    button: (name, roster) => page().setInputFiles('#roster-file',
        { name: `${name}.csv`, mimeType: 'text/csv', buffer: Buffer.from(roster) }),
    drop: (name, roster) => page().evaluate(([fileName, content]) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([content], fileName, { type: 'text/csv' }));
        const zone = document.getElementById('roster-drop');
        zone.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
        zone.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, [`${name}.csv`, roster]),
};

// The page with the full record open and the roster opened over it, and
// fleet run on the same two files.
async function rosterInBoth(name, roster, way = 'button') {
    await session.browser.load();
    await openInPage(page(), 'player.settings', session.folder.read('full.settings'));
    const opened = await page().evaluate(() => Number(document.body.dataset.rosters || 0));
    await rosterWays[way](name, roster);
    await page().waitForFunction((before) => Number(document.body.dataset.rosters || 0) > before, opened);
    const output = session.folder.file(`${name}-fleet`);
    const fleet = runPlayerSettings(['fleet', session.folder.write(`${name}.csv`, roster), '--from', session.folder.file('full.settings'), '-o', output]);
    return { fleet, output, report: parseFleetReport(fleet.out), shown: await pageFleetReport() };
}

const goodRoster = '\uFEFFDeviceName,IPAddress,[Group],SYNCType,AutoDownload_FTP_Path\r\n' +
    'Lobby-1,198.51.100.21,Group01,Master,"/a,b"\r\n' +
    'Lobby-2,198.51.100.22,Group01,Slave,\r\n' +
    ',,,,\r\n' +
    'Foyer,198.51.100.30,Group02,Slave,/foyer\r\n';

test('a good roster gives fleet\'s report and, for each player, the file fleet writes', async (t) => {
    for (const way of Object.keys(rosterWays))
        await t.test(`opened with the ${way}`, () => goodRosterGivesFleetsFiles(way));
});

async function goodRosterGivesFleetsFiles(way) {
    const { fleet, output, report, shown } = await rosterInBoth(`good-${way}`, goodRoster, way);
    assert.equal(fleet.status, 0, fleet.err);
    assert.deepEqual(shown, report);
    assert.deepEqual(report.rows.map((row) => [row.name, row.status]), [['"Lobby-1"', 'ok'], ['"Lobby-2"', 'ok'], ['"Foyer"', 'ok']]);
    const buttons = page().locator('#fleet-rows button.player-file');
    assert.equal(await buttons.count(), 3);
    for (const [index, row] of report.rows.entries()) {
        const button = buttons.nth(index);
        assert.equal(await button.textContent(), `Save the file for ${row.name}`);
        const saved = await download(page(), () => button.click());
        // A name is shown quoted as check quotes values; the folder is the name.
        const folder = JSON.parse(row.name);
        assert.equal(saved.name, `${folder}-QuillonSetting.txt`);
        assert.match(await page().locator('#fleet-status').textContent(), new RegExp(`rename it QuillonSetting\\.txt on ${folder}'s storage`));
        const written = readFileSync(join(output, folder, 'QuillonSetting.txt'));
        assert.ok(saved.bytes.equals(written), `${row.name}: page:\n${saved.bytes}\nfleet:\n${written}`);
    }
    assert.equal(await page().locator('#fleet-errors').isHidden(), true);
}

test('a good roster gives one archive with each player\'s file in a folder named after it, as fleet writes them', async () => {
    const { output, report } = await rosterInBoth('archive', goodRoster);
    const saved = await download(page(), () => page().click('#fleet-archive'));
    assert.equal(saved.name, 'archive-settings.zip');
    const files = unzipSync(new Uint8Array(saved.bytes));
    assert.deepEqual(Object.keys(files).sort(), report.rows.map((row) => `${JSON.parse(row.name)}/QuillonSetting.txt`).sort());
    for (const row of report.rows)
        assert.ok(Buffer.from(files[`${JSON.parse(row.name)}/QuillonSetting.txt`]).equals(readFileSync(join(output, JSON.parse(row.name), 'QuillonSetting.txt'))), row.name);
});

const header = 'DeviceName,IPAddress,Group,WiFi_Encryption\n';
const badRosters = [
    ['one row with a word in the wrong case', header +
        'Lobby-1,198.51.100.21,Group01,\nLobby-2,198.51.100.22,group01,\nFoyer,198.51.100.30,Group02,\n', 1],
    ['names that collide, as folders that ignore case do', header +
        'Lobby-1,198.51.100.21,Group01,\nlobby-1,198.51.100.22,Group01,\nFoyer,198.51.100.30,Group02,\n', 2],
    ['a password with a blank and a row short of a cell', header +
        'Lobby-1,198.51.100.21,Group01,two words\nLobby-2,198.51.100.22\n', 2],
    ['addresses the network cannot work with', header +
        'Lobby-1,198.51.100.300,Group01,\nLobby-2,198.51.100.22,Group01,\nFoyer,198.51.100.1,Group02,\n', 2],
    ['a column that names no key', 'DeviceName,IPAdress\nLobby-1,198.51.100.21\n', 0],
    ['names a stick cannot hold or tell apart, and one that would reach the terminal as it is', header +
        'caf\u00e9,198.51.100.21,Group01,\nCAF\u00c9,198.51.100.22,Group01,\nLobby,198.51.100.23,Group01,\n' +
        'Lobby.,198.51.100.24,Group01,\nCON,198.51.100.25,Group01,\na:b,198.51.100.26,Group01,\n' +
        'a*b?,198.51.100.27,Group01,\n\u001b[2J,198.51.100.28,Group01,\n', 7],
];

test('a roster with a wrong row gives fleet\'s report and offers no file, as fleet writes none', async (t) => {
    for (const [name, roster, rowsWithProblems] of badRosters)
        await t.test(name, async () => {
            const { fleet, output, report, shown } = await rosterInBoth(name.replaceAll(' ', '-'), roster);
            assert.equal(fleet.status, 1, fleet.out + fleet.err);
            assert.equal(existsSync(output), false, 'fleet wrote nothing');
            assert.deepEqual(shown, report);
            assert.equal(report.rows.filter((row) => row.status !== 'ok').length, rowsWithProblems);
            assert.equal(await page().locator('#fleet-rows button').count(), 0);
            assert.equal(await page().locator('#fleet-archive').isHidden(), true);
            assert.doesNotMatch(JSON.stringify(shown), /two words/, 'a password is never shown');
            const links = page().locator('#fleet-error-list a');
            assert.equal(await links.count(), rowsWithProblems + (report.rosterProblems.length > 0 ? 1 : 0));
            await links.last().click();
            const focused = await page().evaluate(() => document.activeElement.id);
            assert.match(focused, /^fleet-(row-\d+|roster-problems)$/);
        });
});

test('a roster of more players than one page shows 500 rows at a time, and a link shows the page of its row', async () => {
    // Addresses from .2 up: .1 is the starting record's gateway, which no
    // player may have.
    const rows = Array.from({ length: 601 }, (_, i) => `Player-${i + 1},198.51.100.${i % 250 + 2},Group01,`);
    rows[600] = 'Player-601,198.51.100.2,Group11,';
    const { fleet, report } = await rosterInBoth('pages', `${header}${rows.join('\n')}\n`);
    assert.equal(fleet.status, 1, fleet.err);
    const shownLines = () => page().evaluate(() =>
        [...document.querySelectorAll('#fleet-rows tr td:first-child')].map((cell) => Number(cell.textContent)));
    const pages = page().locator('#fleet-pages');
    assert.equal(await pages.textContent(), 'Players 1 to 500 of 601. Show players 501 to 601');
    const first = await shownLines();
    assert.deepEqual([first.length, first[0], first.at(-1)], [500, 2, 501]);

    await page().locator('#fleet-error-list a').click();
    assert.equal(await page().evaluate(() => document.activeElement.id), 'fleet-row-600');
    assert.equal(await pages.textContent(), 'Players 501 to 601 of 601. Show players 1 to 500');
    assert.deepEqual((await pageFleetReport()).rows, report.rows.slice(500));

    await pages.getByRole('button', { name: 'Show players 1 to 500' }).click();
    assert.deepEqual(await shownLines(), first);
});
