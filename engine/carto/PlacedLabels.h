#pragma once
// Labels placed once for a whole picture and drawn again in each part of it:
// while placing, an occupancy placer over the whole picture decides and the
// labels are kept; then each part draws the kept labels moved by its offset.
#include <unordered_map>
#include <vector>

#include "engine/carto/IMap.h"
#include "engine/carto/IPlacedLabels.h"
#include "engine/carto/LabelPlacer.h"

namespace kv::engine {

class PlacedLabels : public kv::com::ComObject<ILabelPlacer, IPlacedLabels> {
public:
    PlacedLabels();

    // Forgets every kept label and places anew.
    void startPlacing();
    // Draws the kept labels, their centres moved by offset (the part's device
    // pixels less the whole picture's).
    void startReplay(const QPointF& offset);

    void bind(IDisplay* display) override;
    bool tryPlace(const QRectF& rect) override;
    void occupy(const QRectF& rect) override;

    bool placing() override { return placing_; }
    void keep(const void* layer, const QPointF& centre, double angle, const std::string& text,
              const KeptLabelStyle& style) override;
    void replay(const void* layer, const std::function<void(const QPointF& centre, double angle, const std::string& text,
                                                            const KeptLabelStyle& style)>& draw) override;

private:
    struct Label {
        QPointF centre;
        double angle;
        std::string text;
        KeptLabelStyle style;
    };
    kv::com::ComPtr<OccupancyLabelPlacer> occupancy_;
    bool placing_ = true;
    QPointF offset_;
    std::unordered_map<const void*, std::vector<Label>> labels_;
};

// Places the labels of the map's layers, bottom to top as the map draws
// them, over frame (device pixels) as whole shows the map, into labels (which
// forgets what it held); nothing is painted. False when the tracker stopped it.
bool PlaceMapLabels(PlacedLabels& labels, IMap* map, IDisplayTransformation* whole, const QRect& frame,
                    ICancelTracker* tracker);

}  // namespace kv::engine
