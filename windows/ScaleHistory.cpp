/*
 * Keeps one list and a cursor on the current scale: after 1, 2, 3 and one step back, recording 4
 * leaves 1, 2, 4.
 */
#include "windows/ScaleHistory.h"

void ScaleHistory::record(double scale)
{
    if (!scales_.empty() && index_ + 1 < size()) scales_.resize(size_t(index_ + 1));
    scales_.push_back(scale);
    index_ = size() - 1;
}

std::optional<double> ScaleHistory::back()
{
    if (scales_.empty() || index_ <= 0) return std::nullopt;
    return scales_[size_t(--index_)];
}

std::optional<double> ScaleHistory::forward()
{
    if (index_ + 1 >= size()) return std::nullopt;
    return scales_[size_t(++index_)];
}
