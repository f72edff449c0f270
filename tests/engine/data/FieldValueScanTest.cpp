// The values of one field read over a class's features.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/formats/DataFormats.h"
#include "engine/data/FieldValueScan.h"
#include "platform/com/ComError.h"
#include "tests/support/TestSupport.h"

using namespace kv::engine;

namespace {
// Points with a real field "v", a whole-number field "n" and a text field "name".
std::string writePoints(const std::string& file, const std::vector<std::string>& properties)
{
    // The stream closes as this function returns, so the file is complete on disk before a caller
    // opens the returned path.
    const std::string path = kv::test::scratchDir() + "/" + file;
    std::ofstream out(path);
    out << R"({"type":"FeatureCollection","features":[)";
    // Row i becomes a point at (i, 0), and its string is pasted in unescaped as the properties
    // object, so each entry must already be valid JSON. The comma goes before every feature but
    // the first.
    for (size_t i = 0; i < properties.size(); ++i)
        out << (i ? "," : "") << R"({"type":"Feature","geometry":{"type":"Point","coordinates":[)" << i
            << R"(,0]},"properties":)" << properties[i] << "}";
    out << "]}";
    return path;
}
}  // namespace

TEST(FieldValueScan, NumbersAndDistinctValuesOfAField)
{
    // The rows repeat some values, hold one row of NULLs, and include a negative number, a very
    // large one and a text that is the start of no other, so that sorting, merging and NULL
    // handling all show.
    auto fc = openFeatureClass(writePoints("values.geojson", {
                                                                 R"({"v":3.5,"n":2,"name":"b"})",
                                                                 R"({"v":1,"n":1,"name":"a"})",
                                                                 R"({"v":null,"n":null,"name":null})",
                                                                 R"({"v":2.5,"n":2,"name":"b"})",
                                                                 R"({"v":1,"n":-4,"name":"a"})",
                                                                 R"({"v":1e300,"n":7,"name":"ab"})",
                                                             }));
    ASSERT_TRUE(fc);
    std::vector<double> numbers;
    ASSERT_TRUE(ReadFieldNumbers(fc.get(), "v", "", numbers));
    // Sorted here so that the check does not depend on the order in which features are read.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<double>{1, 1, 2.5, 3.5, 1e300})) << "NULL left out";
    // The vector still holds the five numbers of the call before; expecting just two shows that a
    // read replaces its contents and does not append.
    ASSERT_TRUE(ReadFieldNumbers(fc.get(), "V", "name = 'a'", numbers)) << "names in any case";
    EXPECT_EQ(numbers, (std::vector<double>{1, 1}));

    DistinctValues text;
    ASSERT_TRUE(ReadDistinctValues(fc.get(), "name", "", text));
    // Each value comes once and in order, "ab" between "a" and "b". The NULL is counted apart and
    // is not among the values.
    EXPECT_EQ(text.values, (std::vector<FieldValue>{std::string("a"), std::string("ab"), std::string("b")}));
    EXPECT_EQ(text.nullCount, 1);
    DistinctValues whole;
    ASSERT_TRUE(ReadDistinctValues(fc.get(), "n", "", whole));
    // Whole numbers keep their integer type and sort by value, so -4 comes before 1, and the two
    // rows with 2 give one entry.
    EXPECT_EQ(whole.values, (std::vector<FieldValue>{int64_t(-4), int64_t(1), int64_t(2), int64_t(7)}));
    EXPECT_EQ(whole.nullCount, 1);
    DistinctValues real;
    ASSERT_TRUE(ReadDistinctValues(fc.get(), "v", "", real));
    // Five rows have a number, but 1 occurs twice, which leaves four values with the smallest in
    // front.
    EXPECT_EQ(real.values.size(), 4u);
    EXPECT_EQ(toText(real.values.front()), "1");

    // An unknown field or a broken clause throws; a false result is kept for a read stopped by its
    // callback.
    EXPECT_THROW(ReadFieldNumbers(fc.get(), "nothere", "", numbers), kv::com::ComError);
    EXPECT_THROW(ReadDistinctValues(fc.get(), "name", "name = ", text), kv::com::ComError);
}

