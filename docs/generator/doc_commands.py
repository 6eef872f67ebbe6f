#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Runs the commands a document shows and compares what they print with the
excerpt shown under each.

    doc_commands.py DOCUMENT BUILD_DIR

A shown command is a line starting "$ " in a code block; the lines after it,
up to the next command or the end of the block, are its output as the
document shows it, where a line "…" stands for any number of lines. The
blocks of a document run in order in one shell each, from the project's
root, so a later block sees the files an earlier one made. Paths under /tmp/
are moved into a scratch folder and build/release/ means BUILD_DIR, both in
the commands and back in their output. A block after the line
"<!-- not run by the docs test: REASON -->" is left out."""
import functools
import os
import subprocess
import sys
import tempfile

ELLIPSIS = "…"
SKIP_MARKER = "<!-- not run by the docs test:"


def shown_blocks(lines):
    """Each code block holding a command: (line number, [(command, [output lines])])."""
    blocks, skip_next, at = [], False, 0
    while at < len(lines):
        line = lines[at]
        if line.startswith(SKIP_MARKER):
            skip_next = True
        if line.startswith("```"):
            start, body = at + 1, []
            at += 1
            while at < len(lines) and not lines[at].startswith("```"):
                body.append(lines[at])
                at += 1
            steps = []
            for text in body:
                if text.startswith("$ "):
                    steps.append((text[2:], []))
                elif steps:
                    steps[-1][1].append(text)
            if steps and not skip_next:
                blocks.append((start, steps))
            skip_next = False
        at += 1
    return blocks


def matches(shown, printed):
    """Whether the printed lines fit the excerpt, "…" standing for any lines."""
    @functools.lru_cache(maxsize=None)
    def fit(s, p):
        if s == len(shown):
            return p == len(printed)
        if shown[s] == ELLIPSIS:
            return any(fit(s + 1, q) for q in range(p, len(printed) + 1))
        return p < len(printed) and shown[s] == printed[p] and fit(s + 1, p + 1)
    return fit(0, 0)


def main():
    document, build_dir = sys.argv[1], os.path.abspath(sys.argv[2])
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    with open(document, encoding="utf-8") as file:
        lines = file.read().split("\n")
    failures, commands = 0, 0
    with tempfile.TemporaryDirectory() as scratch:
        for start, steps in shown_blocks(lines):
            for command, shown in steps:
                commands += 1
                run = command.replace("/tmp/", scratch + "/").replace("build/release/", build_dir + "/")
                result = subprocess.run(["sh", "-c", run], cwd=root, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True,
                                        env=dict(os.environ, PATH=build_dir + ":" + os.environ["PATH"]))
                printed = result.stdout.replace(scratch + "/", "/tmp/").replace(build_dir + "/", "build/release/")
                printed = printed.split("\n")
                if printed[-1] == "":
                    printed.pop()
                if not matches(shown, printed):
                    failures += 1
                    print(f"{document}:{start}: $ {command}\n--- shown\n" + "\n".join(shown) +
                          "\n--- printed (status %d)\n" % result.returncode + "\n".join(printed) + "\n")
    print(f"{document}: {commands} commands run, {failures} printed other than shown")
    if commands == 0:
        print("no command found: the document's blocks lost their \"$ \" lines?")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
