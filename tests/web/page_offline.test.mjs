// SPDX-License-Identifier: Apache-2.0
// The page is one file that works from disk: every request it makes is
// recorded through a whole session, and there is only the page itself; its
// policy refuses any connection; nothing stays in the browser's storage.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { brokenFiles, fullText } from './fixtures.mjs';
import { chromiumSession, download, openInPage, pageUrl, recordWithText } from './harness.mjs';

const session = chromiumSession((folder) => recordWithText(folder, 'full.settings', fullText()));

const page = () => session.browser.page;

async function wholeSession() {
    await session.browser.load();
    await openInPage(page(), 'player.settings', session.folder.read('full.settings'));
    const broken = brokenFiles.find(([name]) => name === 'missing_mask_entry')[1]();
    await openInPage(page(), 'QuillonSetting.txt', Buffer.from(broken));
    await openInPage(page(), 'QuillonSetting.txt', Buffer.from(fullText()));
    await page().fill('[name="[DeviceName]"]', 'Foyer-Screen');
    await download(page(), () => page().click('#save'));
    await download(page(), () => page().click('#save-shared'));
    await download(page(), () => page().click('#save-record'));
}

test('a whole session requests nothing but the page itself', async () => {
    session.browser.requests.length = 0;
    await wholeSession();
    const elsewhere = session.browser.requests.filter((url) => url !== pageUrl() && !url.startsWith('blob:file://'));
    assert.deepEqual(elsewhere, []);
    assert.ok(session.browser.requests.includes(pageUrl()), 'the recording saw the page load');
    assert.deepEqual(session.browser.errors, []);
});

test('the page\'s policy refuses every kind of connection', async () => {
    await session.browser.load();
    const outcomes = await page().evaluate(async () => {
        const refused = [];
        document.addEventListener('securitypolicyviolation', (event) => refused.push(event.effectiveDirective));
        const attempts = {
            fetch: await fetch('http://203.0.113.1/').then(() => 'done', () => 'refused'),
            fileFetch: await fetch(document.location.href).then(() => 'done', () => 'refused'),
        };
        const image = document.createElement('img');
        image.src = 'http://203.0.113.1/pixel.png';
        document.body.append(image);
        const script = document.createElement('script');
        script.src = 'http://203.0.113.1/script.js';
        document.body.append(script);
        await new Promise((resolve) => setTimeout(resolve, 200));
        return { attempts, refused: [...new Set(refused)].sort() };
    });
    assert.deepEqual(outcomes.attempts, { fetch: 'refused', fileFetch: 'refused' });
    assert.deepEqual(outcomes.refused, ['connect-src', 'img-src', 'script-src-elem']);
    const policy = await page().locator('meta[http-equiv="Content-Security-Policy"]').getAttribute('content');
    for (const directive of ["default-src 'none'", "connect-src 'none'", "form-action 'none'", "base-uri 'none'"])
        assert.ok(policy.includes(directive), `${directive} is missing from ${policy}`);
});

test('nothing is kept in the browser\'s storage after a session', async () => {
    await wholeSession();
    const kept = await page().evaluate(async () => ({
        local: localStorage.length,
        session: sessionStorage.length,
        cookie: document.cookie,
        databases: (await indexedDB.databases()).length,
    }));
    assert.deepEqual(kept, { local: 0, session: 0, cookie: '', databases: 0 });
});
