#pragma once
// A layer's definition query narrows every search of its class: the filter
// handed to the class must pass both the caller's filter and the query.
#include <string>

#include "engine/data/IFeatureFilter.h"
#include "platform/com/ComPtr.h"

namespace kv::engine {

// The filter that passes what `filter` passes (none = everything) and what
// `where` passes. An empty `where` gives `filter` itself. Filters of the engine
// come back as one filter with both clauses, so the data source still applies
// them; a filter of the caller's own is wrapped. A malformed clause raises the
// parser's error. Sub-fields, when given, name the only fields a search needs
// (a filter of the engine then comes back as a new filter that reads those).
kv::com::ComPtr<IFeatureFilter> restrictFilter(IFeatureFilter* filter, const std::string& where,
                                               const std::string& subFields = {});

}  // namespace kv::engine
