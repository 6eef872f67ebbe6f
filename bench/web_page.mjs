// SPDX-License-Identifier: Apache-2.0
// The settings editor page's figures (see bench/web-page): size, time to
// ready, the time one check of a full settings file and one dry run of the
// next start with it take in the page, and a roster of the most players the
// page takes, opened and drawn.
import { createRequire } from 'node:module';
import os from 'node:os';
import { readFileSync, statSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const { chromium } = createRequire(join(root, 'tests/web/package.json'))('playwright-core');
const [pagePath, settingsPath] = process.argv.slice(2).map((path) => resolve(path));
const pageUrl = pathToFileURL(pagePath).href;
const settings = readFileSync(settingsPath);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentile = (values, share) => [...values].sort((a, b) => a - b)[Math.floor(values.length * share)];
const ms = (value) => `${value.toFixed(1)} ms`;

async function timeToReady(context) {
    const page = await context.newPage();
    await page.goto(pageUrl);
    await page.waitForSelector('body[data-ready=true]');
    const ready = await page.evaluate(() => performance.getEntriesByName('settings-ready')[0].startTime);
    await page.close();
    return ready;
}

// The page's own compiled settings code, instantiated from the page's own
// bytes, asked 200 times for one answer about the file, as the page asks
// after each edit:
//   check        check's report on the file (blank record)
//   warnings     the network warnings of the record the file makes (the
//                check already includes the file's own)
//   next-start   the dry run of the next start with the file on a blank
//                record: the import, then every phase on the recording
//                stand-in, twice (without and with a lease)
async function callTimes(page, bytes, call) {
    return page.evaluate(async ([text, call]) => {
        // Stored deflated, as the page's own start inflates it.
        const encoded = document.getElementById('settings-core-wasm').textContent.trim();
        const deflated = Uint8Array.from(atob(encoded), (c) => c.charCodeAt(0));
        const core = await createSettingsCore({ wasmBinary: fflate.inflateSync(deflated) });
        const file = new Uint8Array(text);
        const textPointer = core._malloc(file.length);
        core.HEAPU8.set(file, textPointer);
        const record = core._malloc(3192);
        core.HEAPU8.fill(0, record, record + 3192);
        core._settings_apply(textPointer, file.length, record);
        const calls = {
            'check': () => core._settings_check(textPointer, file.length, 0),
            'warnings': () => core._settings_warnings(record),
            'next-start': () => core._settings_next_start(0, textPointer, file.length, 0),
        };
        const times = [];
        for (let run = 0; run < 200; ++run) {
            const start = performance.now();
            const answer = calls[call]();
            JSON.parse(core.UTF8ToString(answer));
            times.push(performance.now() - start);
            core._free(answer);
        }
        core._free(record);
        core._free(textPointer);
        return times;
    }, [[...bytes], call]);
}

async function openAndDraw(page, bytes) {
    const start = Date.now();
    await page.setInputFiles('#open-file', { name: 'QuillonSetting.txt', mimeType: 'text/plain', buffer: bytes });
    await page.waitForFunction(() => document.querySelectorAll('#report-rows tr').length === 59);
    return Date.now() - start;
}

// The roster bench/fleet-roster gives the command line: fleet_most_rows
// players, every row right.
const rosterPlayers = 10000;
function roster(players) {
    const lines = ['DeviceName,IPAddress,Group,SYNCType'];
    for (let i = 1; i <= players; ++i)
        lines.push(`Player-${String(i).padStart(5, '0')},203.0.113.${i % 200 + 20},Group${String((i - 1) % 10 + 1).padStart(2, '0')},${i % 10 === 1 ? 'Master' : 'Slave'}`);
    return Buffer.from(`${lines.join('\n')}\n`);
}

// From dropping the roster on the page until its report and first page of
// rows are drawn, and the longest task meanwhile: the page is frozen for
// that long at most. The file is made in the page beforehand, so that no
// task of the benchmark's own is counted.
async function openRoster(page, bytes, players) {
    await page.evaluate((text) => {
        window.benchRoster = new File([text], 'roster.csv', { type: 'text/csv' });
    }, bytes.toString('utf8'));
    const opened = await page.evaluate(() => Number(document.body.dataset.rosters || 0));
    const start = Date.now();
    await page.evaluate(() => {
        window.longestTask = 0;
        new PerformanceObserver((list) => {
            for (const entry of list.getEntries())
                window.longestTask = Math.max(window.longestTask, entry.duration);
        }).observe({ type: 'longtask' });
        const transfer = new DataTransfer();
        transfer.items.add(window.benchRoster);
        const zone = document.getElementById('roster-drop');
        zone.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
        zone.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    });
    await page.waitForFunction((before) => Number(document.body.dataset.rosters || 0) > before, opened, { timeout: 120000 });
    const drawn = Date.now() - start;
    const shown = await page.evaluate(() => [document.querySelectorAll('#fleet-rows tr').length,
        document.getElementById('fleet-verdict').textContent]);
    if (shown[0] !== Math.min(players, 500) || !shown[1].startsWith(`${players} players, every row right`))
        throw new Error(`the page drew ${shown[0]} rows and said: ${shown[1]}`);
    return { drawn, longest: await page.evaluate(() => window.longestTask) };
}

const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
        '--disable-sync', '--no-first-run'],
});
const context = await browser.newContext();
const readyTimes = [];
for (let run = 0; run < 11; ++run)
    readyTimes.push(await timeToReady(context));
