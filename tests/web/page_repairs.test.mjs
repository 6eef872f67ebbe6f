// Where the diagnosis leaves no doubt, one button repairs the file: the
// repaired file is checked again, and player_settings check finds every
// entry taken.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { brokenFiles, fullText } from './fixtures.mjs';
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
    ['missing_mask_entry', 'Put [Mask] back in its place, with its value from the record'],
    ['two_entries_missing', 'Put [Mask] and [Gateway] back in their places, with their values from the record'],
    ['swapped_pair', 'Swap [Mask] and [Gateway] back into their places'],
    ['byte_order_mark_before_the_first_key', 'Drop the byte-order mark before the first key'],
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
    for (const name of ['clean_file', 'misspelt_key', 'extra_entry', 'value_with_a_blank', 'file_ends_early'])
        await t.test(name, async () => {
            await openBroken(name);
            assert.equal(await page().locator('#repairs button').count(), 0);
        });
});
