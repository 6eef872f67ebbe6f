// SPDX-License-Identifier: Apache-2.0
// The page is handed from laptop to laptop as one file, so it carries what
// the licences of all it contains ask for: its About opens on the full
// texts and notices, read from the page alone with no request, and says
// where the sources are. And it stays one small file.
import assert from 'node:assert/strict';
import { readFileSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { chromiumSession, pagePath } from './harness.mjs';

const tree = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const session = chromiumSession();
const page = () => session.browser.page;

// What the About must show whole, byte for byte as the packages ship it.
const wholeTexts = [
    ['the Apache License 2.0', join(tree, 'LICENSES', 'Apache-2.0.txt')],
    ["libcsv's copyright", '/usr/share/doc/libcsv-dev/copyright'],
    ['the LGPL 2.1', '/usr/share/common-licenses/LGPL-2.1'],
    ["musl's COPYRIGHT", '/usr/share/emscripten/system/lib/libc/musl/COPYRIGHT'],
    ["fflate's LICENSE", join(tree, 'tests', 'web', 'node_modules', 'fflate', 'LICENSE')],
];

async function openNotices() {
    await session.browser.load();
    session.browser.requests.length = 0;
    await page().focus('#notices summary');
    await page().keyboard.press('Enter');
    await page().waitForSelector('#notice-texts pre');
    return page().$$eval('#notice-texts pre', (texts) => texts.map((text) => text.textContent));
}

test('the page is at most 300,000 bytes', () => {
    const size = statSync(pagePath()).size;
    assert.ok(size <= 300000, `the page is ${size} bytes`);
});

test('the About opens on the LGPL and every notice in full, with no request', async () => {
    const shown = await openNotices();
    for (const [name, path] of wholeTexts)
        assert.ok(shown.includes(readFileSync(path, 'utf8')), `the About does not show ${name} (${path}) whole`);
    const emscripten = shown.find((text) => text.startsWith('Format: ') && text.includes('Upstream-Name: emscripten'));
    assert.ok(emscripten, "the About does not show emscripten's copyright");
    for (const part of [/^Files:\n \*\nCopyright:\n +2010-\d+ +The Emscripten Authors$/m, /^ system\/lib\/libc\/musl\/\*$/m,
        /^ system\/lib\/libcxx\/\*$/m, /^ system\/lib\/compiler-rt\/\*$/m, /^License: Apache-2.0 with LLVM exception\n As an exception,/m,
        /^License: Expat\n Permission is hereby granted/m, /^License: NCSA~Mozilla\n/m])
        assert.match(emscripten, part);
    assert.deepEqual(session.browser.requests, []);
    assert.deepEqual(session.browser.errors, []);
});

test('the open licence texts fit a phone\'s width', async () => {
    await page().setViewportSize({ width: 375, height: 800 });
    try {
        await openNotices();
        const wide = await page().evaluate(() => document.documentElement.scrollWidth);
        assert.ok(wide <= 375, `the page is ${wide} px wide in a window of 375 px`);
    } finally {
        await page().setViewportSize({ width: 1366, height: 900 });
    }
});

test('the About says where the sources of the page and of its libcsv are', async () => {
    await session.browser.load();
    const about = await page().locator('#about').innerText();
    const version = about.match(/boot_setup (\S+), under the Apache License 2\.0/)?.[1];
    assert.ok(version, about);
    assert.ok(about.includes(`boot_setup-${version}-source.tar.gz`), about);
    assert.match(about, /compiled from Debian's source package libcsv \d[^;]*;/);
    assert.ok(about.includes('THIRD-PARTY-NOTICES.md'), about);
});
