#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""measured_figures.py on build folders and documents of its own: what
write makes of given builds (exactly), that check refuses a section write
would not write, and what the undated check names and passes.

    measured_figures_cases.py GENERATOR"""
import os
import subprocess
import sys
import tempfile

GENERATOR = sys.argv[1]
failures = 0


def run(*arguments):
    return subprocess.run([sys.executable, GENERATOR, *arguments], capture_output=True, text=True, check=False)


def expect(name, condition, detail=""):
    global failures
    if condition:
        print(f"ok   {name}")
    else:
        failures += 1
        print(f"FAIL {name}\n{detail}")


BEGIN = ("<!-- measured figures: written from build folders by docs/generator/measured_figures.py"
         " (cmake --build BUILD --target measured_figures_doc); run it, do not edit these rows -->")
END = "<!-- end of the measured figures -->"
HEADER = "| figure | build folder | value | measured | version of the build |\n|---|---|---|---|---|\n"


def document(rows):
    return f"# Doc\n\nBefore.\n\n{BEGIN}\n{HEADER}{rows}{END}\n\nAfter.\n"


def make_build(root, name, build_type, version, files, tests=None):
    build = os.path.join(root, name)
    os.makedirs(build)
    with open(os.path.join(build, "CMakeCache.txt"), "w", encoding="utf-8") as cache:
        cache.write(f"CMAKE_BUILD_TYPE:STRING={build_type}\nBOOT_SETUP_VERSION:INTERNAL={version}\n")
    for file, size in files.items():
        with open(os.path.join(build, file), "wb") as out:
            out.write(b"\0" * size)
    if tests is not None:
        with open(os.path.join(build, "CTestTestfile.cmake"), "w", encoding="utf-8") as testfile:
            for test, labels in tests.items():
                testfile.write(f'add_test({test} "true")\n')
                if labels:
                    testfile.write(f'set_tests_properties({test} PROPERTIES LABELS "{labels}")\n')
    return build


with tempfile.TemporaryDirectory() as work:
    release = make_build(work, "release", "MinSizeRel", "1.1.0+3.gabc1234",
                         {"boot_setup": 25248, "player_settings": 9000},
                         {"a": "unit", "b": "unit;docs", "c": "companion", "d": ""})
    web = make_build(work, "web", "MinSizeRel", "1.1.0+3.gabc1234", {"player-settings.html": 251217})
    dev = make_build(work, "dev", "Debug", "1.1.0+4.gdef5678.dirty", {"boot_setup": 99999}, {"e": "unit"})
    doc = os.path.join(work, "doc.md")
    with open(doc, "w", encoding="utf-8") as out:
        out.write(document(
            "| `boot_setup` stripped | `cross-mips` | 25,192 B | 2026-12-16 | `1.1.0` |\n"
            "| `boot_setup` stripped | `release` | 31,032 B | 2026-12-16 | `1.1.0` |\n"
            "| tests labelled `unit` | `release` | 115 | 2026-12-16 | `1.1.0` |\n"))
    result = run("write", doc, release, web, dev, "--date", "2026-12-18")
    with open(doc, encoding="utf-8") as written:
        text = written.read()
    wanted = document(
        "| `boot_setup` stripped | `cross-mips` | 25,192 B | 2026-12-16 | `1.1.0` |\n"
        "| `boot_setup` stripped | `release` | 25,248 B | 2026-12-18 | `1.1.0+3.gabc1234` |\n"
        "| the page, `player-settings.html` | `web` | 251,217 B | 2026-12-18 | `1.1.0+3.gabc1234` |\n"
        "| tests labelled `(no label)` | `release` | 1 | 2026-12-18 | `1.1.0+3.gabc1234` |\n"
        "| tests labelled `companion` | `release` | 1 | 2026-12-18 | `1.1.0+3.gabc1234` |\n"
        "| tests labelled `docs` | `release` | 1 | 2026-12-18 | `1.1.0+3.gabc1234` |\n"
        "| tests labelled `unit` | `dev` | 1 | 2026-12-18 | `1.1.0+4.gdef5678.dirty` |\n"
        "| tests labelled `unit` | `release` | 2 | 2026-12-18 | `1.1.0+3.gabc1234` |\n")
    expect("write replaces the given builds' rows, keeps the others, sizes only of a stripped build",
           result.returncode == 0 and text == wanted, f"{result.stderr}\n--- got\n{text}--- wanted\n{wanted}")
    expect("check takes what write wrote", run("check", doc).returncode == 0, run("check", doc).stdout)
    again = run("write", doc, release, web, dev, "--date", "2026-12-18")
    with open(doc, encoding="utf-8") as written:
        expect("a second write of the same builds changes nothing", again.returncode == 0 and written.read() == wanted)

    unbuilt = make_build(work, "unbuilt", "Debug", "1.1.0", {}, {"unit_tests_NOT_BUILT": "unit"})
    with open(doc, "w", encoding="utf-8") as out:
        out.write(document(""))
    result = run("write", doc, unbuilt, "--date", "2026-12-18")
    with open(doc, encoding="utf-8") as written:
        expect("no counts from a build whose test programs are not built",
               written.read() == document("") and "build the tests first" in result.stderr, result.stderr)

    for name, rows in [
        ("a row without a date", "| tests labelled `unit` | `release` | 2 | | `1.1.0` |\n"),
        ("a row without a version", "| tests labelled `unit` | `release` | 2 | 2026-12-18 | |\n"),
        ("rows out of order", "| tests labelled `unit` | `release` | 2 | 2026-12-18 | `1.1.0` |\n"
                              "| `boot_setup` stripped | `release` | 25,248 B | 2026-12-18 | `1.1.0` |\n"),
        ("a figure given twice", "| tests labelled `unit` | `release` | 2 | 2026-12-18 | `1.1.0` |\n"
                                 "| tests labelled `unit` | `release` | 3 | 2026-12-18 | `1.1.0` |\n"),
        ("a line of prose among the rows", "Measured by hand.\n"),
    ]:
        with open(doc, "w", encoding="utf-8") as out:
            out.write(document(rows))
        result = run("check", doc)
        expect(f"check refuses {name}", result.returncode != 0, result.stdout + result.stderr)
    with open(doc, "w", encoding="utf-8") as out:
        out.write("# Doc\n\nNo markers.\n")
    expect("check refuses a document without the markers", run("check", doc).returncode != 0)

    exemptions = os.path.join(work, "fixed.txt")
    with open(exemptions, "w", encoding="utf-8") as out:
        out.write("# fixed\nprose.md 50 s   # a wait of the code\n")
    prose = os.path.join(work, "prose.md")
    for name, body, status in [
        ("an undated time beside 'took' is named", "The build took 4 minutes on 2 cores.\n", 1),
        ("an undated size beside 'measured' is named", "The page measured 250,984 B.\n", 1),
        ("a dated paragraph passes", "On 2026-12-16 the build took 4 minutes.\n", 0),
        ("a table after a dated paragraph passes",
         "Measured 2026-12-16:\n\n| measure | result |\n|---|---|\n| boot | took 12.6 s |\n", 0),
        ("a table after an undated paragraph is named",
         "Measured by hand:\n\n| measure | result |\n|---|---|\n| boot | took 12.6 s |\n", 1),
        ("a figure the exemptions list passes", "The player takes 50 s before a restart.\n", 0),
        ("the same figure in another document's list is named", "The player takes 49 s before a restart.\n", 1),
        ("a size with no word of measuring passes", "The record is 3192 B long and holds 57 fields.\n", 0),
        ("figures in a code block pass", "```\nreal 0m1.2s took 754 ms\n```\n", 0),
        ("figures in a generated section pass",
         f"{BEGIN}\n| x | took 5 s |\n{END}\n", 0),
    ]:
        with open(prose, "w", encoding="utf-8") as out:
            out.write("# Prose\n\n" + body)
        result = run("undated", exemptions, prose)
        expect(f"undated: {name}", result.returncode == status, result.stdout + result.stderr)

print(f"measured figures cases: {failures} failed")
sys.exit(1 if failures else 0)
