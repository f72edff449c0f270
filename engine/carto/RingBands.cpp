#include "engine/carto/RingBands.h"

#include <algorithm>

namespace kv::engine {

void RingBands::set(const QPointF* points, const int32_t* counts, int32_t parts)
{
    rings_.clear();
    blocks_.clear();
    double minx = 1e300, miny = 1e300, maxx = -1e300, maxy = -1e300;
    for (int32_t r = 0; r < parts; ++r) {
        const int32_t n = counts[r];
        const QPointF* p = points;
        points += n;
        if (n <= 0) continue;
        Ring ring{p, n, 1e300, -1e300, blocks_.size()};
        // Block b holds the edges from vertex b * kBlockEdges on; the last
        // edge closes the ring back to its first vertex.
        for (int32_t first = 0; first < n; first += kBlockEdges) {
            const int32_t end = std::min(n, first + kBlockEdges);
            Block b{p[first].y(), p[first].y()};
            for (int32_t i = first + 1; i <= end; ++i) {
                const double y = p[i == n ? 0 : i].y();
                b.miny = std::min(b.miny, y);
                b.maxy = std::max(b.maxy, y);
            }
            for (int32_t i = first; i < end; ++i) {
                minx = std::min(minx, p[i].x());
                maxx = std::max(maxx, p[i].x());
            }
            ring.miny = std::min(ring.miny, b.miny);
            ring.maxy = std::max(ring.maxy, b.maxy);
            blocks_.push_back(b);
        }
        miny = std::min(miny, ring.miny);
        maxy = std::max(maxy, ring.maxy);
        rings_.push_back(ring);
    }
    bounds_ = rings_.empty() ? QRectF() : QRectF(QPointF(minx, miny), QPointF(maxx, maxy));
}

void RingBands::makeBand(double top, double bottom, double margin)
{
    out_.clear();
    outCounts_.clear();
    const double lo = top - margin, hi = bottom + margin;
    auto away = [&](double a, double b) { return std::max(a, b) < lo || std::min(a, b) > hi; };
    for (const Ring& ring : rings_) {
        if (away(ring.miny, ring.maxy)) continue;
        const size_t start = out_.size();
        const QPointF* p = ring.points;
        const int32_t n = ring.count;
        // The vertex last put out: a kept edge that does not start there
        // follows a run of edges left out, which the straight edge from
        // there to its start stands for.
        int32_t last = -1;
        size_t block = ring.firstBlock;
        for (int32_t first = 0; first < n; first += kBlockEdges, ++block) {
            if (away(blocks_[block].miny, blocks_[block].maxy)) continue;
            const int32_t end = std::min(n, first + kBlockEdges);
            for (int32_t i = first; i < end; ++i) {
                const QPointF& a = p[i];
                const QPointF& b = p[i + 1 == n ? 0 : i + 1];
                if (away(a.y(), b.y())) continue;
                if (last != i) out_.push_back(a);
                out_.push_back(b);
                last = i + 1;
            }
        }
        if (out_.size() > start) outCounts_.push_back(static_cast<int32_t>(out_.size() - start));
    }
}

}  // namespace kv::engine
