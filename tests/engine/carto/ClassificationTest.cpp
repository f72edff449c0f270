// Classes of numbers by natural breaks, equal intervals and quantiles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

#include "engine/carto/Classification.h"

using kv::engine::Classification;
using kv::engine::ClassificationMethod;
using kv::engine::Classify;

namespace {
// These tests hold Classify to three kinds of evidence: expected results worked out by hand, an
// exhaustive search that gives the best possible natural breaks, and plain rules checked on
// 200,000 values. A result is a minimum plus a list of breaks, each the inclusive upper bound of
// its class. In the exhaustive check, spreadOf scores the classes that Classify returned and
// bestSpread scores the best split there is. Both need the values in ascending order, so the test
// sorts them first.
constexpr auto kNatural = ClassificationMethod::NaturalBreaks;
constexpr auto kEqual = ClassificationMethod::EqualInterval;
constexpr auto kQuantile = ClassificationMethod::Quantile;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Besides being a test value, this is what bestSpread starts its search from, so that any real
// split beats it.
const double kInf = std::numeric_limits<double>::infinity();

// The least total squared deviation inside k classes, by trying every split.
double bestSpread(const std::vector<double>& sorted, int k, size_t from = 0)
{
    // Both ends are inclusive and i must not exceed j: the mean divides by j - i + 1.
    auto spread = [&](size_t i, size_t j) {
        double mean = 0;
        for (size_t t = i; t <= j; ++t) mean += sorted[t];
        mean /= double(j - i + 1);
        double s = 0;
        for (size_t t = i; t <= j; ++t) s += (sorted[t] - mean) * (sorted[t] - mean);
        return s;
    };
    // The last class takes all that is left, so from must still point at a value.
    if (k == 1) return spread(from, sorted.size() - 1);
    // Stays infinite when no split is allowed, as for {2, 2} in two classes; the caller's minimum
    // then passes over that branch.
    double best = kInf;
    // Each later class needs at least one value, so the first one stops early: with 5 values and k
    // = 3, end runs from 0 to 2. Equal neighbours are not parted, since one bound could not
    // separate them.
    for (size_t end = from; end + size_t(k - 1) < sorted.size(); ++end)
        if (end + 1 == sorted.size() || sorted[end] != sorted[end + 1])
            best = std::min(best, spread(from, end) + bestSpread(sorted, k - 1, end + 1));
    return best;
}

// Walks the values once, with i carried from one break to the next. Values above the last break
// would not be counted, so the caller checks separately that it equals the largest value.
double spreadOf(const std::vector<double>& sorted, const Classification& c)
{
    double total = 0;
    size_t i = 0;
    for (double bound : c.breaks) {
        double sum = 0, squares = 0, n = 0;
        for (; i < sorted.size() && sorted[i] <= bound; ++i, ++n) {
            sum += sorted[i];
            squares += sorted[i] * sorted[i];
        }
        // The sum of squared deviations without a second pass: {1, 2, 3} gives 14 - 36 / 3 = 2. A
        // class without values is skipped, as it would divide zero by zero and turn the total into
        // NaN.
        if (n > 0) total += squares - sum * sum / n;
    }
    return total;
}
}  // namespace

