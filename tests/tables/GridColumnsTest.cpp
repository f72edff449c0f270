// Column widths and kinds of the table windows, and the rows their page
// cache reads for the rows in view.
#include <gtest/gtest.h>

#include "engine/data/FieldTypes.h"
#include "tables/GridColumns.h"
#include "tables/TablePageCache.h"

using namespace kv::tables;
using namespace kv::engine;

// Checks plain functions and one cache object by value, with no window or grid built. The tables
// of cases set inputs beside expected results, and the text streamed after a check names the case
// that failed. The last test takes a single cache through filling, reading back, a second page and
// clearing, so its steps depend on their order.
TEST(GridColumns, WidthsAndKindsOfFields)
{
    struct Case {
        int32_t type, length, decimals;
        int width, kind;
    };
    // The text widths fit ten pixels a character, held between 100 and 200: length 5 gives 100, 12
    // gives 120 and 50 gives 200. Decimals decide the kind of a double, but a decimal field stays
    // real even with none.
    const Case cases[] = {
        {kFieldTypeText, 5, 0, 100, kKindText},
        {kFieldTypeText, 15, 0, 150, kKindText},
        {kFieldTypeText, 50, 0, 200, kKindText},
        {kFieldTypeVarWideText, 12, 0, 120, kKindText},
        {kFieldTypeText | kFieldTypeFlag, 20, 0, 200, kKindText},
        {kFieldTypeInt32, 10, 0, 100, kKindWhole},
        {kFieldTypeDouble, 19, 2, 100, kKindReal},
        {kFieldTypeDouble, 19, 0, 100, kKindWhole},
        {kFieldTypeDecimal, 10, 0, 100, kKindReal},
        // A real type carrying the flag counts as another type.
        {kFieldTypeDouble | kFieldTypeFlag, 8, 3, 100, kKindWhole},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FieldColumnWidth(c.type, c.length), c.width) << c.type << " " << c.length;
        EXPECT_EQ(FieldColumnKind(c.type, c.decimals), c.kind) << c.type << " " << c.decimals;
    }
}

TEST(GridColumns, RecordSelectorWidth)
{
    EXPECT_EQ(SelectorColumnWidth(true, false, 99999), 52);
    // The wider column starts exactly at six digits.
    EXPECT_EQ(SelectorColumnWidth(true, false, 100000), 72);
    EXPECT_EQ(SelectorColumnWidth(true, true, 10), 16);
    EXPECT_EQ(SelectorColumnWidth(false, false, 10), 16);
    // A kept width yields only across the 16-pixel line.
    EXPECT_EQ(KeptSelectorWidth(16, 52), 52);
    EXPECT_EQ(KeptSelectorWidth(60, 52), 60);
    EXPECT_EQ(KeptSelectorWidth(60, 16), 16);
    // Both widths lie on the low side of the line, so the kept 10 stays.
    EXPECT_EQ(KeptSelectorWidth(10, 16), 10);
}

TEST(GridColumns, VisibleRowsToCachedRows)
{
    struct Case {
        int firstVisible, lastVisible, rowCount, first, last;
    };
    // Three rows are added on either side, then cut to 1 and rowCount - 1: 5..20 becomes 2..23,
    // while 990..999 of 1000 stops at 999.
    const Case cases[] = {
        {2, 20, 1000, 1, 23},
        {5, 20, 1000, 2, 23},
        {4, 10, 1000, 1, 13},
        {990, 999, 1000, 987, 999},
        {996, 996, 1000, 993, 999},
        {1, 1, 2, 1, 1},
    };
    for (const Case& c : cases) {
        const CacheRows rows = CacheRowsFor(c.firstVisible, c.lastVisible, c.rowCount);
        EXPECT_EQ(rows.first, c.first) << c.firstVisible << ".." << c.lastVisible;
        // The last row is inclusive: first 2 with count 22 ends at 23.
        EXPECT_EQ(rows.first + rows.count - 1, c.last) << c.firstVisible << ".." << c.lastVisible;
    }
}

TEST(TablePageCache, KeepsTheTextsOfItsRowsOnly)
{
    TablePageCache cache;
    cache.prepare(10, 3, 2);
    cache.setText(11, 1, QStringLiteral("b"));
    // The page holds rows 10 to 12, so a text for row 13 is dropped without an error.
    cache.setText(13, 1, QStringLiteral("outside"));
    EXPECT_EQ(cache.text(11, 1), QStringLiteral("b"));
    EXPECT_TRUE(cache.text(13, 1).isEmpty());
    EXPECT_TRUE(cache.text(11, 2).isEmpty());
    EXPECT_TRUE(cache.holds(10, 12));
    // One row outside the page is enough for the whole range to count as not held.
    EXPECT_FALSE(cache.holds(9, 12));
    // A new page starts empty.
    cache.prepare(11, 1, 2);
    // Row 11 lies in both pages, so an empty text here shows that the former page's "b" did not
    // survive.
    EXPECT_TRUE(cache.text(11, 1).isEmpty());
    cache.clear();
    EXPECT_FALSE(cache.holdsRow(11));
}
