#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The figures a build can give, measured from build folders into one
generated section of a document, each row with its date and the version of
the build it came from; and the checks the docs test runs on it.

    measured_figures.py write DOCUMENT BUILD_DIR... [--date YYYY-MM-DD]
    measured_figures.py check DOCUMENT
    measured_figures.py undated EXEMPTIONS DOCUMENT...

write measures each build folder given: the size of a stripped boot_setup
(a MinSizeRel build), the page's size (a build holding
player-settings.html), and the number of tests of each ctest label (a
build with tests; the test programs must be built, since ctest lists the
GoogleTest cases by running them). It replaces the rows of those folders
and keeps every other row as it was, with its own date and version, so a
run on the builds at hand never drops a figure another build gave. The
version is the build's own (BOOT_SETUP_VERSION in its CMakeCache.txt:
the changelog's version and the commit past it).

check fails when the section is not what write would write for its own
rows (form, order, a date and a version on every row).

undated fails for a sentence outside the generated sections that gives a
measured figure (a time or a size beside a word such as "took",
"measured", "takes", "a second") in a paragraph with no date, nor in the
paragraph a table follows; EXEMPTIONS lists, per document, figures that
are fixed by the code or a setting and not measured."""
import datetime
import json
import os
import re
import subprocess
import sys

BEGIN = ("<!-- measured figures: written from build folders by docs/generator/measured_figures.py"
         " (cmake --build BUILD --target measured_figures_doc); run it, do not edit these rows -->")
END = "<!-- end of the measured figures -->"
HEADER = ("| figure | build folder | value | measured | version of the build |\n"
          "|---|---|---|---|---|\n")
ROW = re.compile(r"^\| (?P<figure>[^|]+?) \| `(?P<build>[^`|]+)` \| (?P<value>[^|]+?) \| "
                 r"(?P<date>\d{4}-\d{2}-\d{2}) \| `(?P<version>[^`|]+)` \|$")
BOOT_SETUP_SIZE = "`boot_setup` stripped"
PAGE_SIZE = "the page, `player-settings.html`"
TESTS = "tests labelled `{}`"


def figure_order(figure):
    """Sizes first, then the page, then the test counts by label."""
    if figure == BOOT_SETUP_SIZE:
        return (0, figure)
    if figure == PAGE_SIZE:
        return (1, figure)
    return (2, figure)


def render(rows):
    rows = sorted(rows, key=lambda r: (figure_order(r["figure"]), r["build"]))
    lines = [f"| {r['figure']} | `{r['build']}` | {r['value']} | {r['date']} | `{r['version']}` |\n"
             for r in rows]
    return HEADER + "".join(lines)


def split_document(text, document):
    begin = text.find(BEGIN + "\n")
    end = text.find(END)
    if begin == -1 or end == -1 or end < begin:
        sys.exit(f"{document} has no measured figures markers:\n{BEGIN}\n{END}")
    start = begin + len(BEGIN) + 1
    return text[:start], text[start:end], text[end:]


def parse(section, document):
    """The rows of a section, or an exit naming the first line that is not a row."""
    lines = section.splitlines(keepends=True)
    if "".join(lines[:2]) != HEADER:
        sys.exit(f"{document}: the measured figures do not start with their header:\n{HEADER}")
    rows, seen = [], set()
    for number, line in enumerate(lines[2:], start=3):
        match = ROW.match(line.rstrip("\n"))
        if not match:
            sys.exit(f"{document}: line {number} of the measured figures is not a dated row: {line!r}")
        row = match.groupdict()
        key = (row["figure"], row["build"])
        if key in seen:
            sys.exit(f"{document}: {row['figure']} of {row['build']} is given twice")
        seen.add(key)
        rows.append(row)
    return rows


def thousands(number):
    return f"{number:,}"


def cache_entries(build):
    entries = {}
    try:
        with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
            for line in cache:
                match = re.match(r"^([A-Za-z_0-9]+):[A-Z]+=(.*)$", line.rstrip("\n"))
                if match:
                    entries[match.group(1)] = match.group(2)
    except FileNotFoundError:
        pass
    return entries


def test_counts(build):
    """{label: count} from ctest's list, or None when ctest cannot list them all."""
    if not os.path.exists(os.path.join(build, "CTestTestfile.cmake")):
        return None
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                             capture_output=True, text=True, check=False)
    if listing.returncode != 0:
        print(f"measured_figures: ctest cannot list the tests of {build}:\n{listing.stderr}", file=sys.stderr)
        return None
    counts = {}
    for test in json.loads(listing.stdout)["tests"]:
        if test["name"].endswith("_NOT_BUILT"):
            print(f"measured_figures: {build}: {test['name']}: build the tests first; no counts taken",
                  file=sys.stderr)
            return None
        labels = [p["value"] for p in test.get("properties", []) if p["name"] == "LABELS"]
        for label in (labels[0] if labels else ["(no label)"]):
            counts[label] = counts.get(label, 0) + 1
    return counts


