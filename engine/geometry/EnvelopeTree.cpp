/*
 * Builds a tree of bounding boxes bottom-up in the constructor and walks it top-down in query.
 * Entries are sorted into tiles and packed into leaves, then nodes are packed into parents until
 * one root is left at the end of nodes_. The children of a node form one contiguous run, so a node
 * stores just a first index and a count. boxes_ and ids_ run in parallel, and ids_ turns a tree
 * position back into the caller's index.
 */
#include "engine/geometry/EnvelopeTree.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

namespace kv::engine {

namespace {

// NaN bounds make all four comparisons false and would count as meeting, so empty envelopes have
// to be filtered out before this is called.
bool meets(const WKSEnvelope& a, const WKSEnvelope& b)
{
    return !(a.maxx < b.minx || a.minx > b.maxx || a.maxy < b.miny || a.miny > b.maxy);
}

WKSEnvelope merged(const WKSEnvelope& a, const WKSEnvelope& b)
{
    // An empty a is the starting value of a fold and gives way to the first box; b is not tested
    // and must not be empty.
    if (a.isEmpty()) return b;
    return {std::min(a.minx, b.minx), std::min(a.miny, b.miny), std::max(a.maxx, b.maxx), std::max(a.maxy, b.maxy)};
}

double centreX(const WKSEnvelope& e) { return (e.minx + e.maxx) / 2; }
double centreY(const WKSEnvelope& e) { return (e.miny + e.maxy) / 2; }

// Sort-tile-recursive order of `order` (indexes into boxes): vertical slices
// by x centre, each slice sorted by y centre.
template <class BoxOf>
void strOrder(std::vector<uint32_t>& order, uint32_t capacity, BoxOf boxOf)
{
    const size_t n = order.size();
    const size_t leaves = (n + capacity - 1) / capacity;
    // With 100 boxes and capacity 16 there are 7 leaves, ceil(sqrt(7)) = 3 slices and 48 boxes per
    // slice, so the runs sorted by y are 0-47, 48-95 and 96-99.
    const size_t slices = std::max<size_t>(1, static_cast<size_t>(std::ceil(std::sqrt(double(leaves)))));
    const size_t perSlice = slices * capacity;
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return centreX(boxOf(a)) < centreX(boxOf(b)); });
    for (size_t s = 0; s < n; s += perSlice) {
        auto end = order.begin() + static_cast<std::ptrdiff_t>(std::min(n, s + perSlice));
        std::sort(order.begin() + static_cast<std::ptrdiff_t>(s), end,
                  [&](uint32_t a, uint32_t b) { return centreY(boxOf(a)) < centreY(boxOf(b)); });
    }
}

}  // namespace

EnvelopeTree::EnvelopeTree(const std::vector<WKSEnvelope>& items, uint32_t nodeCapacity)
    : capacity_(std::clamp<uint32_t>(nodeCapacity, 2, 64))
{
    std::vector<uint32_t> order;
    order.reserve(items.size());
    for (uint32_t i = 0; i < items.size(); ++i)
        if (!items[i].isEmpty()) order.push_back(i);
    count_ = order.size();
    if (order.empty()) return;
    strOrder(order, capacity_, [&](uint32_t i) -> const WKSEnvelope& { return items[i]; });
    ids_ = order;
    boxes_.reserve(order.size());
    for (uint32_t i : order) boxes_.push_back(items[i]);

    // Leaves over runs of entries, then levels over runs of nodes until one root.
    levelStart_.push_back(0);
    for (uint32_t i = 0; i < boxes_.size(); i += capacity_) {
        Node leaf{WKSEnvelope{}, i, std::min<uint32_t>(capacity_, static_cast<uint32_t>(boxes_.size()) - i)};
        for (uint32_t k = i; k < i + leaf.count; ++k) leaf.box = merged(leaf.box, boxes_[k]);
        nodes_.push_back(leaf);
    }
    for (;;) {
        const uint32_t begin = levelStart_.back(), end = static_cast<uint32_t>(nodes_.size());
        if (end - begin <= 1) break;
        // Order this level's nodes so that parents cover compact groups.
        std::vector<uint32_t> levelOrder(end - begin);
        std::iota(levelOrder.begin(), levelOrder.end(), begin);
        strOrder(levelOrder, capacity_, [&](uint32_t i) -> const WKSEnvelope& { return nodes_[i].box; });
        std::vector<Node> sorted;
        sorted.reserve(levelOrder.size());
        for (uint32_t i : levelOrder) sorted.push_back(nodes_[i]);
        // The nodes of this level can still change places because no parent refers to them yet;
        // their own first indexes point at the level below, which stays put.
        std::copy(sorted.begin(), sorted.end(), nodes_.begin() + begin);
        levelStart_.push_back(end);
        for (uint32_t i = begin; i < end; i += capacity_) {
            Node parent{WKSEnvelope{}, i, std::min(capacity_, end - i)};
            for (uint32_t k = i; k < i + parent.count; ++k) parent.box = merged(parent.box, nodes_[k].box);
            nodes_.push_back(parent);
        }
    }
}

void EnvelopeTree::query(const WKSEnvelope& q, std::vector<uint32_t>& out) const
{
    out.clear();
    if (nodes_.empty() || q.isEmpty()) return;
    // Depth-first walk with a small fixed stack: node index and its level.
    struct Item {
        uint32_t node;
        uint32_t level;
    };
    // Expanding a node replaces one item with at most 64, a net gain of 63 per level, and 32-bit
    // positions give at most 6 levels at capacity 64.
    Item stack[64 * 16];
    size_t top = 0;
    stack[top++] = {static_cast<uint32_t>(nodes_.size() - 1), static_cast<uint32_t>(levelStart_.size() - 1)};
    while (top) {
        const Item it = stack[--top];
        const Node& n = nodes_[it.node];
        if (!meets(n.box, q)) continue;
        if (it.level == 0) {
            for (uint32_t k = n.first; k < n.first + n.count; ++k)
                if (meets(boxes_[k], q)) out.push_back(ids_[k]);
        } else {
            for (uint32_t k = n.first; k < n.first + n.count; ++k) stack[top++] = {k, it.level - 1};
        }
    }
    // The walk finds entries in tree order; sorting restores the order of the caller's numbers.
    std::sort(out.begin(), out.end());
}

}  // namespace kv::engine
