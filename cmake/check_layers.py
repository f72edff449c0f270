#!/usr/bin/env python3
"""Fails when an include or a declared dependency crosses the layers the wrong way.

Usage: check_layers.py <units file written by cmake/KvModule.cmake> <source root>

Every line of the units file is "kind|target|folder|files|deps" (lists joined by
commas): a kv_module (kind "module") owns its folder and the sub-folders without a
unit of their own; tests, benchmarks and fuzzers own their files. Rules:
  1. A top-level folder may depend only on the folders ALLOWED lists for it
     (its own included); sub-folders of one layer may not depend on each other in a cycle.
  2. A module's file includes headers only of its own module and of the kv_ modules
     its DEPS lists (a header reached through another module must still be listed).
  3. A test, benchmark or fuzzer includes headers only of what it links, at any depth.
"""
import os
import re
import sys
from collections import defaultdict

# Who may depend on whom: platform <- engine <- common <- document <- app and the
# subsystems; among the subsystems, each needs only those its order of building puts
# before it (automation, panes and layout need the frame and the document; tables
# need the panes; ...). filegdb is a component of its own that needs the common layer.
BASE = ["resources", "platform", "engine", "common"]
ALLOWED = {
    "resources": [],
    "platform": ["resources"],
    "engine": ["resources", "platform"],
    "common": ["resources", "platform", "engine"],
    "document": BASE,
    "app": BASE + ["document"],
    "automation": BASE + ["document", "app"],
    "panes": BASE + ["document", "app"],
    "layout": BASE + ["document", "app"],
    "tables": BASE + ["document", "app", "automation", "panes"],
    "windows": BASE + ["document", "app", "automation", "panes", "tables"],
    "editing": BASE + ["document", "app", "automation", "panes", "tables"],
    "tools": BASE + ["document", "app", "automation", "panes", "tables"],
    "legacy": BASE + ["document", "app", "automation", "panes", "layout"],
    "filegdb": ["resources", "platform", "engine", "common"],
    # Extensions are made as outside libraries are: interface headers and the object layer only.
    "extensions": ["resources", "platform", "engine"],
}
# Tests may use every layer; what each test links still bounds its includes.
ALLOWED["tests"] = list(ALLOWED)
SOURCE_SUFFIXES = (".cpp", ".c", ".h", ".hpp", ".inc")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include\s*[<"]([^>"]+)[>"]', re.M)


class Unit:
    def __init__(self, kind, target, folder, files, deps):
        self.kind, self.target, self.folder = kind, target, folder
        self.files = set(files)
        self.deps = [d for d in deps if d]


def top(path):
    return path.split("/", 1)[0]


def read_units(path):
    units = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            kind, target, folder, files, deps = line.split("|")
            units.append(Unit(kind, target, folder, files.split(","), deps.split(",")))
    return units


def main():
    units_file, root = sys.argv[1], os.path.abspath(sys.argv[2])
    units = read_units(units_file)
    modules = {u.target: u for u in units if u.kind == "module"}
    by_file = {f: u for u in units for f in u.files if f}
    module_dirs = sorted((u.folder for u in modules.values()), key=len, reverse=True)
    dir_owner = {u.folder: u for u in modules.values()}
    errors = []

    def owner_module(path):
        """The module whose folder holds path (the deepest one), or None."""
        for d in module_dirs:
            if path.startswith(d + "/"):
                return dir_owner[d]
        return None

    def allowed(src_top, dst_top):
        return src_top == dst_top or dst_top in ALLOWED.get(src_top, [])

    # Rule 1 on declared dependencies, and no cycles inside a layer.
    for m in modules.values():
        if top(m.folder) not in ALLOWED:
            errors.append(f"{m.folder}: top-level folder '{top(m.folder)}' has no place in the layers of {__file__}")
        for d in m.deps:
            if d in modules and not allowed(top(m.folder), top(modules[d].folder)):
                errors.append(f"{m.folder}: {m.target} depends on {d} ({modules[d].folder}), a layer it may not use")
    state = {}

    def visit(name, stack):
        state[name] = 1
        for d in modules[name].deps:
            if d not in modules:
                continue
            if state.get(d) == 1:
                cycle = stack[stack.index(d):] + [d] if d in stack else [name, d]
                errors.append("modules depend on each other in a cycle: " + " -> ".join(cycle))
            elif d not in state:
                visit(d, stack + [d])
        state[name] = 2

    for name in sorted(modules):
        if name not in state:
            visit(name, [name])

    closure_cache = {}

    def closure(deps):
        key = tuple(deps)
        if key not in closure_cache:
            seen, todo = set(), list(deps)
            while todo:
                d = todo.pop()
                if d in seen or d not in modules:
                    continue
                seen.add(d)
                todo.extend(modules[d].deps)
            closure_cache[key] = seen
        return closure_cache[key]

    # Rules 1 to 3 on every include of every file that a unit owns.
    unit_folders = sorted({u.folder for u in units}, key=len, reverse=True)
    folder_units = defaultdict(list)
    for u in units:
        folder_units[u.folder].append(u)
    for folder in sorted({top(u.folder) for u in units}):
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, folder)):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                rel = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
                unit = by_file.get(rel) or owner_module(rel)
                if unit is None:
                    # A test folder's helper files belong to the test made in that folder.
                    for d in unit_folders:
                        if rel.startswith(d + "/") and any(u.kind == "test" for u in folder_units[d]):
                            unit = next(u for u in folder_units[d] if u.kind == "test")
                            break
                if unit is None:
                    continue
                with open(os.path.join(dirpath, name), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for line_no, inc in ((text.count("\n", 0, m.start()) + 1, m.group(1)) for m in INCLUDE.finditer(text)):
                    dst_top = top(inc)
                    if "/" not in inc or dst_top not in ALLOWED:
                        continue  # a system header, or a file of the same folder
                    where = f"{rel}:{line_no}: #include \"{inc}\""
                    if not allowed(top(rel), dst_top):
                        errors.append(f"{where} crosses the layers the wrong way ({top(rel)} may not use {dst_top})")
                        continue
                    target = owner_module(inc)
                    if target is None or target is unit:
                        continue
                    if unit.kind == "module":
                        if target.target not in unit.deps:
                            errors.append(f"{where}: {unit.target} does not list {target.target} in its DEPS")
                    elif target.target not in closure(unit.deps):
                        errors.append(f"{where}: {unit.target} does not link {target.target}")
    for e in errors:
        print(e)
    if errors:
        print(f"{len(errors)} layering error(s); see the top of cmake/KvModule.cmake")
        return 1
    print(f"layers: {len(modules)} modules, {len(units) - len(modules)} other targets, includes follow their DEPS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
