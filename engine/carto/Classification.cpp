#include "engine/carto/Classification.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kv::engine {

namespace {

// Natural breaks are found exactly over the distinct values (weighted by how
// often each occurs). Beyond this many distinct values they are found on an
// evenly spaced sample of the sorted values, which keeps their distribution.
constexpr size_t kExactNaturalBreaksLimit = 20000;

// Sums over runs of distinct values for the spread (weighted sum of squared
// deviations) of any run i..j, after shifting the values by an offset so
// large values lose no precision.
class Spread {
public:
    Spread(const std::vector<double>& v, const std::vector<double>& w)
    {
        const size_t n = v.size();
        const double shift = v[n / 2];
        weight_.assign(n + 1, 0);
        sum_.assign(n + 1, 0);
        squares_.assign(n + 1, 0);
        for (size_t i = 0; i < n; ++i) {
            const double x = v[i] - shift;
            weight_[i + 1] = weight_[i] + w[i];
            sum_[i + 1] = sum_[i] + w[i] * x;
            squares_[i + 1] = squares_[i] + w[i] * x * x;
        }
    }
    // Of values i..j inclusive.
    double operator()(size_t i, size_t j) const
    {
        const double w = weight_[j + 1] - weight_[i];
        const double s = sum_[j + 1] - sum_[i];
        return std::max(0.0, squares_[j + 1] - squares_[i] - s * s / w);
    }

private:
    std::vector<double> weight_, sum_, squares_;
};

// Least total spread of k classes over distinct values v (weights w):
// cost[j] of the first j+1 values in c classes comes from c-1 classes over a
// prefix. The best start of the last class never moves left as j grows, so
// each row is filled by divide and conquer in O(n log n).
std::vector<double> naturalBreaks(const std::vector<double>& v, const std::vector<double>& w, int k)
{
    const size_t n = v.size();
    const Spread spread(v, w);
    std::vector<double> prev(n), cur(n);
    std::vector<std::vector<uint32_t>> start(size_t(k), std::vector<uint32_t>(n, 0));
    for (size_t j = 0; j < n; ++j) prev[j] = spread(0, j);
    for (int c = 1; c < k; ++c) {
        auto& from = start[size_t(c)];
        // Row c: j >= c; the last class starts at i in [c, j].
        struct Range {
            size_t jlo, jhi, ilo, ihi;
        };
        std::vector<Range> stack{{size_t(c), n - 1, size_t(c), n - 1}};
        while (!stack.empty()) {
            const Range r = stack.back();
            stack.pop_back();
            if (r.jlo > r.jhi) continue;
            const size_t j = (r.jlo + r.jhi) / 2;
            double best = std::numeric_limits<double>::infinity();
            size_t bestI = r.ilo;
            for (size_t i = r.ilo; i <= std::min(j, r.ihi); ++i) {
                const double cost = prev[i - 1] + spread(i, j);
                if (cost < best) {
                    best = cost;
                    bestI = i;
                }
            }
            cur[j] = best;
            from[j] = uint32_t(bestI);
            if (j > r.jlo) stack.push_back({r.jlo, j - 1, r.ilo, bestI});
            stack.push_back({j + 1, r.jhi, bestI, r.ihi});
        }
        std::swap(prev, cur);
    }
    // Walk back from the last value: each class ends just before the next one starts.
    std::vector<double> breaks(static_cast<size_t>(k));
    size_t end = n - 1;
    for (int c = k - 1; c >= 0; --c) {
        breaks[size_t(c)] = v[end];
        if (c > 0) end = start[size_t(c)][end] - 1;
    }
    return breaks;
}

// The distinct values of sorted values and how often each occurs.
void countDistinct(const std::vector<double>& sorted, std::vector<double>& distinct, std::vector<double>& weight)
{
    distinct.clear();
    weight.clear();
    for (double d : sorted) {
        if (distinct.empty() || distinct.back() != d) {
            distinct.push_back(d);
            weight.push_back(0);
        }
        weight.back() += 1;
    }
}

}  // namespace

Classification Classify(std::vector<double> values, ClassificationMethod method, int classCount)
{
    values.erase(std::remove_if(values.begin(), values.end(), [](double d) { return !std::isfinite(d); }),
                 values.end());
    Classification out;
    if (values.empty()) return out;
    std::sort(values.begin(), values.end());
    const double lo = values.front(), hi = values.back();
    out.minimum = lo;

    std::vector<double> distinct, weight;
    countDistinct(values, distinct, weight);
    const int k = std::clamp(classCount, 1, int(std::min<size_t>(distinct.size(), 1 << 20)));
    if (k == 1) {
        out.breaks = {hi};
        return out;
    }
    if (size_t(k) == distinct.size() && method != ClassificationMethod::EqualInterval) {
        out.breaks = distinct;
        return out;
    }

    switch (method) {
    case ClassificationMethod::EqualInterval:
        for (int i = 1; i < k; ++i) out.breaks.push_back(lo + (hi - lo) * double(i) / double(k));
        break;
    case ClassificationMethod::Quantile: {
        // The value at the end of each k-th part of the sorted values; a value
        // repeated across a boundary closes one class only.
        const size_t n = values.size();
        for (int i = 1; i < k; ++i) {
            const size_t at = std::max<size_t>(1, size_t(std::llround(double(n) * double(i) / double(k)))) - 1;
            out.breaks.push_back(values[std::min(at, n - 1)]);
        }
        break;
    }
    case ClassificationMethod::NaturalBreaks: {
        if (distinct.size() > kExactNaturalBreaksLimit) {
            std::vector<double> sample;
            sample.reserve(kExactNaturalBreaksLimit);
            const size_t n = values.size();
            for (size_t i = 0; i < kExactNaturalBreaksLimit; ++i)
                sample.push_back(values[i * (n - 1) / (kExactNaturalBreaksLimit - 1)]);
            countDistinct(sample, distinct, weight);
        }
        out.breaks = naturalBreaks(distinct, weight, std::min(k, int(distinct.size())));
        out.breaks.pop_back();
        break;
    }
    }
    // The last class ends at the largest value; bounds only ever rise.
    out.breaks.push_back(hi);
    out.breaks.erase(std::unique(out.breaks.begin(), out.breaks.end()), out.breaks.end());
    return out;
}

}  // namespace kv::engine
