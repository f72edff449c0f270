#!/usr/bin/env python3
"""Turns ids.tsv (name, tab, id, tab, kinds) into the header of named identifiers.

Usage: generate_ids.py <ids.tsv> <Kestrava.ui.xml> <strings.tsv> <output header>

Kinds (comma-separated) say what the number identifies: resource (menu, toolbar,
accelerator table or document template), command, pane, control, timer, string. One number
may carry several kinds under one name (a command and its prompt string share it).
The generator fails when a menu, toolbar or accelerator table of the resource script,
one of their commands, or an entry of the string table has no name, so that code never
needs the bare number.
"""
import re
import sys
import xml.etree.ElementTree as ET

KINDS = ("resource", "command", "pane", "control", "timer", "string")
TITLES = {
    "resource": "Menu, toolbar, accelerator and document-template resources",
    "command": "Commands of menus, toolbars, accelerators and context menus",
    "pane": "Docking panes and dialog bars",
    "control": "Controls and framework windows",
    "timer": "Window timers",
    "string": "Strings of the string table and of the language packages",
}
NAME = re.compile(r"^[A-Z][A-Z0-9_]*$")


def read_ids(path):
    rows, names = [], set()
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if number == 1 or not line.strip():
                continue
            fields = line.split("\t")
            if len(fields) != 3 or not fields[1].isdigit():
                sys.exit("%s:%d: expected <name> TAB <id> TAB <kinds>" % (path, number))
            name, ident, kinds = fields[0], int(fields[1]), fields[2].split(",")
            if not NAME.match(name):
                sys.exit("%s:%d: '%s' is not an identifier name (capitals, digits, _)" % (path, number, name))
            if name in names:
                sys.exit("%s:%d: name %s given twice" % (path, number, name))
            bad = [k for k in kinds if k not in KINDS]
            if bad:
                sys.exit("%s:%d: unknown kind '%s' (one of %s)" % (path, number, bad[0], ", ".join(KINDS)))
            names.add(name)
            rows.append((name, ident, kinds))
    return rows


def script_ids(path, tags):
    ids = set()
    for element in ET.parse(path).getroot().iter():
        if element.tag in tags and element.get("id"):
            ids.add(int(element.get("id")))
    return ids


def string_ids(path):
    ids = set()
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            field = line.split("\t", 1)[0]
            if number > 1 and field.isdigit():
                ids.add(int(field))
    return ids


def main(ids_path, ui_path, strings_path, target):
    rows = read_ids(ids_path)
    named = {k: {i for _, i, kinds in rows if k in kinds} for k in KINDS}
    missing = sorted(script_ids(ui_path, ("Menu", "Toolbar", "Accelerators")) - named["resource"])
    if missing:
        sys.exit("%s: menus, toolbars or accelerator tables %s of %s have no name (add them with kind resource)"
                 % (ids_path, ", ".join(map(str, missing)), ui_path))
    missing = sorted(script_ids(ui_path, ("Item", "Button", "Key")) - named["command"])
    if missing:
        sys.exit("%s: commands %s of %s have no name (add them with kind command)"
                 % (ids_path, ", ".join(map(str, missing)), ui_path))
    missing = sorted(string_ids(strings_path) - named["string"])
    if missing:
        sys.exit("%s: strings %s of %s have no name (add them with kind string)"
                 % (ids_path, ", ".join(map(str, missing)), strings_path))
    with open(target, "w", encoding="utf-8") as out:
        out.write("#pragma once\n// Generated from resources/ids/ids.tsv; do not edit.\n")
        out.write("// The program's resource, command, pane, control and string identifiers by name.\n\n")
        out.write("namespace kv::ids {\n")
        for kind in KINDS:
            section = sorted((i, n) for n, i, kinds in rows if kinds[0] == kind)
            if not section:
                continue
            out.write("\n// %s.\n" % TITLES[kind])
            for ident, name in section:
                out.write("inline constexpr int %s = %d;\n" % (name, ident))
        out.write("\n}  // namespace kv::ids\n")


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    main(*sys.argv[1:])
