/*
 * Counts the objects being read inside one another on each thread and refuses to go past
 * kMaxLevels.
 */
#include "engine/persist/LoadNesting.h"

#include <string>

#include "engine/persist/PersistXML.h"
#include "platform/com/ComError.h"

namespace kv::persist {

namespace {
thread_local int t_level = 0;
}

LoadNesting::LoadNesting()
{
    // Tested before counting: the 257th level throws with t_level still 256, as no destructor
    // follows a throwing constructor.
    if (t_level >= kMaxLevels)
        throw kv::com::ComError(E_INVALIDARG, IPersistXML::iid,
                                "Stored objects are nested more than " + std::to_string(kMaxLevels) +
                                    " levels deep; the file is damaged or was not written by this program.");
    ++t_level;
}

LoadNesting::~LoadNesting() { --t_level; }

}  // namespace kv::persist
