#pragma once
// Objects that name their own property pages: the class identifiers, as
// registry-format GUID text, in the order the sheet shows them.
#include <string>
#include <vector>

#include "platform/com/Unknown.h"

struct ISpecifyPropertyPages : IUnknown {
    static constexpr IID iid = kv::com::guid("{B196B28B-BAB4-101A-B69C-00AA00341D07}");
    using Base = IUnknown;
    virtual std::vector<std::string> pageIds() = 0;
};
