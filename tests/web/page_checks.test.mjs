// An opened settings file gets the verdicts player_settings check gives the
// same file on the same record, position by position, in the same words.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { brokenFiles, fullText } from './fixtures.mjs';
import { chromiumSession, openInPage, pageReport, parseCheckReport, recordWithText, runPlayerSettings } from './harness.mjs';

const session = chromiumSession();

function expectedVerdictLine(summary) {
    const verdict = summary.find((line) => line.startsWith('verdict: ')).slice('verdict: '.length);
    return verdict.charAt(0).toUpperCase() + verdict.slice(1) + '.';
}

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
    assert.deepEqual(shown.positions, expected.positions);
    assert.deepEqual(shown.summary, expected.summary.filter((line) => !line.startsWith('verdict: ')));
    assert.equal(shown.verdict, expectedVerdictLine(expected.summary));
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
