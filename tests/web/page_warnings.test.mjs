// SPDX-License-Identifier: Apache-2.0
// Network values the player takes but could not bring its network up with:
// the form shows check's own sentences beside each field and in the
// summary, and a save with a warning waits for one explicit confirmation.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { brokenFiles } from './fixtures.mjs';
import { chromiumSession, download, openInPage, runPlayerSettings } from './harness.mjs';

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

test('no page error is logged and no password is shown', async () => {
    assert.deepEqual(session.browser.errors, []);
    await openFile('short_wireless_key');
    assert.ok(!(await page().evaluate(() => document.body.innerText)).includes('abcde'));
});
