#pragma once
// Previous/next extent history of a map frame: entries of centre and scale.
#include <functional>
#include <vector>

class CZoomExtents {
public:
    struct Entry {
        double x;
        double y;
        double scale;
        bool operator==(const Entry&) const = default;
    };
    // Applies an entry to the map display (recording is suspended meanwhile).
    using Applier = std::function<void(const Entry&)>;

    void AddExtent(double x, double y, double scale);
    void StepBack();
    void StepForward();
    // Until the map is first drawn, what the user will see is still being set
    // up (a stored extent read, then fitted to the window): each extent
    // recorded meanwhile replaces the whole history.
    void Restart();
    // The map was drawn at this extent: an unseen history starts with it.
    void Shown(double x, double y, double scale);
    bool unseen() const { return unseen_; }
    void setApplier(Applier a) { applier_ = std::move(a); }
    const std::vector<Entry>& back() const { return back_; }
    const std::vector<Entry>& forward() const { return forward_; }

private:
    void ApplyExtent(const Entry& e);

    std::vector<Entry> back_;
    std::vector<Entry> forward_;
    Entry current_{-2147483648.0, -2147483648.0, -1.0};
    bool recording_ = true;
    // Set while an entry is applied: the extent events it causes (one per
    // change of centre or scale) are not visits.
    bool applying_ = false;
    bool unseen_ = false;
    Applier applier_;
};
