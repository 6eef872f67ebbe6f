// SPDX-License-Identifier: Apache-2.0
// Makes the one-file settings editor: the page's template with its style,
// the compiled settings code (script and WebAssembly), the zip library
// (fflate's browser build, pinned by tests/web/package-lock.json), its own
// script and the release's version inlined, and a Content-Security-Policy
// that allows exactly those inline parts, by their hashes, and no
// connection of any kind. The WebAssembly and the licence texts of the
// About are stored deflated (raw deflate, base64), which the page inflates
// with the fflate it carries anyway: the page stays one small file.
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { deflateRawSync } from 'node:zlib';
import { pageNotices } from './page_notices.mjs';

function options(argv) {
    const named = {};
    for (let i = 2; i < argv.length; i += 2)
        named[argv[i].replace(/^--/, '')] = argv[i + 1];
    for (const name of ['template', 'style', 'script', 'core', 'zip', 'wasm', 'version', 'output',
        'apache', 'libcsv-copyright', 'lgpl', 'emscripten', 'musl', 'fflate'])
        if (!named[name])
            throw new Error(`inline_page: --${name} is missing`);
    return named;
}

function hash(text) {
    return `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;
}

// A closing tag inside inlined text would end its element early.
function inlinable(text, tag, from) {
    if (text.toLowerCase().includes(`</${tag}`))
        throw new Error(`inline_page: ${from} holds </${tag}`);
    return text;
}

const named = options(process.argv);
const style = inlinable(readFileSync(named.style, 'utf8'), 'style', named.style);
const core = inlinable(readFileSync(named.core, 'utf8'), 'script', named.core);
const script = inlinable(readFileSync(named.script, 'utf8'), 'script', named.script);
const zip = inlinable(readFileSync(named.zip, 'utf8'), 'script', named.zip);
const deflated = (bytes) => deflateRawSync(bytes, { level: 9, memLevel: 9 }).toString('base64');
const wasm = deflated(readFileSync(named.wasm));
const notices = deflated(Buffer.from(JSON.stringify(pageNotices(named)), 'utf8'));

const policy = [
    "default-src 'none'",
    `script-src ${hash(core)} ${hash(zip)} ${hash(script)} 'wasm-unsafe-eval'`,
    `style-src ${hash(style)}`,
    "connect-src 'none'",
    "img-src 'none'",
    "font-src 'none'",
    "media-src 'none'",
    "object-src 'none'",
    "frame-src 'none'",
    "worker-src 'none'",
    "manifest-src 'none'",
    "form-action 'none'",
    "base-uri 'none'",
].join('; ');

const parts = { policy, style, core, zip, script, wasm, notices, version: named.version, libcsv: named.libcsv };
const page = readFileSync(named.template, 'utf8').replace(/\{\{(\w+)\}\}/g, (whole, name) => {
    if (!(name in parts))
        throw new Error(`inline_page: the template names an unknown part ${whole}`);
    return parts[name];
});
writeFileSync(named.output, page);
