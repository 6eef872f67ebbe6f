// SPDX-License-Identifier: Apache-2.0
// An opened settings file gets the verdicts player_settings check gives the
// same file on the same record, position by position, in the same words.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { brokenFiles, fullText } from './fixtures.mjs';
import { chromiumSession, openInPage, pageReport, pageUrl, parseCheckReport, recordWithText, runPlayerSettings } from './harness.mjs';

const session = chromiumSession();

function expectedVerdictLine(summary) {
    const verdict = summary.find((line) => line.startsWith('verdict: ')).slice('verdict: '.length);
    return verdict.charAt(0).toUpperCase() + verdict.slice(1) + '.';
}

const withoutNotes = (positions) => positions.map(({ notes, ...rest }) => rest);

async function assertPageMatchesCheck(name, text, recordName) {
    const textFile = session.folder.write(`${name}.txt`, Buffer.from(text, 'utf8'));
    const checkArgs = ['check', textFile];
    await session.browser.load();
    if (recordName) {
        checkArgs.push('--record', session.folder.file(recordName));
        await openInPage(session.browser.page, 'player.settings', session.folder.read(recordName));
    }
    const checked = runPlayerSettings(checkArgs);
    assert.ok(checked.status === 0 || checked.status === 1, checked.err);
    const expected = parseCheckReport(checked.out);
    await openInPage(session.browser.page, 'QuillonSetting.txt', session.folder.read(`${name}.txt`));
    const shown = await pageReport(session.browser.page);
    // The verdicts and what happens at each position are check's; the
    // explanations and the summary are in the page's own words.
    assert.deepEqual(withoutNotes(shown.positions), withoutNotes(expected.positions));
    assert.equal(shown.verdict, expectedVerdictLine(expected.summary));
    for (const line of shown.summary)
        assert.doesNotMatch(line, /^(summary|off at position \d+|note|verdict):/);
    assert.match(shown.summary[0] ?? '', /^Of the 57 settings, the player would change \d+, find \d+ already as the file has them, ignore \d+ and refuse \d+/);
}

test('every file of the table gets check\'s verdicts on the record it was made from', async (t) => {
    recordWithText(session.folder, 'full.settings', fullText());
    for (const [name, make] of brokenFiles)
        await t.test(name, () => assertPageMatchesCheck(name, make(), 'full.settings'));
});

test('a file opened without a record gets check\'s verdicts on a blank record', async (t) => {
    for (const [name, make] of brokenFiles.filter(([name]) => ['clean_file', 'missing_mask_entry', 'word_in_the_wrong_case'].includes(name)))
        await t.test(name, () => assertPageMatchesCheck(name, make(), null));
});

test('no page error is logged while files are checked', () => {
    assert.deepEqual(session.browser.errors, []);
});

test('a file dropped on the page is checked like one opened with the button', async () => {
    const text = brokenFiles.find(([name]) => name === 'word_in_the_wrong_case')[1]();
    await session.browser.load();
    await openInPage(session.browser.page, 'QuillonSetting.txt', Buffer.from(text));
    const opened = await pageReport(session.browser.page);
    await session.browser.load();
    await session.browser.page.evaluate((content) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([content], 'QuillonSetting.txt', { type: 'text/plain' }));
        const zone = document.getElementById('drop-zone');
        zone.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
        zone.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, text);
    await session.browser.page.waitForFunction(() => document.body.dataset.opened === '1');
    assert.deepEqual(await pageReport(session.browser.page), opened);
    assert.equal(opened.positions[1].label, 'ignored');
});

test('a file larger than the page opens is refused with its size, before it is read', async () => {
    const page = session.browser.page;
    await session.browser.load();
    const huge = Buffer.alloc(5 * 1024 * 1024, 0x41);
    await page.setInputFiles('#open-file', { name: 'QuillonSetting.txt', mimeType: 'text/plain', buffer: huge });
    await page.waitForFunction(() => document.getElementById('opened').textContent !== '');
    assert.equal(await page.locator('#opened').textContent(),
        'QuillonSetting.txt is 5 MiB; the page opens a settings file or a record of at most 4 MiB. A settings file or a record is a few kilobytes: is this the right file?');
    assert.equal(await page.locator('#report-section').isHidden(), true);
    await page.click('#empty-record');
    await page.setInputFiles('#roster-file', { name: 'roster.csv', mimeType: 'text/csv', buffer: huge });
    await page.waitForFunction(() => document.getElementById('roster-status').textContent !== '');
    assert.match(await page.locator('#roster-status').textContent(), /^roster\.csv is 5 MiB; the page opens a roster of at most 4 MiB\./);
    assert.equal(await page.locator('#fleet-report').isHidden(), true);
});

