// How rows compare when a table window sorts them, and the order the
// prepared key columns give for many rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tables/SortComparison.h"
#include "tables/SortKeyColumns.h"

using kv::engine::FieldValue;

namespace {

FieldValue null() { return std::monostate{}; }
FieldValue text(const char* s) { return std::string(s); }

// The order of two one-key records of rows 0 and 1: -1 left first, 0 equal keys, 1 right first.
int order(int32_t kind, const FieldValue& left, const FieldValue& right)
{
    // With equal keys the lower row goes first whichever value it holds.
    const bool leftFirst = CompareSortRecords(SortRecord{0, 0, {kind}, {left}}, SortRecord{1, 1, {kind}, {right}});
    const bool rightFirst = CompareSortRecords(SortRecord{0, 0, {kind}, {right}}, SortRecord{1, 1, {kind}, {left}});
    if (leftFirst && rightFirst) return 0;
    return leftFirst ? -1 : 1;
}

}  // namespace

TEST(SortComparison, KeysCompareByTheirColumnsKind)
{
    struct Case {
        int32_t kind;
        FieldValue left, right;
        int expected;
    };
    const Case cases[] = {
        // Whole numbers: texts parse whole, else count as 0; reals are truncated.
        {kSortKeyWhole, text("12"), FieldValue(int64_t(12)), 0},
        {kSortKeyWhole, text("12a"), FieldValue(int64_t(0)), 0},
        {kSortKeyWhole, text("12a"), FieldValue(int64_t(1)), -1},
        {kSortKeyWhole, text(" 1.5e1 "), FieldValue(int64_t(15)), 0},
        {kSortKeyWhole, FieldValue(12.9), FieldValue(int64_t(12)), 0},
        {kSortKeyWhole, FieldValue(-3.7), FieldValue(int64_t(-3)), 0},
        {kSortKeyWhole, FieldValue(1e30), FieldValue(int64_t(5)), 1},
        {kSortKeyWhole, null(), FieldValue(int64_t(-1)), 1},
        {kSortKeyWhole, FieldValue(int64_t(9)), FieldValue(int64_t(10)), -1},
        // Real numbers: a null counts as 0, as does a text that is no number.
        {kSortKeyReal, null(), FieldValue(0.0), 0},
        {kSortKeyReal, null(), FieldValue(0.5), -1},
        {kSortKeyReal, null(), FieldValue(-0.5), 1},
        {kSortKeyReal, text("abc"), FieldValue(0.0), 0},
        {kSortKeyReal, text("2.5"), FieldValue(2.4), 1},
        {kSortKeyReal, FieldValue(-0.0), FieldValue(0.0), 0},
        {kSortKeyReal, FieldValue(int64_t(3)), FieldValue(2.99), 1},
        // Text: without regard to case; a null compares as the empty text; numbers by their text.
        {kSortKeyText, text("abc"), text("ABC"), 0},
        {kSortKeyText, text("apple"), text("Banana"), -1},
        {kSortKeyText, text("12"), text("12a"), -1},
        {kSortKeyText, text("12"), text("9"), -1},
        {kSortKeyText, null(), text(""), 0},
        {kSortKeyText, null(), text("a"), -1},
        {kSortKeyText, FieldValue(int64_t(12)), text("12"), 0},
        {kSortKeyText, text("\xc3\x84rger"), text("\xc3\xa4RGER"), 0},  // Ärger, äRGER
        {kSortKeyText, text("Zebra"), text("\xc3\x84rger"), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(order(c.kind, c.left, c.right), c.expected)
            << "kind " << c.kind << ": " << kv::engine::toText(c.left) << " vs " << kv::engine::toText(c.right);
}

TEST(SortComparison, FirstDifferingKeyDecidesThenTheRow)
{
    const SortRecord a{5, 50, {kSortKeyText, kSortKeyWhole}, {text("x"), FieldValue(int64_t(2))}};
    const SortRecord b{1, 10, {kSortKeyText, kSortKeyWhole}, {text("X"), FieldValue(int64_t(1))}};
    EXPECT_TRUE(CompareSortRecords(b, a));  // the second key decides
    const SortRecord c{0, 10, {kSortKeyText, kSortKeyWhole}, {text("x"), text("2")}};
    EXPECT_TRUE(CompareSortRecords(c, a));  // all keys equal: load order
    EXPECT_FALSE(CompareSortRecords(a, c));
    EXPECT_FALSE(CompareSortRecords(a, a));
}

TEST(SortComparison, PreparedColumnsOrderRowsAsTheRecordSortDoes)
{
    // Texts share long beginnings, numbers repeat, some values are null: ties
    // must fall through to later keys and then to the load order.
    std::mt19937 random(17);
    const std::string longStem(300, 'x');
    const std::string stems[] = {"United States", "united Kingdom", "Uni", "", "\xc3\x84gypten", longStem};
    const size_t rows = 5000;
    std::vector<SortRecord> records;
    std::vector<SortKeyColumn> columns{SortKeyColumn(kSortKeyText), SortKeyColumn(kSortKeyReal),
                                       SortKeyColumn(kSortKeyWhole)};
    for (size_t r = 0; r < rows; ++r) {
        FieldValue t = random() % 10 == 0 ? null() : FieldValue(stems[random() % 6] + char('a' + random() % 3));
        FieldValue real = random() % 7 == 0 ? null() : FieldValue(double(int(random() % 5)) - 2.0);
        FieldValue whole = random() % 5 == 0 ? text("7x") : FieldValue(int64_t(random() % 4));
        records.push_back(SortRecord{int32_t(r), int32_t(r), {kSortKeyText, kSortKeyReal, kSortKeyWhole}, {t, real, whole}});
        columns[0].add(t);
        columns[1].add(real);
        columns[2].add(whole);
    }
    std::stable_sort(records.begin(), records.end(), CompareSortRecords);
    const auto ascending = SortRowOrder(columns, rows, true);
    const auto descending = SortRowOrder(columns, rows, false);
    ASSERT_EQ(ascending.size(), rows);
    ASSERT_EQ(descending.size(), rows);
    for (size_t i = 0; i < rows; ++i) {
        ASSERT_EQ(ascending[i], uint32_t(records[i].row)) << "at " << i;
        // Descending is the whole ascending sequence reversed: equal keys in reverse load order.
        ASSERT_EQ(descending[i], uint32_t(records[rows - 1 - i].row)) << "at " << i;
    }

    // One key alone, numbers, with ties.
    std::vector<SortKeyColumn> single{SortKeyColumn(kSortKeyReal)};
    for (double v : {3.0, 1.0, 3.0, -2.0, 1.0}) single[0].add(FieldValue(v));
    EXPECT_EQ(SortRowOrder(single, 5, true), (std::vector<uint32_t>{3, 1, 4, 0, 2}));
    EXPECT_EQ(SortRowOrder(single, 5, false), (std::vector<uint32_t>{2, 0, 4, 1, 3}));

    std::atomic<bool> cancelled{true};
    EXPECT_TRUE(SortRowOrder(single, 5, true, &cancelled).empty());
}
