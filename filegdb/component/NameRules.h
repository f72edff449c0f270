#pragma once
// Names of new tables, feature classes, feature datasets and fields in a
// geodatabase: valid (no leading digit, no reserved word, no reserved prefix)
// and unique.
#include <string>
#include <vector>

#include "filegdb/api/GdbDefinitions.h"

namespace kv::filegdb {

// A name starting with a decimal digit gets "_" in front.
std::string applyDigitRule(const std::string& name);

// A reserved word (compared without case) gets "_" appended; otherwise, with
// `prefixRule`, a name beginning with "sde_", "gdb_" or "delta_" (with case)
// gets "_" in front.
std::string makeValidFieldName(const std::string& name, bool prefixRule);

// The name a source field gets in a new class: the reserved words renamed,
// and what the driver changes besides (a leading digit gets "_" in front,
// characters other than ASCII letters, digits and "_" become "_").
std::string storedFieldName(const std::string& name);

// The name, or (from `start` on, when start > 0) "name_N" with N rising until
// no listed name equals it without regard to case.
std::string makeUniqueName(const std::string& name, const std::vector<std::string>& taken, int start);

// The stored field type for a source field of Variant type `vt` with
// `decimals` and `length` (the rules of field conversion), and its length.
GdbFieldType storedFieldType(int vt, int decimals, int length);
int storedFieldLength(GdbFieldType type, int sourceLength);

}  // namespace kv::filegdb
