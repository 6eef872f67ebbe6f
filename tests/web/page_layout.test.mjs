// SPDX-License-Identifier: Apache-2.0
// The page as a technician meets it on a narrow screen and from the
// keyboard: it never scrolls sideways, the error summary goes down the form,
// and a repair leaves the focus where the next step is.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { brokenFiles, fullText } from './fixtures.mjs';
import { chromiumSession, openInPage, recordWithText, screenshots } from './harness.mjs';

const session = chromiumSession((folder) => recordWithText(folder, 'full.settings', fullText()));

const page = () => session.browser.page;
const brokenFile = (name) => Buffer.from(brokenFiles.find(([row]) => row === name)[1]());

async function openRoster(roster) {
    await openInPage(page(), 'player.settings', session.folder.read('full.settings'));
    await page().setInputFiles('#roster-file', { name: 'roster.csv', mimeType: 'text/csv', buffer: Buffer.from(roster) });
    await page().waitForSelector('#fleet-report:not([hidden])');
}

const roster = 'DeviceName,IPAddress,Group,WiFi_Encryption\n' +
    'Lobby-1,198.51.100.21,Group01,\nLobby-2,198.51.100.22,group01,\nFoyer,198.51.100.30,Group02,two words\n';

// What the page shows, one row each, reached the way a technician does.
const views = [
    ['before any file', async () => {}],
    ['an empty record with every field in error', async () => {
        await page().click('#empty-record');
        await page().click('#save');
    }],
    ['a clean file\'s report', () => openInPage(page(), 'QuillonSetting.txt', Buffer.from(fullText()))],
    ['a file that went off at a missing entry', () => openInPage(page(), 'QuillonSetting.txt', brokenFile('missing_mask_entry'))],
    ['a file whose long value is refused', () => openInPage(page(), 'QuillonSetting.txt', brokenFile('value_longer_than_a_token_slot'))],
    ['a roster with wrong rows', () => openRoster(roster)],
    ['a roster whose every row is right', () => openRoster('DeviceName,IPAddress\nLobby-1,198.51.100.21\nFoyer-Screen-East,198.51.100.22\n')],
];

test('at a phone\'s width the page never scrolls sideways', async (t) => {
    await page().setViewportSize({ width: 375, height: 800 });
    try {
        for (const [name, show] of views)
            await t.test(name, async () => {
                await session.browser.load();
                await show();
                const widths = await page().evaluate(() => ({
                    page: document.documentElement.scrollWidth, window: document.documentElement.clientWidth,
                }));
                assert.ok(widths.page <= widths.window, `the page is ${widths.page} px wide in a window of ${widths.window} px`);
            });
    } finally {
        await page().setViewportSize({ width: 1366, height: 900 });
    }
});

// Every target a finger may press: the controls, and each link of the
// lists (the summary, the settings the form does not take, the errors, the
// links past the report) and of the report's rows.
const targetViews = [
    ['a file that went off at a missing entry', async () => {
        await openInPage(page(), 'player.settings', session.folder.read('full.settings'));
        await openInPage(page(), 'QuillonSetting.txt', brokenFile('missing_mask_entry'));
    }],
    ['a shifted file, with its long list of settings not taken', async () => {
        await openInPage(page(), 'player.settings', session.folder.read('full.settings'));
        await openInPage(page(), 'QuillonSetting.txt', brokenFile('values_shifted_up_from_gateway'));
    }],
    ['an empty record with every field in error', async () => {
        await page().click('#empty-record');
        await page().click('#save');
    }],
    ['a roster with wrong rows', () => openRoster(roster)],
];

test('at a phone\'s width every button, field and link is at least 44 px high and wide', async (t) => {
    await page().setViewportSize({ width: 375, height: 800 });
    try {
        for (const [name, show] of targetViews)
            await t.test(name, async () => {
                await session.browser.load();
                await show();
                const { small, links } = await page().evaluate(() => {
                    const targets = [...document.querySelectorAll('button, input, select, main a')]
                        .filter((control) => control.offsetParent !== null);
                    return {
                        links: targets.filter((target) => target.tagName === 'A').length,
                        small: targets.map((control) => [control.id || control.name || control.textContent, control.getBoundingClientRect()])
                            .filter(([, box]) => box.height < 44 || box.width < 44)
                            .map(([label, box]) => `${label}: ${Math.round(box.width)}x${Math.round(box.height)}`),
                    };
                });
                assert.ok(links > 0, 'no link was measured');
                assert.deepEqual(small, []);
                if (name.startsWith('a shifted file'))
                    await screenshots(page(), page().locator('#report-section'), 'targets-not-taken', 1600);
                await page().setViewportSize({ width: 375, height: 800 });
            });
    } finally {
        await page().setViewportSize({ width: 1366, height: 900 });
    }
});

test('the error summary lists the fields in the order the form shows them', async () => {
    await session.browser.load();
    await page().click('#empty-record');
    await page().click('#save');
    const linked = await page().locator('#error-list a').evaluateAll((links) => links.map((link) => link.getAttribute('href').slice(1)));
    const inForm = await page().locator('#groups [aria-invalid=true]').evaluateAll((controls) => controls.map((control) => control.id));
    assert.ok(linked.length > 1, 'an empty record has more than one error');
    assert.deepEqual(linked, inForm);
});

test('a repair pressed from the keyboard leaves the focus on the new verdict, two Tabs before the link to the one save', async () => {
    await session.browser.load();
    await openInPage(page(), 'player.settings', session.folder.read('full.settings'));
    await openInPage(page(), 'QuillonSetting.txt', brokenFile('swapped_pair'));
    const opened = await page().evaluate(() => Number(document.body.dataset.opened));
    await page().locator('#repairs button').first().focus();
    await page().keyboard.press('Enter');
    await page().waitForFunction((before) => Number(document.body.dataset.opened) > before, opened);
    assert.equal(await page().evaluate(() => document.activeElement.id), 'report-verdict');
    await page().keyboard.press('Tab');
    await page().keyboard.press('Tab');
    assert.equal(await page().evaluate(() => document.activeElement.id), 'to-save');
    await page().keyboard.press('Enter');
    assert.equal(await page().evaluate(() => document.activeElement.id), 'save');
});

test('the skip link appears only once there are settings to skip to', async () => {
    await session.browser.load();
    assert.equal(await page().locator('#skip-link').isHidden(), true);
    await page().keyboard.press('Tab');
    assert.equal(await page().evaluate(() => document.activeElement.id), 'open-button');
    await page().click('#empty-record');
    await page().keyboard.press('Shift+Tab');
    await page().keyboard.press('Shift+Tab');
    assert.equal(await page().evaluate(() => document.activeElement.id), 'skip-link');
    await page().keyboard.press('Enter');
    await page().keyboard.press('Tab');
    assert.equal(await page().evaluate(() => document.activeElement.name), '[NETWORK]');
});
