/*
 * Filters names as they are added, so indexes follow call order and run without gaps over the kept
 * names alone.
 */
#include "filegdb/component/NameCollection.h"

#include "platform/com/AsciiChars.h"

namespace kv::filegdb {

bool NameCollection::dropped(const std::string& name)
{
    static const char* const systemTables[] = {"KvLayerInformation", "KvLayerAttachment", "KvParcelInformation",
                                               "KvRasterInformation", "KvTopologyInformation"};
    for (const char* t : systemTables)
        if (kv::com::asciiEqualsNoCase(name, t)) return true;
    return kv::com::asciiStartsWithNoCase(name, "block_") || kv::com::asciiStartsWithNoCase(name, "aux_");
}

int32_t NameCollection::add(const std::string& name)
{
    // A dropped name leaves the list untouched; a repeated name is appended again under a new
    // index.
    if (dropped(name)) return -1;
    names_.push_back(name);
    return static_cast<int32_t>(names_.size()) - 1;
}

}  // namespace kv::filegdb
