#pragma once
// The coordinate systems PROJ's database knows (geographic 2D and projected,
// every authority, deprecated ones included), read once, for browsing by
// kind and area and for searching by name or code.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/geometry/ISpatialReference.h"

namespace kv::engine {

struct CoordinateSystemEntry {
    std::string authority;  // "EPSG", "ESRI", "IGNF", ...
    std::string code;       // as the authority writes it
    std::string name;
    bool projected = false;
    bool deprecated = false;
    std::string area;       // the area of use as the database words it
    std::string areaGroup;  // its leading part ("Europe", "USA", "World"), or the celestial body
    std::string method;     // projection method of a projected system
    std::string authorityCode() const { return authority + ":" + code; }
};

// The whole list, ordered by kind, area group and name. Read on first use
// (thread-safe); empty when PROJ's database cannot be opened.
const std::vector<CoordinateSystemEntry>& coordinateSystemCatalog();

// Entries for a typed text, best first, at most limit: a number finds that
// code under every authority, "AUTH:CODE" that entry; otherwise every word of
// the text must occur in the name (any case), or the text in the area.
std::vector<const CoordinateSystemEntry*> searchCoordinateSystems(std::string_view text, size_t limit = 500);

// The catalogue entry of a system made from it (none when it cannot be made).
kv::com::ComPtr<ISpatialReference> spatialReferenceFromEntry(const CoordinateSystemEntry& entry);

}  // namespace kv::engine
