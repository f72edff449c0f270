#pragma once
// The relates of a layer or a stand-alone table, in the order they were
// made, and their stored form <Relates><Relate .../></Relates>.
#include <pugixml.hpp>
#include <vector>

#include "engine/sources/IRelates.h"
#include "platform/com/ComPtr.h"

namespace kv::engine {

class RelateList {
public:
    void add(IRelate* relate);
    int32_t count() const { return int32_t(relates_.size()); }
    // Raises E_INVALIDARG for an index out of range.
    kv::com::ComPtr<IRelate> at(int32_t index) const;
    void remove(int32_t index);
    void clear() { relates_.clear(); }
    // Writes nothing without relates.
    void save(pugi::xml_node parent) const;
    // The relates stored under parent.
    static RelateList load(pugi::xml_node parent);

private:
    std::vector<kv::com::ComPtr<IRelate>> relates_;
};

}  // namespace kv::engine
