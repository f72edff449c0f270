/*
 * Keeps the history as two lists: back_ ends with the extent on display and forward_ begins with
 * the next one. A new extent is appended to back_ and empties forward_, while a step moves one
 * entry across and hands the new current one to the applier.
 */
#include "document/CZoomExtents.h"

void CZoomExtents::AddExtent(double x, double y, double scale)
{
    if (applying_) return;
    const Entry e{x, y, scale};
    if (unseen_) {
        current_ = e;
        back_.assign(1, e);
        forward_.clear();
    } else if (recording_ && !(e == current_)) {
        current_ = e;
        back_.push_back(e);
        forward_.clear();
    }
    recording_ = true;
}

void CZoomExtents::Restart()
{
    back_.clear();
    forward_.clear();
    current_ = Entry{-2147483648.0, -2147483648.0, -1.0};
    recording_ = true;
    unseen_ = true;
}

void CZoomExtents::Shown(double x, double y, double scale)
{
    if (!unseen_) return;
    unseen_ = false;
    current_ = Entry{x, y, scale};
    back_.assign(1, current_);
    forward_.clear();
    recording_ = true;
}

void CZoomExtents::ApplyExtent(const Entry& e)
{
    current_ = e;
    recording_ = false;
    applying_ = true;
    try {
        if (applier_) applier_(e);
    } catch (...) {
        // Without this reset a throwing applier would leave applying_ set, and AddExtent would
        // ignore every later extent.
        applying_ = false;
        recording_ = true;
        throw;
    }
    applying_ = false;
    // An applier that changed nothing fires no extent event: record again.
    recording_ = true;
}

void CZoomExtents::StepBack()
{
    // The last entry is the one shown, so a step needs two: from A, B it moves B to forward_ and
    // applies A.
    if (back_.size() < 2) return;
    forward_.insert(forward_.begin(), back_.back());
    back_.pop_back();
    ApplyExtent(back_.back());
}

void CZoomExtents::StepForward()
{
    if (forward_.empty()) return;
    Entry e = forward_.front();
    forward_.erase(forward_.begin());
    back_.push_back(e);
    ApplyExtent(e);
}
