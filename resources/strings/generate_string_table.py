#!/usr/bin/env python3
"""Turns strings.tsv (id, tab, text; \\n \\t \\\\ escapes) into a sorted C++ table."""
import sys


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text) and text[i + 1] in "nt\\":
            out.append({"n": "\n", "t": "\t", "\\": "\\"}[text[i + 1]])
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def cxx_literal(text):
    data = text.encode("utf-8")
    parts = []
    for b in data:
        if b in (0x22, 0x5C) or b < 0x20 or b >= 0x7F or b == 0x3F:
            parts.append("\\%03o" % b)
        else:
            parts.append(chr(b))
    return '"' + "".join(parts) + '"'


def main(source, target):
    entries = {}
    with open(source, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if number == 1 or not line.strip():
                continue
            fields = line.split("\t")
            if len(fields) != 2 or not fields[0].isdigit():
                sys.exit("%s:%d: expected <id> TAB <text>" % (source, number))
            ident = int(fields[0])
            if ident in entries:
                sys.exit("%s:%d: identifier %d given twice" % (source, number, ident))
            entries[ident] = unescape(fields[1])
    with open(target, "w", encoding="utf-8") as out:
        out.write("// Generated from resources/strings/strings.tsv; do not edit.\n")
        out.write('#include "resources/strings/StringTable.h"\n\n#include <algorithm>\n#include <iterator>\n\n')
        out.write("namespace {\nstruct Entry {\n    uint32_t id;\n    std::string_view text;\n};\n")
        out.write("constexpr Entry kEntries[] = {\n")
        for ident in sorted(entries):
            out.write("    {%du, %s},\n" % (ident, cxx_literal(entries[ident])))
        out.write("};\n}  // namespace\n\nnamespace kv::resources {\n\n")
        out.write("std::optional<std::string_view> findString(uint32_t id)\n{\n")
        out.write("    const auto* end = std::end(kEntries);\n")
        out.write("    const auto* it = std::lower_bound(std::begin(kEntries), end, id,\n")
        out.write("                                      [](const Entry& e, uint32_t v) { return e.id < v; });\n")
        out.write("    if (it == end || it->id != id) return std::nullopt;\n    return it->text;\n}\n\n")
        out.write("}  // namespace kv::resources\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
