#pragma once
// Dividing numbers into classes for a class-breaks renderer: natural breaks
// (the grouping with the least spread inside the classes), equal intervals
// and quantiles (about as many values in each class).
#include <vector>

namespace kv::engine {

enum class ClassificationMethod { NaturalBreaks,
                                  EqualInterval,
                                  Quantile };

struct Classification {
    // The smallest value (0 when there are none).
    double minimum = 0;
    // The upper bound of each class, strictly ascending; the last is the
    // largest value. A class holds v with previous bound < v <= its bound.
    std::vector<double> breaks;
};

// Classes of the values; NaN and infinite values are left out. Asked for
// fewer than one class gives one; there are never more classes than distinct
// values (all values equal: one class), and none without values.
Classification Classify(std::vector<double> values, ClassificationMethod method, int classCount);

}  // namespace kv::engine
