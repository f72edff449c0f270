/*
 * Keeps visited areas in a list with an index to the current one, which record sets to the newest
 * entry.
 */
#include "layout/PageZoomHistory.h"

namespace kv::layout {

bool PageZoomHistory::record(const CKvVovRect& area)
{
    if (!entries_.empty()) {
        const CKvVovRect& last = entries_.back();
        if (last.zoom == area.zoom && kv::layout::CentreX(last) == kv::layout::CentreX(area) && kv::layout::CentreY(last) == kv::layout::CentreY(area))
            return false;
    }
    // With five entries and position_ 2, entries 3 and 4 go.
    if (position_ + 1 < size()) entries_.erase(entries_.begin() + position_ + 1, entries_.end());
    if (size() >= kMaxEntries) entries_.erase(entries_.begin());
    entries_.push_back(area);
    position_ = size() - 1;
    return true;
}

void PageZoomHistory::clear()
{
    entries_.clear();
    position_ = 0;
}

const CKvVovRect* PageZoomHistory::back()
{
    if (entries_.empty()) return nullptr;
    // At the oldest entry the position stays and that entry is returned again. The pointer leads
    // into entries_, so a later record or clear can invalidate it.
    if (position_ > 0) --position_;
    return &entries_[static_cast<std::size_t>(position_)];
}

const CKvVovRect* PageZoomHistory::forward()
{
    if (entries_.empty()) return nullptr;
    if (position_ < size() - 1) ++position_;
    return &entries_[static_cast<std::size_t>(position_)];
}

}  // namespace kv::layout
