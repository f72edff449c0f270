#pragma once
// Connects the class registry to the registry hive: classes, ProgIDs and
// component categories not registered in memory are read from
// HKEY_CURRENT_USER\Software\Classes, then HKEY_CLASSES_ROOT (the per-user entries
// first, as Windows merges them), and category changes are written under
// HKEY_CLASSES_ROOT. The program calls this once at start; a server library that
// needs no lookups does not, and so links no registry code.
namespace kv::com {

void useRegistryClassLookup();

}  // namespace kv::com
