// SPDX-License-Identifier: Apache-2.0
// The section "At its next start the player will…" follows the form: after
// each edit it shows what player_settings next-start prints for the file
// the page saves on the record opened, step for step, with the same
// resolver file and the same sentences.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { fullText } from './fixtures.mjs';
import { chromiumSession, download, openInPage, recordWithText, runPlayerSettings } from './harness.mjs';

const session = chromiumSession((folder) => recordWithText(folder, 'full.settings', fullText()));

const page = () => session.browser.page;

async function shownStart() {
    return page().evaluate(() => ({
        steps: [...document.querySelectorAll('#next-start-steps li')].map((item) =>
            `${item.querySelector('.step-word').textContent} ${item.querySelector('code').textContent}`),
        resolver: document.getElementById('next-start-resolver').textContent,
        record: document.getElementById('next-start-record').textContent,
        changes: [...document.querySelectorAll('#next-start-record-changes li')].map((item) => item.textContent),
        stick: document.getElementById('next-start-stick').textContent,
        network: document.getElementById('next-start-network').textContent,
        time: document.getElementById('next-start-time').textContent,
        exit: document.getElementById('next-start-exit').textContent,
    }));
}

// What player_settings next-start prints for the file the page saves now,
// on the record the page opened, in the section's terms.
async function startOfSavedFile(name) {
    const saved = await download(page(), () => page().click('#save'));
    const file = session.folder.write(`${name}.txt`, saved.bytes);
    const run = runPlayerSettings(['next-start', file, '--record', session.folder.file('full.settings')]);
    assert.equal(run.status, 0, run.err);
    const lines = run.out.toString().split('\n');
    const steps = lines.flatMap((line) => {
        const step = /^ *\d+ {2}(.{8}) {2}(.*)$/.exec(line);
        return step ? [`${step[1].trim()} ${step[2]}`] : [];
    });
    const resolverAt = lines.findIndex((line) => line.startsWith('/etc/resolv.conf'));
    let resolver = 'Not written.';
    if (lines[resolverAt] !== '/etc/resolv.conf: not written') {
        const end = lines.findIndex((line, at) => at > resolverAt && !line.startsWith('  '));
        resolver = lines.slice(resolverAt + 1, end).map((line) => `${line.slice(2)}\n`).join('');
    }
    const recordAt = lines.findIndex((line) => line.startsWith('Record: '));
    const stickAt = lines.findIndex((line) => line.startsWith('Stick: '));
    const changes = lines.slice(recordAt + 1, stickAt).map((line) => {
        const [, key, value] = /^ {2}(\S+) +(.*)$/.exec(line);
        return `${key} ${value}`;
    });
    return {
        steps, resolver,
        record: lines[recordAt],
        changes,
        stick: lines[stickAt],
        network: lines.find((line) => /^(Network|Restart): /.test(line)),
        time: lines.find((line) => line.startsWith('Time: ')),
        exit: lines.find((line) => line.startsWith('Exit status: ')),
    };
}

// Each edit adds to the ones before it.
const edits = [
    ['the record as opened: wired, static', {}, /run route \[add\] \[default\] \[gw\] \[198\.51\.100\.1\]/],
    ['DHCP turned on', { '[DHCP]': 'On' }, /shell udhcpc -i eth0 &/],
    ['wireless with DHCP', { '[NETWORK]': 'WiFi' }, /run iwpriv \[rausb0\] \[set\] \[WPAPSK=\(hidden\)\]/],
    ['a new name server', { '[DNS]': '203.0.113.53' }, /shell udhcpc -i rausb0 &/],
    ['the network disabled', { '[NETWORK]': 'Disable' }, /shell \.\/play_picture/],
];

test('the section follows each edit of the form with what next-start says of the saved file', async (t) => {
    await session.browser.load();
    await openInPage(page(), 'player.settings', session.folder.read('full.settings'));
    for (const [name, values, expected] of edits)
        await t.test(name, async () => {
            for (const [key, value] of Object.entries(values)) {
                const control = page().locator(`[name="${key}"]`);
                if (await control.evaluate((field) => field.tagName === 'SELECT'))
                    await control.selectOption(value);
                else
                    await control.fill(value);
            }
            const shown = await shownStart();
            assert.deepEqual(shown, await startOfSavedFile(name.replaceAll(' ', '-')));
            assert.match(shown.steps.join('\n'), expected);
            assert.doesNotMatch(shown.steps.join('\n'), /wifi-secret-1/);
        });
    const disabled = await shownStart();
    assert.match(disabled.network, /nothing of the network runs/);
    assert.equal(disabled.resolver, 'Not written.');
    assert.match(disabled.record, /^Record: saved, its first 3192 bytes rewritten in place; \d+ fields? changes?:$/);
    assert.ok(disabled.changes.includes('[NETWORK] Disable (172)'), disabled.changes.join('\n'));
    assert.equal(disabled.exit, 'Exit status: 0 (the network is disabled).');
    assert.deepEqual(session.browser.errors, []);
});

test('without a record opened, the section says which record it assumes and shows what next-start shows', async () => {
    await session.browser.load();
    await openInPage(page(), 'QuillonSetting.txt', Buffer.from(fullText()));
    assert.match(await page().locator('#next-start-source').textContent(),
        /on a stored record whose values are not known here, taken as blank\. A player that holds no record at all fails the save and keeps both files on the stick \(player_settings next-start --no-record shows that start\)\.$/);
    const saved = await download(page(), () => page().click('#save'));
    const file = session.folder.write('without-record.txt', saved.bytes);
    const run = runPlayerSettings(['next-start', file]);
    assert.equal(run.status, 0, run.err);
    const lines = run.out.toString().split('\n');
    const shown = await shownStart();
    assert.equal(shown.record, lines.find((line) => line.startsWith('Record: ')));
    assert.equal(shown.stick, 'Stick: /mnt/QuillonSetting.txt is deleted and, 2 s later, /mnt/message1.txt.');
    assert.equal(shown.exit, lines.find((line) => line.startsWith('Exit status: ')));
});

test('a value no file can carry shows the start of the settings as the form holds them', async () => {
    await session.browser.load();
    await openInPage(page(), 'player.settings', session.folder.read('full.settings'));
    await page().locator('[name="[DeviceName]"]').fill('');
    assert.match(await page().locator('#next-start-source').textContent(), /^The form holds a value no settings file can carry/);
    const shown = await shownStart();
    assert.equal(shown.steps[0], 'read /proc/driver/em8xxx/0/resources');
    assert.match(shown.network, /^Network: eth0 \(wired\)/);
});

test('the section reads at a phone\'s width and on a desktop', async () => {
    await session.browser.load();
    await openInPage(page(), 'player.settings', session.folder.read('full.settings'));
    await page().locator('[name="[NETWORK]"]').selectOption('WiFi');
    for (const [width, name] of [[375, 'phone'], [1366, 'desktop']]) {
        await page().setViewportSize({ width, height: 900 });
        const section = page().locator('#next-start-section');
        await section.scrollIntoViewIfNeeded();
        if (process.env.SCREENSHOTS)
            await section.screenshot({ path: `${process.env.SCREENSHOTS}/next-start-${name}.png` });
        const sideways = await page().evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
        assert.equal(sideways, false, `the page scrolls sideways at ${width} px`);
    }
});
