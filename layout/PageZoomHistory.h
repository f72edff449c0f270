#pragma once
// The page's zoom history: visible areas with their scales, at most 1000,
// the oldest dropped first; stepping back and forth moves a position.
#include <cstddef>
#include <vector>

#include "layout/PageRects.h"

namespace kv::layout {

class PageZoomHistory {
public:
    static constexpr int kMaxEntries = 1000;

    // Records the area unless the last entry has exactly its scale and
    // centre; entries after the position go first. True when recorded.
    bool record(const CKvVovRect& area);
    void clear();
    int size() const { return static_cast<int>(entries_.size()); }
    int position() const { return position_; }
    const CKvVovRect& at(int index) const { return entries_[static_cast<std::size_t>(index)]; }
    bool canGoBack() const { return size() >= 2 && position_ > 0; }
    bool canGoForward() const { return size() >= 2 && position_ < size() - 1; }
    // The entry stepped to, or null when there is none to step to.
    const CKvVovRect* back();
    const CKvVovRect* forward();

private:
    std::vector<CKvVovRect> entries_;
    int position_ = 0;
};

}  // namespace kv::layout