TEST(Classification, BreaksOfEachMethodAndTheEdgeCases)
{
    struct Case {
        const char* what;
        std::vector<double> values;
        ClassificationMethod method;
        int classes;
        double minimum;
        std::vector<double> breaks;
    };
    // Out of order on purpose: the breaks must not depend on the order of the input.
    const std::vector<double> clusters = {21, 1, 12, 2, 3, 10, 11, 22, 20};
    const std::vector<double> oneToTen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Some bounds need working out. Twelve values in four quantiles would be cut after the 3rd,
    // 6th, 9th and 12th, giving 1, 1, 2 and 5; the repeated 1 is kept once. For {0, 0, 3, 3, 6}
    // the four equal intervals asked for shrink to the three distinct values, each 6 / 3 = 2 wide.
    // Without finite values the minimum is 0 and there are no breaks, and a count below one acts
    // as one.
    const Case cases[] = {
        {"natural: three clusters", clusters, kNatural, 3, 1, {3, 12, 22}},
        {"natural: one class", clusters, kNatural, 1, 1, {22}},
        {"natural: an outlier stands alone", {1, 2, 2, 3, 3, 4, 100}, kNatural, 2, 1, {4, 100}},
        {"equal interval", {0, 10, 3, 7, 1}, kEqual, 5, 0, {2, 4, 6, 8, 10}},
        {"equal interval: negative range", {-10, -5, 0}, kEqual, 2, -10, {-5, 0}},
        {"quantile", oneToTen, kQuantile, 5, 1, {2, 4, 6, 8, 10}},
        {"quantile: a repeated value closes one class", {1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 4, 5}, kQuantile, 4, 1, {1, 2, 5}},
        {"no values", {}, kNatural, 5, 0, {}},
        {"no values: equal", {}, kEqual, 5, 0, {}},
        {"only NaN and infinities", {kNaN, kInf, -kInf}, kQuantile, 3, 0, {}},
        {"NaN and infinities left out", {kNaN, 5, kInf, 1, -kInf}, kNatural, 2, 1, {1, 5}},
        {"all values equal", {4, 4, 4, 4}, kNatural, 5, 4, {4}},
        {"all values equal: equal interval", {4, 4, 4}, kEqual, 3, 4, {4}},
        {"all values equal: quantile", {4, 4, 4}, kQuantile, 3, 4, {4}},
        {"fewer distinct values than classes", {3, 1, 1, 2, 2}, kNatural, 5, 1, {1, 2, 3}},
        {"fewer distinct values: quantile", {3, 1, 1, 2, 2}, kQuantile, 5, 1, {1, 2, 3}},
        {"fewer distinct values: equal interval", {0, 0, 3, 3, 6}, kEqual, 4, 0, {2, 4, 6}},
        {"no classes asked: one", oneToTen, kQuantile, 0, 1, {10}},
        {"negative count: one", oneToTen, kEqual, -3, 1, {10}},
        {"one value", {7}, kEqual, 4, 7, {7}},
    };
    for (const Case& c : cases) {
        const Classification got = Classify(c.values, c.method, c.classes);
        EXPECT_EQ(got.minimum, c.minimum) << c.what;
        // Ends the test on a mismatch, because the loop below indexes both lists by the expected
        // length.
        ASSERT_EQ(got.breaks.size(), c.breaks.size()) << c.what;
        for (size_t i = 0; i < c.breaks.size(); ++i) EXPECT_NEAR(got.breaks[i], c.breaks[i], 1e-9) << c.what << " " << i;
    }
}

TEST(Classification, NaturalBreaksAreTheLeastSpreadGrouping)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> uniform(-50, 50);
    for (int round = 0; round < 30; ++round) {
        std::vector<double> values;
        // Six to fourteen values, and one repeat below, keep the search through every split short.
        const int n = 6 + round % 9;
        // Whole numbers make chance repeats possible. Even rounds are scaled by a million, so the
        // grouping is also tried where the squares are very large.
        for (int i = 0; i < n; ++i) values.push_back(std::round(uniform(random)) * (round % 2 ? 1.0 : 1e6));
        // Repeated values too.
        values.push_back(values[0]);
        std::sort(values.begin(), values.end());
        const int distinct = int(std::set<double>(values.begin(), values.end()).size());
        // No more classes than distinct values: beyond that bestSpread finds no split and returns
        // infinity.
        for (int k = 2; k <= std::min(5, distinct); ++k) {
            const Classification c = Classify(values, kNatural, k);
            ASSERT_FALSE(c.breaks.empty());
            EXPECT_EQ(c.breaks.back(), values.back());
            // Compares spreads and not breaks, since different groupings can tie. The tolerance
            // grows with the spread, because rounding errors do too.
            EXPECT_NEAR(spreadOf(values, c), bestSpread(values, k), 1e-6 * (1 + bestSpread(values, k)))
                << "round " << round << " classes " << k;
        }
    }
}

TEST(Classification, ManyValuesGiveAscendingBreaksOverTheirWholeRange)
{
    // More distinct values than are grouped exactly: natural breaks come from a sample.
    std::mt19937 random(11);
    // A long tail to the right, so the values lie far from evenly over their range.
    std::lognormal_distribution<double> skewed(3, 1);
    std::vector<double> values(200000);
    for (double& v : values) v = skewed(random);
    const double lo = *std::min_element(values.begin(), values.end());
    const double hi = *std::max_element(values.begin(), values.end());
    for (ClassificationMethod m : {kNatural, kEqual, kQuantile}) {
        const Classification c = Classify(values, m, 7);
        EXPECT_EQ(c.minimum, lo);
        ASSERT_EQ(c.breaks.size(), 7u);
        // Exact, not near: a last break even slightly below the largest value would leave that
        // value outside every class.
        EXPECT_EQ(c.breaks.back(), hi);
        EXPECT_GT(c.breaks.front(), lo);
        for (size_t i = 1; i < c.breaks.size(); ++i) EXPECT_LT(c.breaks[i - 1], c.breaks[i]);
    }
    // Quantile classes hold about the same number of values.
    const Classification q = Classify(values, kQuantile, 4);
    const auto below = std::count_if(values.begin(), values.end(), [&](double v) { return v <= q.breaks[0]; });
    // A quarter of 200,000 is 50,000, so the first class may hold from 49,998 to 50,002 values.
    EXPECT_NEAR(double(below), values.size() / 4.0, 2.0);
}
