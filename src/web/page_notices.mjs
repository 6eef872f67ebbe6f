// SPDX-License-Identifier: Apache-2.0
// The licence texts and notices the page carries in its About: its own
// licence, and the notices of everything compiled or inlined into it
// (libcsv with the LGPL's full text, the parts of emscripten that end up in
// its script and WebAssembly, musl's C library, fflate), each read from the
// installed Debian or npm package at build time.
import { readFileSync } from 'node:fs';

// What emscripten compiles into every program of ours: its runtime script
// (src/), and from system/lib musl with emscripten's own C library, libc++,
// libc++abi, compiler-rt and dlmalloc. `*` is the paragraph of emscripten's
// own code.
const linkedParts = ['*', 'src/', 'system/lib/libc/', 'system/lib/libcxx/', 'system/lib/libcxxabi/',
    'system/lib/compiler-rt/', 'system/lib/dlmalloc.c', 'system/lib/sbrk.c'];

function field(paragraph, name) {
    const found = paragraph.match(new RegExp(`^${name}:(.*(?:\\n[ \\t].*)*)`, 'm'));
    return found ? found[1] : null;
}

function licenceName(paragraph) {
    return (paragraph.match(/^License: *(.*)$/m)?.[1] ?? '').trim();
}

function coversLinkedPart(paragraph) {
    const files = field(paragraph, 'Files');
    return files !== null && files.trim().split(/\s+/).some((pattern) =>
        linkedParts.some((part) => pattern === part || (part !== '*' && pattern.startsWith(part))));
}

// Debian's machine-readable copyright file of emscripten, cut to the
// paragraphs of the parts above and the licence texts they name: the whole
// file covers emscripten's tests and tools too, four times the size.
export function emscriptenNotice(copyright) {
    const paragraphs = copyright.split(/\n[ \t]*\n/);
    const kept = paragraphs.filter(coversLinkedPart);
    const names = kept.map((paragraph) => ` ${licenceName(paragraph).replace(/[()]/g, ' ')} `);
    const named = (paragraph) => names.some((expression) => expression.includes(` ${licenceName(paragraph)} `));
    const texts = paragraphs.filter((paragraph) =>
        field(paragraph, 'Files') === null && licenceName(paragraph) !== '' && named(paragraph));
    if (kept.length === 0 || !kept.some((paragraph) => /^Files:\s*\*\s*$/m.test(paragraph)))
        throw new Error('page_notices: the emscripten copyright file has no paragraph for its own code');
    return [paragraphs[0], ...kept, ...texts].join('\n\n') + '\n';
}

// The notices in the order the About lists them: a title and the text.
export function pageNotices(files) {
    const read = (path) => readFileSync(path, 'utf8');
    return [
        { title: 'boot_setup (this page): Apache License 2.0', text: read(files.apache) },
        { title: 'libcsv: copyright (Debian package libcsv-dev)', text: read(files['libcsv-copyright']) },
        { title: 'GNU Lesser General Public License 2.1 (libcsv)', text: read(files.lgpl) },
        { title: 'emscripten runtime and libraries: copyright (Debian package emscripten)',
          text: emscriptenNotice(read(files.emscripten)) },
        { title: "musl's C library: COPYRIGHT (in Debian's emscripten)", text: read(files.musl) },
        { title: 'fflate: LICENSE (npm package fflate)', text: read(files.fflate) },
    ];
}
