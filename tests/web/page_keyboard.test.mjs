// SPDX-License-Identifier: Apache-2.0
// The page works from the keyboard alone, and every control is labelled,
// every group a fieldset, every focus visible.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { brokenFiles, fullText } from './fixtures.mjs';
import { chromiumSession, openInPage, runPlayerSettings } from './harness.mjs';

const session = chromiumSession();

const page = () => session.browser.page;
const focused = () => page().evaluate(() => {
    const element = document.activeElement;
    return { id: element.id, name: element.getAttribute('name'), tag: element.tagName };
});

// Presses Tab until the control is focused; every stop on the way must show
// its focus. Returns how many presses it took.
async function tabTo(id, limit = 250) {
    for (let presses = 1; presses <= limit; ++presses) {
        await page().keyboard.press('Tab');
        const outline = await page().evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
        const here = await focused();
        assert.notEqual(outline, 'none', `no visible focus on ${JSON.stringify(here)}`);
        if (here.id === id)
            return presses;
    }
    assert.fail(`Tab never reached #${id}`);
}

test('opening a file, fixing its error and saving take the keyboard alone', async () => {
    await session.browser.load();
    const text = brokenFiles.find(([name]) => name === 'word_in_the_wrong_case')[1]();
    // Playwright catches file choosers once a listener is set; it is set
    // before the key is pressed, so that no native dialog opens instead.
    page().on('filechooser', () => {});
    await page().evaluate(() => true);
    await tabTo('open-button');
    const [chooser] = await Promise.all([page().waitForEvent('filechooser'), page().keyboard.press('Enter')]);
    await chooser.setFiles({ name: 'QuillonSetting.txt', mimeType: 'text/plain', buffer: Buffer.from(text) });
    await page().waitForSelector('#report-section:not([hidden])');

    await tabTo('save');
    await page().keyboard.press('Enter');
    assert.equal((await focused()).id, 'error-summary');
    await page().keyboard.press('Tab');
    assert.equal(await page().evaluate(() => document.activeElement.textContent), 'Choose one of the words for Address from DHCP [DHCP]');
    await page().keyboard.press('Enter');
    assert.equal((await focused()).name, '[DHCP]');
    await page().keyboard.press('ArrowDown');
    assert.equal(await page().locator('[name="[DHCP]"]').inputValue(), 'On');
    assert.equal(await page().locator('#error-summary').isHidden(), true);

    await tabTo('save');
    const [saved] = await Promise.all([page().waitForEvent('download'), page().keyboard.press('Enter')]);
    const file = session.folder.write('saved.txt', Buffer.from(await (await saved.createReadStream()).toArray().then(Buffer.concat)));
    const checked = runPlayerSettings(['check', file]);
    assert.equal(checked.status, 0, checked.out.toString());
    assert.match(checked.out.toString(), / 2 \[DHCP\]\s+applied\s+On\n/);
});

test('every control has a name, and the settings are grouped in fieldsets with legends', async () => {
    await session.browser.load();
    await page().click('#empty-record');
    const unnamed = await page().evaluate(() => [...document.querySelectorAll('input, select, button')]
        .filter((control) => !(control.labels && control.labels.length) && !control.getAttribute('aria-label') && !control.textContent.trim())
        .map((control) => control.id || control.outerHTML));
    assert.deepEqual(unnamed, []);
    const groups = await page().locator('fieldset > legend').allTextContents();
    assert.deepEqual(groups, ['Network', 'Wireless', 'Servers', 'Downloads', 'Display and output', 'Playback',
        'Scrolling text', 'Power and schedule', 'Synchronisation and group', 'Feeds', 'Other']);
    assert.equal(await page().locator('fieldset [name^="["]').count(), 57);
});

test('Enter in a field neither saves nor downloads', async () => {
    await session.browser.load();
    await openInPage(page(), 'QuillonSetting.txt', Buffer.from(fullText()));
    let downloads = 0;
    page().on('download', () => ++downloads);
    await page().locator('[name="[DeviceName]"]').click();
    await page().keyboard.press('End');
    await page().keyboard.type('2');
    await page().keyboard.press('Enter');
    await page().waitForTimeout(300);
    assert.equal(downloads, 0);
    assert.equal(await page().locator('#save-status').textContent(), '');
});

test('after a settings file is opened the focus is on the report\'s heading; after a record, on what was opened', async () => {
    await session.browser.load();
    await openInPage(page(), 'player.settings', Buffer.alloc(3192));
    assert.equal((await focused()).id, 'opened');
    await openInPage(page(), 'QuillonSetting.txt', Buffer.from(fullText()));
    assert.equal((await focused()).id, 'report-heading');
});

test('the password button says Show, then Hide once the password is shown', async () => {
    await session.browser.load();
    await page().click('#empty-record');
    const key = page().locator('[name="[WiFi_Encryption]"]');
    await page().getByRole('button', { name: 'Show WiFi key' }).click();
    assert.equal(await key.getAttribute('type'), 'text');
    const hide = page().getByRole('button', { name: 'Hide WiFi key' });
    assert.equal(await hide.textContent(), 'Hide');
    await hide.click();
    assert.equal(await key.getAttribute('type'), 'password');
    assert.equal(await page().getByRole('button', { name: 'Show WiFi key' }).textContent(), 'Show');
});

test('addresses, names and keys get no capitals, corrections or spelling, and a keyboard that suits them', async () => {
    await session.browser.load();
    await page().click('#empty-record');
    const attributes = (key) => page().locator(`[name="${key}"]`).evaluate((input) => [input.inputMode,
        input.getAttribute('autocapitalize'), input.getAttribute('spellcheck')]);
    assert.deepEqual(await attributes('[IPAddress]'), ['decimal', 'none', 'false']);
    assert.deepEqual(await attributes('[FTP_Server_Port]'), ['numeric', 'none', 'false']);
    assert.deepEqual(await attributes('[RssAddress]'), ['url', 'none', 'false']);
    assert.deepEqual(await attributes('[DeviceName]'), ['text', 'none', 'false']);
    assert.deepEqual(await attributes('[WiFi_Encryption]'), ['text', 'none', 'false']);
});

// From the report, past its 59 rows: a link to the form and one to its
// save, each a Tab or two away.
test('from the report two links lead past its rows, to the form and to the save, in a few Tab presses', async (t) => {
    const targets = [
        ['to-settings', 'settings-heading', '[NETWORK]'],
        ['to-save', 'save', null],
    ];
    for (const [link, target, nextField] of targets)
        await t.test(link, async () => {
            await session.browser.load();
            await openInPage(page(), 'QuillonSetting.txt', Buffer.from(brokenFiles.find(([name]) => name === 'missing_mask_entry')[1]()));
            assert.equal((await focused()).id, 'report-heading');
            const presses = await tabTo(link, 5);
            assert.ok(presses <= 2, `${presses} Tab presses from the report to #${link}`);
            await page().keyboard.press('Enter');
            assert.equal((await focused()).id, target);
            if (nextField) {
                await page().keyboard.press('Tab');
                assert.equal((await focused()).name, nextField);
            } else {
                await page().keyboard.press('Enter');
                assert.equal((await focused()).id, 'error-summary', 'the save ran from the keyboard');
            }
        });
});
