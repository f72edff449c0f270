/*
 * Reorders bookmarks by moving the owning pointers, so the bookmark objects stay at their
 * addresses.
 */
#include "windows/BookmarkOrder.h"

#include <algorithm>
#include <set>

namespace kv::windows {

bool MoveBookmarks(std::vector<std::unique_ptr<CBookmark>>& bookmarks, std::vector<int> chosen, BookmarkMove move)
{
    const int n = static_cast<int>(bookmarks.size());
    std::erase_if(chosen, [n](int i) { return i < 0 || i >= n; });
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    if (chosen.empty()) return false;
    switch (move) {
    case BookmarkMove::Up:
        if (chosen.front() == 0) return false;
        // Ascending order lets neighbours shift together: with 1 and 2 chosen of A B C, the swaps
        // give B A C and then B C A.
        for (int s : chosen) std::swap(bookmarks[s - 1], bookmarks[s]);
        return true;
    case BookmarkMove::Down:
        if (chosen.back() == n - 1) return false;
        // Runs from the highest position down. Ascending, with 0 and 1 chosen of A B C, A would be
        // swapped twice and end last while B moved up.
        for (auto s = chosen.rbegin(); s != chosen.rend(); ++s) std::swap(bookmarks[*s], bookmarks[*s + 1]);
        return true;
    case BookmarkMove::ToTop:
    case BookmarkMove::ToBottom: {
        const std::set<int> picked(chosen.begin(), chosen.end());
        std::vector<std::unique_ptr<CBookmark>> moved, others;
        for (int i = 0; i < n; ++i) (picked.count(i) ? moved : others).push_back(std::move(bookmarks[i]));
        auto& first = move == BookmarkMove::ToTop ? moved : others;
        auto& second = move == BookmarkMove::ToTop ? others : moved;
        bookmarks.clear();
        for (auto* part : {&first, &second})
            for (auto& b : *part) bookmarks.push_back(std::move(b));
        return true;
    }
    }
    return false;
}

}  // namespace kv::windows
