#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Every option the documents give a program is one the program takes.

    doc_options.py SOURCE_DIR BUILD_DIR DOCUMENT...

Reads the documents' code spans and code blocks for a command line of
player_settings ("player_settings check FILE --record RECORD", or a span
that starts with one of its commands, "show --reveal-secrets") and of the
project's scripts ("tools/crash-states --boots 2", "bench/web-page
--build-dir DIR"), and looks each option up where the program says what it
takes: "player_settings COMMAND --help" (or "player_settings --help" for an
option before any command), and for a script the header comment its --help
prints. A document that names an option the program does not list, or a
command player_settings does not have, fails the test with the line."""
import os
import re
import subprocess
import sys

SOURCE, BUILD, DOCUMENTS = sys.argv[1], sys.argv[2], sys.argv[3:]
PLAYER_SETTINGS = os.path.join(BUILD, "player_settings")
OPTION = re.compile(r"^--?[a-zA-Z][a-zA-Z0-9-]*$")
SCRIPT = re.compile(r"^(?:\./)?((?:tools|bench)/[a-z][a-z-]*)$")
ENDS_COMMAND = {"|", "||", "&&", ";", "#", ">", "<", "2>&1", "&"}


def help_text(*arguments):
    result = subprocess.run([PLAYER_SETTINGS, *arguments], capture_output=True, text=True, check=False)
    return result.returncode, result.stdout + result.stderr


def header_comment(script):
    """What a script's --help prints: the comment at its top, after its first
    line, its usage() function, or a Python script's docstring."""
    lines = []
    with open(os.path.join(SOURCE, script), encoding="utf-8") as file:
        for number, line in enumerate(file):
            if number == 0 and line.startswith("#!"):
                continue
            if not line.startswith("#"):
                break
            lines.append(line)
    text = "".join(lines)
    with open(os.path.join(SOURCE, script), encoding="utf-8") as file:
        whole = file.read()
    # A script whose --help prints a usage() function instead: that text too.
    usage = re.search(r"^usage\(\) \{\n(.*?)^\}", whole, re.MULTILINE | re.DOTALL)
    if usage:
        text += usage.group(1)
    # A Python script's help is its module's docstring.
    docstring = re.match(r'(?:#[^\n]*\n)*"""(.*?)"""', whole, re.DOTALL)
    if docstring:
        text += docstring.group(1)
    # A script that hands options on to another ("[device-sandbox options]")
    # takes that one's too.
    for other in re.findall(r"\[([a-z][a-z-]*) options\]", text):
        if os.path.isfile(os.path.join(SOURCE, "tools", other)) and other != os.path.basename(script):
            text += header_comment(os.path.join("tools", other))
    return text


_, general_help = help_text("--help")
commands_part = general_help.split("Commands:", 1)[1] if "Commands:" in general_help else ""
COMMANDS = set(re.findall(r"^  ([a-z][a-z-]*) ", commands_part, re.MULTILINE))
if not COMMANDS:
    sys.exit(f"{PLAYER_SETTINGS} --help lists no command:\n{general_help}")
helps = {}


def takes(program, command, option):
    """Whether PROGRAM (and its COMMAND) lists OPTION, or why not."""
    if program == "player_settings":
        key = command or ""
        if key not in helps:
            helps[key] = help_text(command, "--help") if command else help_text("--help")
        status, text = helps[key]
        if command and status != 0:
            return f"player_settings has no command {command}"
    else:
        if not os.path.isfile(os.path.join(SOURCE, program)):
            return f"there is no {program}"
        if program not in helps:
            helps[program] = (0, header_comment(program))
        text = helps[program][1]
    if re.search(r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", text):
        return None
    where = f"player_settings {command} --help" if program == "player_settings" and command else (
        "player_settings --help" if program == "player_settings" else f"{program}'s header comment")
    return f"{option} is not in {where}"


def command_lines(text):
    """Each code span and each code block line, with its line number."""
    fenced = False
    paragraph, start = [], 0
    for number, line in enumerate(text.splitlines() + [""], start=1):
        if line.startswith("```"):
            fenced = not fenced
            continue
        if fenced:
            yield number, line
            continue
        if line.strip():
            if not paragraph:
                start = number
            paragraph.append(line)
            continue
        for span in re.findall(r"`([^`]+)`", " ".join(paragraph)):
            yield start, span
        paragraph = []


def mentions(line):
    """(program, command, option) for each option named on a command line."""
    words = line.split()
    for at, word in enumerate(words):
        program = None
        if word == "player_settings" or (word.endswith("/player_settings") and not word.startswith("/")):
            program, rest = "player_settings", words[at + 1:]
        elif SCRIPT.match(word):
            program, rest = SCRIPT.match(word).group(1), words[at + 1:]
        elif at == 0 and word in COMMANDS:
            program, rest = "player_settings", words
        if program is None:
            continue
        command = None
        for position, argument in enumerate(rest):
            if argument in ENDS_COMMAND or argument.startswith("#"):
                break
            argument = argument.rstrip(",.)").split("=", 1)[0]
            if OPTION.match(argument):
                if argument not in ("--help", "-h"):
                    yield program, command, argument
            elif program == "player_settings" and position == 0 and re.fullmatch(r"[A-Z_]+", argument):
                break  # "player_settings COMMAND --option": a form, no command of its own
            elif program == "player_settings" and command is None and position == 0 and argument in COMMANDS:
                command = argument
            elif program == "player_settings" and command is None and position == 0 and re.fullmatch(r"[a-z][a-z-]+", argument):
                yield program, argument, None
        return


failures = checked = 0
for document in DOCUMENTS:
    with open(document, encoding="utf-8") as file:
        text = file.read()
    for number, line in command_lines(text):
        for program, command, option in mentions(line):
            if option is None:
                fault = f"player_settings has no command {command}" if command not in COMMANDS else None
            else:
                fault = takes(program, command, option)
                checked += 1
            if fault:
                failures += 1
                print(f"{os.path.relpath(document, SOURCE)}:{number}: {fault}: {line.strip()[:140]}")
print(f"options in the documents: {checked} checked, {failures} not taken")
sys.exit(1 if failures or checked == 0 else 0)
