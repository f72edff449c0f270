#pragma once
// The scales a map viewer showed, to step back and forward through: a new
// scale recorded after stepping back drops the steps ahead.
#include <optional>
#include <vector>

class ScaleHistory {
public:
    void record(double scale);
    // The scale one step back (forward); none at the start (end).
    std::optional<double> back();
    std::optional<double> forward();

    bool empty() const { return scales_.empty(); }
    int size() const { return static_cast<int>(scales_.size()); }
    // -1 while empty.
    int index() const { return index_; }
    double at(int i) const { return scales_[size_t(i)]; }

private:
    std::vector<double> scales_;
    int index_ = -1;
};
