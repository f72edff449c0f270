#!/usr/bin/env python3
"""Fails when a C++ source writes one of the program's identifiers as a bare number.

Usage: check_bare_ids.py <source root>
       check_bare_ids.py --self-test

Resource, command, pane, control and string identifiers have names in
resources/ids/ids.tsv, compiled into the generated header resources/ids/Ids.h
(namespace kv::ids). Every decimal integer in the identifier ranges below, in code
or in a comment, must be written by its name. String literals (and quoted text in
comments) are not read: they hold data (resource scripts, registry paths, file
contents), not code. A number in the ranges that is not an identifier (a timeout, a
count, an EPSG code) goes into ALLOWED with the reason.
"""
import os
import re
import sys

# Where the identifiers live: program strings and commands, and the framework's
# (standard commands, framework windows and strings, system commands and messages).
RANGES = [(29000, 41999), (57344, 61951)]

# Numbers in the ranges that are not identifiers: (number, files it may appear in
# (path prefixes; empty for everywhere), reason).
ALLOWED = [
    (30000, (), "a count or a time in milliseconds (nesting depths, process timeouts, scale denominators)"),
    (32767, (), "the largest 16-bit signed integer"),
    (32768, (), "2^15, a buffer or chunk size and the 16-bit signed range"),
    (36524, ("platform/com/CivilDate.cpp",), "days in a Gregorian century (date conversion)"),
    (36526, ("tests/platform/com/",), "the OLE date of 2000-01-01"),
    (36527, ("tests/platform/com/",), "the OLE date of 2000-01-02"),
    (60000, (), "a minute in milliseconds"),
    (32617, ("tests/engine/",), "EPSG code of UTM zone 17N"),
    (32631, ("tests/engine/",), "EPSG code of UTM zone 31N"),
    (32633, ("tests/engine/", "tests/tools/"), "EPSG code of UTM zone 33N"),
    (32632, ("tests/filegdb/",), "EPSG code of UTM zone 32N"),
    (31985, ("tests/engine/",), "EPSG code of SIRGAS 2000 / UTM zone 25S (the Landsat sample scene)"),
    (34000, ("tests/platform/framework/SeamAndMessagesTest.cpp",), "an arbitrary window-timer id of the test"),
    (35000, ("tests/",), "a scale denominator"),
    (40000, ("tests/",), "a scale denominator"),
    (32000, ("app/CExpMapDialog.cpp",), "the highest export resolution in dots per inch"),
    (33417, ("automation/CKvMap.cpp", "tests/automation/"),
     "the message plug-ins send the map view object to show a feature in the identify pane (no command of the program)"),
]
SUFFIXES = (".cpp", ".cc", ".c", ".h", ".hpp", ".inc")
QUOTED = re.compile(r'"[^"\n]*"')
NUMBER = re.compile(r"(?<![\w.'])(\d+)[uUlL]*(?![\w.'])")


def blank(text):
    """Spaces in place of text (of a match or a string), lines and offsets kept."""
    text = text if isinstance(text, str) else text.group(0)
    return re.sub(r"[^\n]", " ", text)


def code_and_comments(text):
    """The text with every string and character literal blanked (offsets kept)."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(QUOTED.sub(blank, text[i:j]))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(QUOTED.sub(blank, text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")) \
                or c in "uUL8" and re.match(r'(?:u8|u|U|L)R"', text[i:i + 4]) and (i == 0 or not text[i - 1].isalnum()):
            q = text.index('"', i)
            p = text.find("(", q)
            delim = text[q + 1:p]
            j = text.find(")" + delim + '"', p)
            j = n if j < 0 else j + len(delim) + 2
            out.append(blank(text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(blank(text[i:j + 1]))
            i = j + 1
        else:
            j = i
            while j < n and text[j] not in "/\"'R" and not (text[j] in "uUL8" and j + 1 < n and text[j + 1] in "R8\""):
                j += 1
            if j == i:
                j = i + 1
            out.append(text[i:j])
            i = j
    return "".join(out)


def names(root):
    by_id = {}
    path = os.path.join(root, "resources", "ids", "ids.tsv")
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f.readlines()[1:]:
                fields = line.rstrip("\n").split("\t")
                if len(fields) >= 2 and fields[1].isdigit():
                    by_id.setdefault(int(fields[1]), []).append(fields[0])
    return by_id


def allowed(number, rel):
    return any(number == a and (not where or any(rel.startswith(w) for w in where)) for a, where, _ in ALLOWED)


def bare_numbers(text, rel):
    """(line, number) of every bare identifier number of a source text."""
    code = code_and_comments(text)
    for m in NUMBER.finditer(code):
        number = int(m.group(1))
        if any(lo <= number <= hi for lo, hi in RANGES) and not allowed(number, rel):
            yield code.count("\n", 0, m.start()) + 1, number


def self_test():
    """The scanner finds ids in code and comments and skips literals and other numbers."""
    text = (
        'onCommand(32783, f);  // Map View 32785\n'
        'const char* s = "57600 \\" 32790"; char c = \'3\';\n'
        'auto x = R"xml(<Item id="57601"/>)xml"; double d = 32791.5; long n = 32792L;\n'
        '/* a "57602" quoted, 57603 not */ int k = 0x8000 + 132783 + 28000 + 30000;\n'
        'auto y = u8R"(57604)" + 57605u;\n'
    )
    got = list(bare_numbers(text, "app/X.cpp"))
    want = [(1, 32783), (1, 32785), (3, 32792), (4, 57603), (5, 57605)]
    if got != want:
        print(f"self-test: found {got}, expected {want}")
        return 1
    print("ids: the scanner passes its self-test")
    return 0


def main():
    if sys.argv[1] == "--self-test":
        return self_test()
    root = os.path.abspath(sys.argv[1])
    by_id = names(root)
    errors = []
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        dirnames[:] = sorted(d for d in dirnames
                             if not d.startswith(".") and not (rel_dir == "." and d.startswith("build")))
        for name in sorted(filenames):
            if not name.endswith(SUFFIXES):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for line, number in bare_numbers(text, rel):
                hint = (" (kv::ids::" + " or ".join(by_id[number]) + ")") if number in by_id else \
                    " (name it in resources/ids/ids.tsv, or allow it in cmake/check_bare_ids.py with the reason)"
                errors.append(f"{rel}:{line}: bare identifier number {number}; write its name{hint}")
    for e in errors:
        print(e)
    if errors:
        print(f"{len(errors)} bare identifier number(s); names are in resources/ids/ids.tsv")
        return 1
    print("ids: no bare identifier numbers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
