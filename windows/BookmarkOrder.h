#pragma once
// The four reorderings of the Bookmark Manager on a frame's bookmarks.
#include <memory>
#include <vector>

#include "document/CBookmark.h"

namespace kv::windows {

enum class BookmarkMove { ToTop,
                          Up,
                          Down,
                          ToBottom };

// Moves the bookmarks at the chosen positions (any order; positions outside
// the array are ignored). To Top and To Bottom gather them at that end in
// their former order; Up and Down move each one place, and do nothing when a
// chosen bookmark is already at that end. False when nothing moved.
bool MoveBookmarks(std::vector<std::unique_ptr<CBookmark>>& bookmarks, std::vector<int> chosen, BookmarkMove move);

}  // namespace kv::windows
