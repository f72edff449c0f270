// Reordering a frame's bookmarks as the Bookmark Manager's four buttons do.
#include <gtest/gtest.h>

#include "windows/BookmarkOrder.h"

using kv::windows::BookmarkMove;

// Letters stand for bookmarks, so a list and its expected order read as two short strings. The
// return value, the order and the identity of the objects are checked separately.
TEST(BookmarkOrderTest, MovesTheChosenBookmarks)
{
    struct Case {
        const char* before;
        // Zero-based positions in before: {1, 3} in ABCDE means B and D, and one step up takes
        // them past A and C to give BADCE.
        std::vector<int> chosen;
        BookmarkMove move;
        const char* after;
        // Not the same as a changed order: {0, 1} to the top leaves ABCDE as it was yet reports
        // true. A step up with position 0 among the chosen reports false, and the others stay put
        // too.
        bool moved;
    } cases[] = {
        {"ABCDE", {1, 3}, BookmarkMove::ToTop, "BDACE", true},
        {"ABCDE", {1, 3}, BookmarkMove::Up, "BADCE", true},
        {"ABCDE", {1, 3}, BookmarkMove::Down, "ACBED", true},
        {"ABCDE", {1, 3}, BookmarkMove::ToBottom, "ACEBD", true},
        {"ABCDE", {3, 1}, BookmarkMove::ToTop, "BDACE", true},  // chosen in any order
        {"ABCDE", {1, 2}, BookmarkMove::Up, "BCADE", true},     // neighbours keep their order
        {"ABCDE", {2, 3}, BookmarkMove::Down, "ABECD", true},
        {"ABCDE", {0, 2}, BookmarkMove::Up, "ABCDE", false},  // already at the top
        {"ABCDE", {2, 4}, BookmarkMove::Down, "ABCDE", false},
        {"ABCDE", {0, 1}, BookmarkMove::ToTop, "ABCDE", true},
        {"ABCDE", {}, BookmarkMove::ToBottom, "ABCDE", false},
        {"ABCDE", {-1, 9}, BookmarkMove::ToTop, "ABCDE", false},  // outside the array
        {"", {0}, BookmarkMove::Down, "", false},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<CBookmark>> marks;
        for (const char* p = c.before; *p; ++p) marks.push_back(std::make_unique<CBookmark>(QString(QChar(*p)), nullptr));
        // Noted before the move, since equal names alone would not show a bookmark replaced by a
        // copy.
        std::vector<CBookmark*> objects;
        for (const auto& b : marks) objects.push_back(b.get());
        EXPECT_EQ(kv::windows::MoveBookmarks(marks, c.chosen, c.move), c.moved) << c.before << int(c.move);
        std::string order;
        for (const auto& b : marks) order += b->name.toStdString();
        EXPECT_EQ(order, c.after) << c.before << " move " << int(c.move);
        // The same bookmarks, none lost or doubled.
        std::vector<CBookmark*> now;
        for (const auto& b : marks) now.push_back(b.get());
        // Sorted because the move changes the order; only membership is compared here.
        std::sort(objects.begin(), objects.end());
        std::sort(now.begin(), now.end());
        EXPECT_EQ(now, objects);
    }
}