def measure(build, date):
    """The rows one build folder gives."""
    cache = cache_entries(build)
    version = cache.get("BOOT_SETUP_VERSION") or cache.get("CMAKE_PROJECT_VERSION")
    if not version:
        sys.exit(f"{build} is no configured build folder of this project (no BOOT_SETUP_VERSION)")
    name = os.path.basename(os.path.normpath(build))
    rows = []

    def add(figure, value):
        rows.append({"figure": figure, "build": name, "value": value, "date": date, "version": version})

    program = os.path.join(build, "boot_setup")
    if cache.get("CMAKE_BUILD_TYPE") == "MinSizeRel" and os.path.isfile(program):
        add(BOOT_SETUP_SIZE, thousands(os.path.getsize(program)) + " B")
    page = os.path.join(build, "player-settings.html")
    if os.path.isfile(page):
        add(PAGE_SIZE, thousands(os.path.getsize(page)) + " B")
    for label, count in sorted((test_counts(build) or {}).items()):
        add(TESTS.format(label), thousands(count))
    if not rows:
        print(f"measured_figures: {build} gave no figure", file=sys.stderr)
    return rows


def write(document, builds, date):
    with open(document, encoding="utf-8") as file:
        text = file.read()
    before, section, after = split_document(text, document)
    rows = parse(section, document)
    measured = [row for build in builds for row in measure(build, date)]
    names = {row["build"] for row in measured}
    kept = [row for row in rows if row["build"] not in names]
    new = render(kept + measured)
    if new != section:
        with open(document, "w", encoding="utf-8") as file:
            file.write(before + new + after)
        print(f"measured_figures: {document}: {len(measured)} figures from {len(names)} build folder(s) written")
    return 0


def check(document):
    with open(document, encoding="utf-8") as file:
        _, section, _ = split_document(file.read(), document)
    if section != render(parse(section, document)):
        print(f"{document}: the measured figures are not as measured_figures.py writes them "
              f"(order or form); write them again:\n  docs/generator/measured_figures.py write "
              f"{document} BUILD_DIR...")
        return 1
    return 0


FIGURE = re.compile(r"(?<![\w.-])\d+(?:[,.]\d+)*(?:[–-]\d+(?:[,.]\d+)*)? (?:ms|s|min|minutes?|B|KB|MB|GB|KiB|MiB|GiB)\b(?!-)")
MEASURED = re.compile(r"\b(took|takes?|taking|measured|median|timed|load|a second|of CPU|wall time|lasts?|lasted|about|in all)\b")
DATE = re.compile(r"\b20\d\d-\d\d-\d\d\b")
SENTENCE = re.compile(r"(?<=[.:;])\s+(?=[A-Z(`*|-])")


def blocks(text):
    """The document's paragraphs, tables and list items, without code blocks
    and generated sections, each with the paragraph before it."""
    out, current, fenced, generated = [], [], False, False
    for line in text.splitlines():
        if line.startswith("```"):
            fenced = not fenced
            continue
        if re.match(r"^<!-- .*(generated|written from build folders).* -->$", line):
            generated = True
        if line.startswith("<!-- end of "):
            generated = False
            continue
        if fenced or generated:
            continue
        if line.strip() == "" or line.startswith("#"):
            if current:
                out.append("\n".join(current))
            current = []
            continue
        current.append(line)
    if current:
        out.append("\n".join(current))
    return out


def undated(exemptions_file, documents):
    exempt = {}
    with open(exemptions_file, encoding="utf-8") as file:
        for line in file:
            line = line.split("#", 1)[0].strip()
            if line:
                document, figure = line.split(None, 1)
                exempt.setdefault(document, set()).add(figure.strip())
    failures = 0
    for document in documents:
        with open(document, encoding="utf-8") as file:
            text = file.read()
        name = os.path.relpath(document, os.path.dirname(os.path.dirname(os.path.abspath(exemptions_file))))
        name = name if not name.startswith("..") else document
        allowed = exempt.get(os.path.basename(document), set())
        introduction = ""  # the paragraph a table follows
        for block in blocks(text):
            table = block.startswith("|")
            dated = DATE.search(block) or (table and DATE.search(introduction))
            if not dated:
                for sentence in SENTENCE.split(block):
                    figures = [f for f in FIGURE.findall(sentence) if f not in allowed]
                    if figures and MEASURED.search(sentence):
                        print(f"{document}: {', '.join(figures)} with no date: "
                              f"{' '.join(sentence.split())[:160]}")
                        failures += 1
            if not table:
                introduction = block
    print(f"undated figures: {failures} in {len(documents)} documents")
    return 1 if failures else 0


def main(arguments):
    if len(arguments) >= 2 and arguments[0] == "write":
        date = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d")
        if "--date" in arguments:
            at = arguments.index("--date")
            date = arguments[at + 1]
            arguments = arguments[:at] + arguments[at + 2:]
        if not re.fullmatch(r"\d{4}-\d{2}-\d{2}", date):
            sys.exit("--date takes YYYY-MM-DD")
        return write(arguments[1], arguments[2:], date)
    if len(arguments) == 2 and arguments[0] == "check":
        return check(arguments[1])
    if len(arguments) >= 3 and arguments[0] == "undated":
        return undated(arguments[1], arguments[2:])
    print(__doc__.split("\n\n")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
