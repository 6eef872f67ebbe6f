// SPDX-License-Identifier: Apache-2.0
// What every browser test of the settings editor needs: the page and the
// player_settings program from the build, Debian's browsers, a fresh profile, a
// record of every request, and the page's report read back as data.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before } from 'node:test';
import { pathToFileURL } from 'node:url';

export const chromiumPath = '/usr/bin/chromium';
export const firefoxPath = '/usr/bin/firefox-esr';
export const chromiumArgs = ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'];

// A suite that cannot run says why: a skip (status 77) on a workstation,
// a failure under CI, where every suite must run.
export function requireOrSkip(condition, reason) {
    if (condition)
        return;
    if (process.env.CI === 'true') {
        console.error(`cannot run under CI: ${reason}`);
        process.exit(1);
    }
    console.error(`skipped: ${reason}`);
    process.exit(77);
}

export function pagePath() {
    const page = process.env.SETTINGS_PAGE;
    requireOrSkip(page && existsSync(page), `the page ${page} is not built`);
    return page;
}

export function pageUrl() {
    return pathToFileURL(pagePath()).href;
}

export function scratchFolder() {
    const path = mkdtempSync(join(tmpdir(), 'settings-page-'));
    return {
        path,
        file: (name) => join(path, name),
        write(name, bytes) {
            writeFileSync(join(path, name), bytes);
            return join(path, name);
        },
        read: (name) => readFileSync(join(path, name)),
        remove: () => rmSync(path, { recursive: true, force: true }),
    };
}

// ---- player_settings, built for this machine beside the page.

function playerSettingsPath() {
    const program = process.env.PLAYER_SETTINGS;
    requireOrSkip(program && existsSync(program), `player_settings ${program} is not built`);
    return program;
}

// Both built files are there, or the suite says why it cannot run.
export function requireBuild() {
    pagePath();
    playerSettingsPath();
}

export function runPlayerSettings(args) {
    const program = playerSettingsPath();
    const run = spawnSync(program, args, { encoding: 'buffer' });
    return { status: run.status, out: run.stdout, err: run.stderr.toString() };
}

// A record as the player holds it after a settings file: a zero record (or
// `base`) with the file applied by player_settings itself.
export function recordWithText(folder, name, text, base = Buffer.alloc(3192)) {
    const record = folder.write(name, base);
    const textFile = folder.write(`${name}.txt`, Buffer.from(text, 'utf8'));
    const applied = runPlayerSettings(['apply', textFile, record]);
    if (applied.status !== 0)
        throw new Error(`apply failed: ${applied.out}${applied.err}`);
    return record;
}

// check's report as the page shows it: one row per position, its
// explanation, and the summary lines.
export function parseCheckReport(text) {
    const lines = text.toString('utf8').split('\n');
    lines.shift(); // the heading names the files
    const positions = [];
    while (positions.length < 59) {
        const line = lines.shift();
        const row = {
            position: line.slice(0, 2).trim(), key: line.slice(3, 29).trim(),
            label: line.slice(30, 39).trim(), detail: line.slice(40), notes: [],
        };
        while (lines[0].startsWith('   -> '))
            row.notes.push(lines.shift().slice(6));
        positions.push(row);
    }
    return { positions, summary: lines.filter((line) => line !== '') };
}

export async function pageReport(page) {
    return page.evaluate(() => {
        const positions = [...document.querySelectorAll('#report-rows tr')].map((row) => {
            const cells = row.querySelectorAll('td');
            return {
                position: cells[0].textContent, key: cells[1].querySelector('code').textContent, label: cells[2].textContent,
                detail: cells[3].querySelector('.detail').textContent,
                notes: [...row.querySelectorAll('.explanation')].map((note) => note.textContent),
            };
        });
        const summary = [...document.querySelectorAll('#report-summary li')].map((item) => item.textContent);
        return { positions, summary, verdict: document.getElementById('report-verdict').textContent };
    });
}

// ---- Chromium through Playwright.

export async function openChromium() {
    requireBuild();
    requireOrSkip(existsSync(chromiumPath), `${chromiumPath} is missing (Debian's chromium package)`);
    let playwright;
    try {
        playwright = await import('playwright-core');
    } catch {
        requireOrSkip(false, "playwright-core is not installed ('npm ci' in tests/web)");
    }
    const profile = mkdtempSync(join(tmpdir(), 'settings-page-profile-'));
    const context = await playwright.chromium.launchPersistentContext(profile, {
        executablePath: chromiumPath, headless: true, args: chromiumArgs, acceptDownloads: true,
    });
    const requests = [];
    context.on('request', (request) => requests.push(request.url()));
    const page = context.pages()[0] || await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    page.on('console', (message) => {
        if (message.type() === 'error')
            errors.push(message.text());
    });
    return {
        page, requests, errors,
        async load() {
            await page.goto(pageUrl());
            await page.waitForSelector('body[data-ready=true]');
        },
        async close() {
            await context.close();
            rmSync(profile, { recursive: true, force: true });
        },
    };
}

// The set-up a page suite shares: one scratch folder and one Chromium for
// the whole file, with `prepare(folder)` run once both are there; closed and
// removed after the last test.
export function chromiumSession(prepare = () => {}) {
    const session = { browser: undefined, folder: undefined };
    before(async () => {
        session.folder = scratchFolder();
        session.browser = await openChromium();
        prepare(session.folder);
    });
    after(async () => {
        await session.browser.close();
        session.folder.remove();
    });
    return session;
}

export async function openInPage(page, name, bytes) {
    const opened = await page.evaluate(() => Number(document.body.dataset.opened || 0));
    await page.setInputFiles('#open-file', { name, mimeType: 'application/octet-stream', buffer: Buffer.from(bytes) });
    await page.waitForFunction((before) => Number(document.body.dataset.opened || 0) > before, opened);
}

export async function download(page, action) {
    const [saved] = await Promise.all([page.waitForEvent('download'), action()]);
    const path = await saved.path();
    return { name: saved.suggestedFilename(), bytes: readFileSync(path) };
}

// The element at a desktop's width and a phone's, into $SCREENSHOTS when it
// is set (name-desktop.png, name-phone.png), its top `height` px at most;
// at each width the page must not scroll sideways.
export async function screenshots(page, locator, name, height = Infinity) {
    for (const [width, size] of [[1366, 'desktop'], [375, 'phone']]) {
        await page.setViewportSize({ width, height: 900 });
        await locator.scrollIntoViewIfNeeded();
        if (process.env.SCREENSHOTS) {
            const box = await locator.boundingBox();
            const scrolled = await page.evaluate(() => [window.scrollX, window.scrollY]);
            await page.screenshot({
                path: `${process.env.SCREENSHOTS}/${name}-${size}.png`, fullPage: true,
                clip: { x: box.x + scrolled[0], y: box.y + scrolled[1], width: box.width, height: Math.min(box.height, height) },
            });
        }
        const sideways = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
        if (sideways)
            throw new Error(`the page scrolls sideways at ${width} px`);
    }
    await page.setViewportSize({ width: 1366, height: 900 });
}
