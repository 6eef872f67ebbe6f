// SPDX-License-Identifier: Apache-2.0
// The section "At its next start the player will…" follows the form: after
// each edit it shows what player_settings next-start prints for the file
// the page saves on the record opened, step for step (each step's sentence,
// its exact command and the warnings beside it), with the same resolver
// file, the same sentences and the same summary of network warnings.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { fullText } from './fixtures.mjs';
import { chromiumSession, download, openInPage, recordWithText, runPlayerSettings, screenshots } from './harness.mjs';

const session = chromiumSession((folder) => recordWithText(folder, 'full.settings', fullText()));

const page = () => session.browser.page;

async function shownStart() {
    return page().evaluate(() => ({
        steps: [...document.querySelectorAll('#next-start-steps > li')].map((item) =>
            `${item.querySelector('.step-word').textContent} ${item.querySelector('code').textContent}`),
        sentences: [...document.querySelectorAll('#next-start-steps > li')].map((item) =>
            item.querySelector('.step-sentence').textContent),
        stepWarnings: [...document.querySelectorAll('#next-start-steps > li')].map((item) =>
            [...item.querySelectorAll('.next-start-warnings li')].map((warning) => warning.textContent)),
        warnings: document.getElementById('next-start-warnings').hidden ? [] : [
            document.getElementById('next-start-warnings-heading').textContent,
            ...[...document.querySelectorAll('#next-start-warning-list li')].map((item) => item.textContent)],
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
// Each step: its numbered sentence, beneath it its word and exact command,
// then its warnings and notes.
function stepsOf(lines) {
    const steps = [], sentences = [], stepWarnings = [];
    for (const line of lines) {
        if (line.startsWith('/etc/resolv.conf'))
            break;
        const sentence = /^ *\d+ {2}(.*)$/.exec(line);
        const command = /^ {8}(shell|run|wait|read|write|delete|look for): (.*)$/.exec(line);
        const warning = /^ {8}((?:warning|note): .*)$/.exec(line);
        if (sentence) {
            sentences.push(sentence[1]);
            stepWarnings.push([]);
        } else if (command) {
            steps.push(`${command[1]} ${command[2]}`);
        } else if (warning) {
            stepWarnings.at(-1).push(warning[1]);
        }
    }
    return { steps, sentences, stepWarnings };
}

// The summary's count, then each warning and note.
function warningsOf(lines) {
    const at = lines.findIndex((line) => line.startsWith('Network warnings: '));
    if (at < 0)
        return [];
    const count = /^(Network warnings: \d+ warnings? and \d+ notes?);/.exec(lines[at])[1];
    return [count, ...lines.slice(at + 1).filter((line) => line.startsWith('  ')).map((line) => line.slice(2))];
}

async function startOfSavedFile(name, save = () => page().click('#save')) {
    const saved = await download(page(), save);
    const file = session.folder.write(`${name}.txt`, saved.bytes);
    const run = runPlayerSettings(['next-start', file, '--record', session.folder.file('full.settings')]);
    const lines = run.out.toString().split('\n');
    const warnings = warningsOf(lines);
    // next-start ends with 1 when it warns, as check does.
    assert.equal(run.status, warnings.length > 0 && !/: 0 warnings/.test(warnings[0]) ? 1 : 0, run.err);
    const { steps, sentences, stepWarnings } = stepsOf(lines);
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
        steps, sentences, stepWarnings, warnings, resolver,
        record: lines[recordAt],
        changes,
        stick: lines[stickAt],
        network: lines.find((line) => /^(Network|Restart): /.test(line)),
        time: lines.find((line) => line.startsWith('Time: ')),
        exit: lines.find((line) => line.startsWith('Exit status: ')),
    };
}

async function typeValues(values) {
    for (const [key, value] of Object.entries(values)) {
        const control = page().locator(`[name="${key}"]`);
        if (await control.evaluate((field) => field.tagName === 'SELECT'))
            await control.selectOption(value);
        else
            await control.fill(value);
    }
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
            await typeValues(values);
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
    assert.ok(run.status === 0 || run.status === 1, run.err);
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

test('a gateway outside the subnet and a name server written with a leading zero are warned beside their steps', async () => {
    await session.browser.load();
    await openInPage(page(), 'player.settings', session.folder.read('full.settings'));
    await typeValues({ '[Gateway]': '198.51.101.1', '[DNS]': '010.0.0.1' });
    const shown = await shownStart();
    // The page asks before it saves a file with warnings.
    await page().click('#save');
    assert.deepEqual(shown, await startOfSavedFile('warned', () => page().click('#save-with-warnings')));
    const route = shown.sentences.indexOf('Send traffic for other networks through the gateway 198.51.101.1.');
    assert.ok(route >= 0, shown.sentences.join('\n'));
    assert.equal(shown.steps[route], 'run route [add] [default] [gw] [198.51.101.1]');
    assert.match(shown.stepWarnings[route].join('\n'), /^warning: \[Gateway\] \(position 5\) = "198\.51\.101\.1": this is outside/);
    const resolver = shown.steps.indexOf('write /etc/resolv.conf');
    assert.match(shown.stepWarnings[resolver].join('\n'), /^warning: \[DNS\] \(position 6\) = "010\.0\.0\.1": 010 starts with 0/);
    assert.match(shown.warnings[0], /^Network warnings: 2 warnings and \d+ notes?$/);
    assert.deepEqual(session.browser.errors, []);
});

// At a phone's width a path is never cut inside a name: each line of the
// section's texts that ends inside a word ends after a slash (or, in prose,
// a hyphen; not in a command or a value the record's save writes).
test('at a phone\'s width paths break only after a slash', async () => {
    await session.browser.load();
    await openInPage(page(), 'player.settings', session.folder.read('full.settings'));
    // Long paths in the fields the record's save changes, listed there.
    await typeValues({ '[NETWORK]': 'WiFi', '[Gateway]': '198.51.101.1',
        '[AutoDownload_FTP_Path]': '/content/signage/lobby-west/evening-programme', '[RssAddress]': 'http://203.0.113.9/feeds/lobby-west/headlines.xml' });
    for (const [width, name] of [[375, 'phone'], [1366, 'desktop']]) {
        await page().setViewportSize({ width, height: 900 });
        await page().locator('#next-start-section').scrollIntoViewIfNeeded();
        if (process.env.SCREENSHOTS)
            await page().locator('#next-start-section').screenshot({ path: `${process.env.SCREENSHOTS}/next-start-warned-${name}.png` });
        const { breaks, cuts } = await page().evaluate(() => {
            const found = { breaks: 0, cuts: [] };
            const blocks = document.querySelectorAll(
                '#next-start-section .step-sentence, #next-start-section code, #next-start-section p, #next-start-section .next-start-warnings li, #next-start-record-changes li');
            for (const block of blocks) {
                const walker = document.createTreeWalker(block, NodeFilter.SHOW_TEXT);
                let previous = null;
                for (let node = walker.nextNode(); node; node = walker.nextNode())
                    for (let at = 0; at < node.data.length; at++) {
                        const range = document.createRange();
                        range.setStart(node, at);
                        range.setEnd(node, at + 1);
                        const box = range.getClientRects()[0];
                        const letter = node.data[at];
                        if (!box || /\s/.test(letter)) {
                            previous = null;
                            continue;
                        }
                        if (previous && box.top > previous.top + 2) {
                            found.breaks += 1;
                            // Prose may also break after a hyphen, as any text does.
                            if (!(block.tagName === 'CODE' || block.closest('#next-start-record-changes') ? '/' : '/-').includes(previous.letter))
                                found.cuts.push(`${block.textContent.slice(0, 80)}: after "${previous.letter}" before "${letter}"`);
                        }
                        previous = { top: box.top, letter };
                    }
            }
            return found;
        });
        assert.deepEqual(cuts, [], `at ${width} px a word is cut`);
        if (width === 375)
            assert.ok(breaks > 0, 'at 375 px no path needed a break: the check saw nothing');
    }
    await screenshots(page(), page().locator('#next-start-record-changes'), 'next-start-record-changes');
});
