// Registry hive files as found in the user's config folder: parsed into a key
// tree, written back as text, and that text parses again to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/registry/Hive.h"

using namespace kv::registry::detail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Hive hive("unused.hive");
    std::string error;
    if (!Hive::parse(text, *hive.root(), &error)) return 0;
    const std::string written = hive.serialize();
    Hive again("unused.hive");
    if (!Hive::parse(written, *again.root(), &error)) std::abort();
    if (again.serialize() != written) std::abort();
    return 0;
}
