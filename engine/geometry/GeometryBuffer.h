#pragma once
// The coordinates of one geometry in flat arrays: every vertex's x,y in `xy`,
// Z and M (when present) in parallel arrays, paths (points, line strings,
// rings) as vertex offsets and parts (simple members) as path offsets. A buffer
// is reused across features so that readers do not allocate per feature.
#include <cstdint>
#include <vector>

#include "engine/geometry/WksTypes.h"

namespace kv::engine {

struct GeometryBuffer {
    GeometryType type = GeometryType::Unknown;  // of the whole geometry
    bool hasZ = false;
    bool hasM = false;
    std::vector<double> xy;              // x0, y0, x1, y1, ...
    std::vector<double> z;               // one per vertex when hasZ
    std::vector<double> m;               // one per vertex when hasM
    std::vector<uint32_t> pathStart;     // first vertex of each path, then the vertex count
    std::vector<uint32_t> partStart;     // first path of each part, then the path count
    std::vector<GeometryType> partType;  // Point, LineString or Polygon per part

    void clear()
    {
        type = GeometryType::Unknown;
        hasZ = hasM = false;
        xy.clear();
        z.clear();
        m.clear();
        pathStart.clear();
        partStart.clear();
        partType.clear();
    }
    size_t vertexCount() const { return xy.size() / 2; }
    size_t pathCount() const { return pathStart.empty() ? 0 : pathStart.size() - 1; }
    size_t partCount() const { return partStart.empty() ? 0 : partStart.size() - 1; }
    bool isEmpty() const { return xy.empty(); }
    // Vertex range [begin, end) of path i.
    uint32_t pathBegin(size_t i) const { return pathStart[i]; }
    uint32_t pathEnd(size_t i) const { return pathStart[i + 1]; }
    // Path range [begin, end) of part i.
    uint32_t partBegin(size_t i) const { return partStart[i]; }
    uint32_t partEnd(size_t i) const { return partStart[i + 1]; }

    // Building: startPart, then startPath and addVertex per path, then finish.
    void startPart(GeometryType t)
    {
        if (pathStart.empty()) pathStart.push_back(0);
        partStart.push_back(static_cast<uint32_t>(pathCount()));
        partType.push_back(t);
    }
    void endPath() { pathStart.push_back(static_cast<uint32_t>(vertexCount())); }
    void addVertex(double x, double y, double zv = 0, double mv = 0)
    {
        xy.push_back(x);
        xy.push_back(y);
        if (hasZ) z.push_back(zv);
        if (hasM) m.push_back(mv);
    }
    // Closes the part list; call once when all parts are added.
    void finish()
    {
        if (pathStart.empty()) pathStart.push_back(0);
        partStart.push_back(static_cast<uint32_t>(pathCount()));
    }

    WKSEnvelope extent() const;
};

}  // namespace kv::engine