// What the page says where a file went off, one row per kind of fault: the
// sentence in the summary, and the row its link goes to.
const explanations = [
    ['gateway_value_missing', 5, 'Gateway [Gateway] (line 5) has no value, so the player took the next word as its value and ignored the entries after it'],
    ['missing_mask_entry', 4, 'Network mask [Mask] is missing (before line 4), so the player ignored the entries after it'],
    ['swapped_pair', 4, 'Network mask [Mask] and Gateway [Gateway] are in each other\'s place (lines 4 and 5), so the player ignored both; swap them back'],
    ['misspelt_key', 2, 'Line 2 has "[Dhcp]" where Address from DHCP [DHCP] belongs (a misspelt key?), so the player ignored that entry; the entries after it are in place'],
    ['value_with_a_blank', 57, 'Device name [DeviceName] (line 57) has 4 words instead of 3, and the file does not tell which belong to its value: ' +
        'either its value is "Lobby" and the next word is extra, or its value is "Lobby West", with a blank no settings file can carry; ' +
        'the player took the extra words as the next entry\'s and ignored the entries after it'],
    ['line_written_twice_with_two_values', 5, 'Network mask [Mask] is written twice (lines 4 and 5) with different values, "255.255.255.0" in the first and ' +
        '"255.255.0.0" in the second, and the file does not tell which one was meant; the player took the first and ignored the entries after the second'],
];

test('where a file went off is said with the labels on the screen and linked to its row, whose setting links to its field', async (t) => {
    recordWithText(session.folder, 'full.settings', fullText());
    for (const [name, row, sentence] of explanations)
        await t.test(name, async () => {
            const page = session.browser.page;
            await session.browser.load();
            await openInPage(page, 'player.settings', session.folder.read('full.settings'));
            await openInPage(page, 'QuillonSetting.txt', Buffer.from(brokenFiles.find(([file]) => file === name)[1]()));
            const link = page.locator('#report-summary a', { hasText: sentence });
            assert.equal(await link.count(), 1, (await page.locator('#report-summary li').allTextContents()).join('\n'));
            await link.click();
            assert.equal(await page.evaluate(() => document.activeElement.id), `report-row-${row}`);
            await page.locator(`#report-row-${row} td:nth-child(2) a`).click();
            assert.equal(await page.evaluate(() => document.activeElement.dataset.position), String(row));
        });
});

test('a record and a settings file open together, or one after the other in either order, and the file is checked against the record', async (t) => {
    recordWithText(session.folder, 'full.settings', fullText());
    const page = session.browser.page;
    const text = brokenFiles.find(([name]) => name === 'word_in_the_wrong_case')[1]();
    const checked = runPlayerSettings(['check', session.folder.write('case.txt', Buffer.from(text)), '--record', session.folder.file('full.settings')]);
    const expected = withoutNotes(parseCheckReport(checked.out).positions);
    const files = [
        { name: 'QuillonSetting.txt', mimeType: 'text/plain', buffer: Buffer.from(text) },
        { name: 'player.settings', mimeType: 'application/octet-stream', buffer: session.folder.read('full.settings') },
    ];
    const orders = [
        ['together', async () => {
            await page.setInputFiles('#open-file', files);
            await page.waitForFunction(() => Number(document.body.dataset.opened || 0) === 2);
        }],
        ['the settings file first', async () => {
            await openInPage(page, files[0].name, files[0].buffer);
            await openInPage(page, files[1].name, files[1].buffer);
        }],
        ['the record first', async () => {
            await openInPage(page, files[1].name, files[1].buffer);
            await openInPage(page, files[0].name, files[0].buffer);
        }],
    ];
    for (const [name, open] of orders)
        await t.test(name, async () => {
            await session.browser.load();
            await open();
            assert.deepEqual(withoutNotes((await pageReport(page)).positions), expected);
            assert.equal(await page.evaluate(() => document.activeElement.id), 'report-heading');
            assert.equal(await page.locator('[name="[DeviceName]"]').inputValue(), 'Lobby-West');
        });
});

test('the start screen says to open the player\'s record first to see its old values', async () => {
    await session.browser.load();
    assert.match(await session.browser.page.locator('#drop-zone').textContent(), /Open the copy of the player's record first, or together with the settings file: the report\s+then shows each setting's old value/);
});

// The settings code's allocator made to fail above 64 KiB, as a browser out
// of memory does: the page says so instead of writing the file at address 0.
test('a browser that cannot give the settings code memory for a file gets a clear message, and the page goes on', async () => {
    const page = await session.browser.page.context().newPage();
    try {
        await page.addInitScript(() => {
            let create;
            Object.defineProperty(window, 'createSettingsCore', {
                configurable: true,
                get: () => create,
                set: (real) => {
                    create = (options) => real(options).then((core) => {
                        // The module binds an export at its first call, putting
                        // the real one in its place: put back after each call.
                        const malloc = core._malloc;
                        const limited = (size) => {
                            const pointer = size > 65536 ? 0 : malloc(size);
                            core._malloc = limited;
                            return pointer;
                        };
                        core._malloc = limited;
                        return core;
                    });
                },
            });
        });
        await page.goto(pageUrl());
        await page.waitForSelector('body[data-ready=true]');
        const large = Buffer.from(fullText() + '#'.repeat(100000));
        await page.setInputFiles('#open-file', { name: 'QuillonSetting.txt', mimeType: 'text/plain', buffer: large });
        await page.waitForFunction(() => document.getElementById('opened').textContent !== '');
        assert.equal(await page.locator('#opened').textContent(),
            'The page could not do that: the browser has no memory left for this file. Close other tabs, or open a smaller file');
        await page.setInputFiles('#open-file', { name: 'QuillonSetting.txt', mimeType: 'text/plain', buffer: Buffer.from(fullText()) });
        await page.waitForSelector('#report-section:not([hidden])');
    } finally {
        await page.close();
    }
});