// Numbers over a divisor, keys of several fields, and the largest value or sum
// of several fields: what classes, unique values and charts are made from.
TEST(FieldValueScan, SeveralFieldsReadTogether)
{
    // Divided row by row: 10/2 = 5, 9/0 and 6/NULL are dropped, -3/-4 = 0.75 and 1/2 = 0.5. The
    // expected list is in file order, as these results are not sorted.
    auto fc = openFeatureClass(writePoints("several.geojson", {
                                                                  R"({"v":10,"n":2,"name":"b"})",
                                                                  R"({"v":9,"n":0,"name":"a"})",
                                                                  R"({"v":6,"n":null,"name":"a"})",
                                                                  R"({"v":-3,"n":-4,"name":null})",
                                                                  R"({"v":1,"n":2,"name":"b"})",
                                                              }));
    ASSERT_TRUE(fc);
    std::vector<double> numbers;
    ASSERT_TRUE(ReadNormalisedNumbers(fc.get(), "v", "n", "", numbers));
    EXPECT_EQ(numbers, (std::vector<double>{5, 0.75, 0.5})) << "divisor 0 and NULL leave the feature out";
    ASSERT_TRUE(ReadNormalisedNumbers(fc.get(), "v", "", "name = 'a'", numbers));
    EXPECT_EQ(numbers, (std::vector<double>{9, 6})) << "no divisor: the plain numbers";

    std::vector<std::string> keys;
    ASSERT_TRUE(ReadDistinctKeys(fc.get(), {"name", "n"}, ", ", "", keys));
    // The first and last rows share the key "b, 2", so five rows give four keys. They sort as
    // text: the comma of ", -4" comes before letters, and "a, " before the longer "a, 0".
    EXPECT_EQ(keys, (std::vector<std::string>{", -4", "a, ", "a, 0", "b, 2"})) << "NULL reads as empty text";

    struct Case {
        std::vector<std::string> fields;
        std::string divisor;
        bool sums;
        double maximum;
    };
    // The first row decides every maximum: 10 for v alone or as the larger of v and n, 10 + 2 = 12
    // as a sum, 10/2 = 5 over the divisor, and (10 + 2)/2 = 6 for the sum over the divisor.
    for (const Case& c : std::vector<Case>{{{"v"}, "", false, 10},
                                           {{"v", "n"}, "", true, 12},
                                           {{"v", "n"}, "", false, 10},
                                           {{"v"}, "n", false, 5},
                                           {{"v", "n"}, "n", true, 6}}) {
        double maximum = 0;
        ASSERT_TRUE(ReadFieldsMaximum(fc.get(), c.fields, c.divisor, c.sums, "", maximum));
        EXPECT_EQ(maximum, c.maximum) << c.fields.size() << " fields over \"" << c.divisor << "\" sums " << c.sums;
    }
    // Starts at 0 so that the -1 checked below can only have been written by the call, which still
    // returns true when no feature matches.
    double none = 0;
    ASSERT_TRUE(ReadFieldsMaximum(fc.get(), {"v"}, "", false, "name = 'zz'", none));
    EXPECT_EQ(none, -1) << "no features";
    EXPECT_THROW(ReadDistinctKeys(fc.get(), {"name", "nothere"}, ", ", "", keys), kv::com::ComError);
}

TEST(FieldValueScan, ALongReadTellsItsProgressAndStopsWhenAsked)
{
    std::vector<std::string> rows;
    for (int i = 0; i < 10000; ++i) rows.push_back(R"({"v":)" + std::to_string(i % 100) + "}");
    auto fc = openFeatureClass(writePoints("many.geojson", rows));
    std::vector<int64_t> told;
    std::vector<double> numbers;
    EXPECT_TRUE(ReadFieldNumbers(fc.get(), "v", "", numbers, [&](int64_t read) {
        told.push_back(read);
        return true;
    }));
    EXPECT_EQ(numbers.size(), 10000u);
    // Progress is told after each 4096 features; the next step, 12288, lies past the 10000 rows,
    // so there is no closing call at the end.
    EXPECT_EQ(told, (std::vector<int64_t>{4096, 8192}));
    DistinctValues distinct;
    EXPECT_FALSE(ReadDistinctValues(fc.get(), "v", "", distinct, [](int64_t) { return false; }));
    // The values repeat every 100 rows, so any stop after the first 100 rows already has all of
    // them.
    EXPECT_EQ(distinct.values.size(), 100u) << "what was read before the stop";
}
