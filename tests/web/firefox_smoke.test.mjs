// SPDX-License-Identifier: Apache-2.0
// One pass in Debian's firefox-esr, driven by puppeteer-core over WebDriver
// BiDi: the page loads from disk, opens a settings file and saves one.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { fullText } from './fixtures.mjs';
import { firefoxPath, pageUrl, requireBuild, requireOrSkip, runPlayerSettings, scratchFolder } from './harness.mjs';

requireBuild();
requireOrSkip(existsSync(firefoxPath), `${firefoxPath} is missing (Debian's firefox-esr package)`);
let puppeteer;
try {
    puppeteer = (await import('puppeteer-core')).default;
} catch {
    requireOrSkip(false, "puppeteer-core is not installed ('npm ci' in tests/web)");
}

let browser;
let folder;
let profile;
let downloads;
before(async () => {
    folder = scratchFolder();
    profile = mkdtempSync(join(tmpdir(), 'settings-page-firefox-'));
    downloads = folder.file('downloads');
    browser = await puppeteer.launch({
        browser: 'firefox',
        executablePath: firefoxPath,
        headless: true,
        userDataDir: profile,
        extraPrefsFirefox: {
            'browser.download.folderList': 2,
            'browser.download.dir': downloads,
            'browser.download.useDownloadDir': true,
            'browser.download.always_ask_before_handling_new_types': false,
            'browser.helperApps.neverAsk.saveToDisk': 'text/plain',
        },
    });
});
after(async () => {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
    folder.remove();
});

// Firefox creates the file empty and writes it under a .part name first.
async function waitForFile(folderPath, name, seconds = 20) {
    for (let tries = 0; tries < seconds * 10; ++tries) {
        const names = existsSync(folderPath) ? readdirSync(folderPath) : [];
        if (names.includes(name) && !names.some((other) => other.endsWith('.part')) && statSync(join(folderPath, name)).size > 0)
            return readFileSync(join(folderPath, name));
        await new Promise((resolve) => setTimeout(resolve, 100));
    }
    assert.fail(`${name} never appeared in ${folderPath}`);
}

test('the page loads from disk, opens a settings file and saves it in firefox', async () => {
    const page = await browser.newPage();
    const failures = [];
    page.on('pageerror', (error) => failures.push(error.message));
    await page.goto(pageUrl());
    await page.waitForSelector('body[data-ready=true]');
    const textFile = folder.write('QuillonSetting.txt', Buffer.from(fullText()));
    const input = await page.$('#open-file');
    await input.uploadFile(textFile);
    await page.waitForSelector('#report-section:not([hidden])');
    assert.equal(await page.$$eval('#report-rows tr', (rows) => rows.length), 59);
    assert.equal(await page.$eval('#report-verdict', (line) => line.textContent), 'The player would take every entry of this file.');
    await page.click('#save');
    const saved = await waitForFile(downloads, 'QuillonSetting.txt');
    const record = folder.write('blank.settings', Buffer.alloc(3192));
    runPlayerSettings(['apply', textFile, record]);
    const exported = runPlayerSettings(['export', record]).out;
    assert.ok(saved.equals(exported), `saved ${saved.length} bytes:\n${saved}\nexport ${exported.length} bytes`);
    assert.deepEqual(failures, []);
});
