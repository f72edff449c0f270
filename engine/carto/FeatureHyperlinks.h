#pragma once
// The hyperlinks of a layer's features: texts kept per feature id, in the
// order they were added, written into and read from the layer's XML.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace kv::engine {

class FeatureHyperlinks {
public:
    void add(int32_t featureId, const std::string& link);
    int32_t count(int32_t featureId) const;
    // Out of range: ComError E_INVALIDARG.
    const std::string& item(int32_t featureId, int32_t index) const;
    void removeFeature(int32_t featureId) { links_.erase(featureId); }
    void removeAll() { links_.clear(); }
    bool empty() const { return links_.empty(); }

    // <Hyperlinks><Link feature="12" text="..."/>...</Hyperlinks> under e;
    // nothing when there are none.
    void save(pugi::xml_node e) const;
    // Reads what save wrote (none when the element is absent); a link with a
    // missing or bad feature id raises ComError E_INVALIDARG.
    static FeatureHyperlinks load(pugi::xml_node e);

private:
    std::map<int32_t, std::vector<std::string>> links_;
};

}  // namespace kv::engine
