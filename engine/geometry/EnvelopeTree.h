#pragma once
// A packed R-tree over a fixed set of envelopes (sort-tile-recursive order),
// built once and queried many times: the candidates whose envelopes meet a
// query envelope, without allocating once the caller's result vector has grown.
#include <cstdint>
#include <vector>

#include "engine/geometry/WksTypes.h"

namespace kv::engine {

class EnvelopeTree {
public:
    // Entries keep their position in `items` as their number; empty envelopes
    // are never found.
    // nodeCapacity is held between 2 and 64.
    explicit EnvelopeTree(const std::vector<WKSEnvelope>& items, uint32_t nodeCapacity = 16);

    // The numbers of the entries meeting `query` (touching counts), ascending.
    void query(const WKSEnvelope& query, std::vector<uint32_t>& out) const;
    size_t size() const { return count_; }

private:
    struct Node {
        WKSEnvelope box;
        uint32_t first;  // first child node, or first entry of a leaf level
        uint32_t count;
    };
    // Levels from the leaves (entries) upwards; the root is the last node.
    std::vector<Node> nodes_;
    std::vector<uint32_t> levelStart_;
    std::vector<WKSEnvelope> boxes_;  // entries in tree order
    std::vector<uint32_t> ids_;       // entry number per tree position
    size_t count_ = 0;
    uint32_t capacity_;
};

}  // namespace kv::engine