const page = await context.newPage();
await page.goto(pageUrl);
await page.waitForSelector('body[data-ready=true]');
const checks = await callTimes(page, settings, 'check');
const warnings = await callTimes(page, settings, 'warnings');
const starts = await callTimes(page, settings, 'next-start');
const drawn = await openAndDraw(page, settings);
const rosterOpened = await openRoster(page, roster(rosterPlayers), rosterPlayers);
await browser.close();

const size = statSync(pagePath).size;
const warm = readyTimes.slice(1);
const checkMean = checks.reduce((a, b) => a + b, 0) / checks.length;
const rows = [
    ['Page size (one file, everything inlined)', `${size.toLocaleString('en')} B`, '≤ 300 KB', size <= 300 * 1024],
    ['Ready after opening, first tab', ms(readyTimes[0]), '≤ 1 s', readyTimes[0] <= 1000],
    ['Ready after opening, next 10 tabs (median / slowest)', `${ms(median(warm))} / ${ms(Math.max(...warm))}`, '≤ 1 s', median(warm) <= 1000],
    ['Check of a full 59-entry file in the page (median / mean / 95th percentile / slowest of 200)',
        `${ms(median(checks))} / ${ms(checkMean)} / ${ms(percentile(checks, 0.95))} / ${ms(Math.max(...checks))}`, '< 10 ms',
        median(checks) < 10],
    ['Network warnings of the record that file makes (median / slowest of 200)',
        `${ms(median(warnings))} / ${ms(Math.max(...warnings))}`, '(within the 10 ms of a check)', null],
    ['Next start of that file on a blank record, in the page (median / 95th percentile / slowest of 200)',
        `${ms(median(starts))} / ${ms(percentile(starts, 0.95))} / ${ms(Math.max(...starts))}`, '< 10 ms',
        median(starts) < 10],
    ['Open that file with the page and draw its report', `${drawn} ms`, '(none)', null],
    [`Open a roster of ${rosterPlayers.toLocaleString('en')} players over it and draw its report (first 500 rows)`, `${rosterOpened.drawn} ms`, '(none)', null],
    ['Longest task meanwhile (the page does not answer for that long)', ms(rosterOpened.longest), '≤ 1 s',
        rosterOpened.longest <= 1000],
];
console.log(`Measured ${new Date().toISOString().slice(0, 10)}, ${os.cpus().length} cores, load average ${os.loadavg()[0].toFixed(1)} when done`);
console.log('');
console.log('| Measure | Value | Goal | |');
console.log('| --- | --- | --- | --- |');
for (const [measure, value, goal, met] of rows)
    console.log(`| ${measure} | ${value} | ${goal} | ${met === null ? '-' : met ? 'met' : 'NOT MET'} |`);
