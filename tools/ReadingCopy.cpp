/*
 * Asks the class for IReadingCopy and returns its copy as a feature class, or null without that
 * interface.
 */
#include "tools/ReadingCopy.h"

#include "engine/data/IReadingCopy.h"
#include "platform/com/ComPtr.h"

namespace kv::tools {

kv::com::ComPtr<IFeatureClass> ReadingCopyOf(IFeatureClass* fc)
{
    auto copyable = kv::com::query<IReadingCopy>(fc);
    return copyable ? kv::com::query<IFeatureClass>(copyable->readingCopy().get()) : nullptr;
}

}  // namespace kv::tools
