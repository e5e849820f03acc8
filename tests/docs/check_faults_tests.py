#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The Ovix authors
"""Checks that every test docs/FAULTS.md names as the proof of a row exists.

Each table row's last cell names files in backquotes (`tests/app/test_x.cpp`), then the tests
within the file last named (`someTest`, `Suite.Case`, `someTest(row name)`), and rows of a
table-driven test (row "text", rows "a" and "b", (rows NameA, NameB)). "same" carries the file of
the first file of the rows above it. A file must exist; a test's names and a row's name must appear in that file.
Prints one line per missing name and exits 1 when any is missing.

Usage: check_faults_tests.py SOURCE_DIR [FAULTS_FILE]
"""
import os
import re
import sys


def cells(line):
    parts = line.strip().split("|")
    return [p.strip() for p in parts[1:-1]]


def words_in(text, name):
    return re.search(r"(?<![A-Za-z0-9_])" + re.escape(name) + r"(?![A-Za-z0-9_])", text) is not None


def case_named(text, name):
    """A table case GoogleTest names after its text: every character but a letter or digit an "_"."""
    if "_" not in name:
        return False
    pattern = '"' + "".join("[^A-Za-z0-9]" if c == "_" else re.escape(c) for c in name) + '"'
    return re.search(pattern, text) is not None


def is_repo_path(item):
    return "/" in item and not item.startswith(("/", "-", ".")) and " " not in item


def check(source_dir, faults_path):
    problems = []
    current = None
    first = None
    texts = {}

    def text_of(rel):
        if rel not in texts:
            with open(os.path.join(source_dir, rel), encoding="utf-8", errors="replace") as f:
                texts[rel] = f.read()
        return texts[rel]

    with open(faults_path, encoding="utf-8") as f:
        lines = f.readlines()
    for number, line in enumerate(lines, 1):
        if not line.startswith("|"):
            # A paragraph before a table may name the file its rows' cases live in.
            named = [i for i in re.findall(r"`([^`]+)`", line) if is_repo_path(i) and i.startswith("tests/")]
            if named:
                current = first = named[-1]
            continue
        row = cells(line)
        if len(row) < 3 or row[-1] in ("Proved by", "") or set(row[-1]) <= set("-"):
            continue
        proof = row[-1]
        where = f"{os.path.basename(faults_path)}:{number}"
        # Backquoted items inside parentheses name a target or a test run, not a test function.
        proof = re.sub(r"\(\s*(?:test\s+)?`[^`]*`\s*\)", "", proof)
        # Read in order: a row named after a file belongs to that file, not to one named later.
        token = re.compile(r'`(?P<item>[^`]+)`'
                           r'|\brows?\s+(?P<quoted>(?:"[^"]+"(?:,\s*|\s+and\s+)?)+)'
                           r'|\(rows?\s+(?P<listed>[A-Za-z0-9_]+(?:,\s*[A-Za-z0-9_]+)*)\)')
        # "same" points back to the file the chain of rows above started from.
        if proof.startswith("same"):
            current = first
        else:
            first = None
        for m in token.finditer(proof):
            item, quoted, listed = m.group("item"), m.group("quoted"), m.group("listed")
            if item is not None and is_repo_path(item):
                current = item
                if first is None:
                    first = item
                if not os.path.exists(os.path.join(source_dir, item)):
                    problems.append(f"{where}: no file {item}")
                    current = None
                continue
            if item is not None and item.startswith(("/", "-")):
                continue  # a system path or an option quoted in the prose, not a test
            if current is None:
                problems.append(f"{where}: {m.group(0)} names no file before it")
                continue
            text = text_of(current)
            if item is not None:
                parts = re.fullmatch(r"([\w.]*)\s*(?:\((.*)\))?", item)
                if not parts:
                    problems.append(f"{where}: cannot read the test name `{item}`")
                    continue
                for name in filter(None, parts.group(1).split(".")):
                    if not words_in(text, name) and not case_named(text, name):
                        problems.append(f"{where}: {current} has no test `{name}`")
                rownames = [parts.group(2)] if parts.group(2) else []
            elif quoted is not None:
                rownames = re.findall(r'"([^"]+)"', quoted)
            else:
                rownames = []
                for name in re.split(r",\s*", listed):
                    if not words_in(text, name):
                        problems.append(f"{where}: {current} has no row {name}")
            # A row is named by its case's text, or by the text its case's name starts with.
            for rowname in rownames:
                if f'"{rowname}' not in text:
                    problems.append(f'{where}: {current} has no row "{rowname}"')
    return problems


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    source_dir = argv[1]
    faults = argv[2] if len(argv) == 3 else os.path.join(source_dir, "docs", "FAULTS.md")
    problems = check(source_dir, faults)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
