#pragma once
// The rings of one area cut into horizontal bands, for filling a very large
// area a band at a time (the drawing can stop between bands). The rings of a
// band keep, with their very vertices, every edge that comes within a margin
// of the band; each run of edges wholly above or below the band becomes one
// straight edge between its ends, which stays on the same side. A row's
// antialiased coverage depends only on the edges that cross it, so the band's
// rings filled under a clip to the band paint its pixels as the whole rings
// do, and the bands together paint the whole area.
#include <cstdint>
#include <vector>

#include <QPointF>
#include <QRectF>

namespace kv::engine {

class RingBands {
public:
    // Takes the rings (not copied: they must stay until the last band is made).
    void set(const QPointF* points, const int32_t* counts, int32_t parts);
    // The box of every vertex.
    const QRectF& bounds() const { return bounds_; }
    // Makes the rings of the rows from top to bottom, widened by margin on
    // either side (valid until the next call).
    void makeBand(double top, double bottom, double margin);
    const QPointF* points() const { return out_.data(); }
    const int32_t* counts() const { return outCounts_.data(); }
    int32_t parts() const { return static_cast<int32_t>(outCounts_.size()); }
    qsizetype pointCount() const { return static_cast<qsizetype>(out_.size()); }

private:
    // Edges a block spans: a band skips the blocks it does not reach at once.
    static constexpr int32_t kBlockEdges = 64;
    struct Block {
        double miny, maxy;
    };
    struct Ring {
        const QPointF* points;
        int32_t count;
        double miny, maxy;
        size_t firstBlock;
    };

    std::vector<Ring> rings_;
    std::vector<Block> blocks_;
    QRectF bounds_;
    std::vector<QPointF> out_;
    std::vector<int32_t> outCounts_;
};

}  // namespace kv::engine
