#pragma once
// A label placer that writes down where each label went: it refuses overlaps
// as the occupancy placer does and keeps, per layer, each feature's label
// placed (centre taken back to map units) or refused.
#include <mutex>

#include "engine/carto/ILabelRecord.h"
#include "engine/carto/ILabels.h"
#include "engine/carto/LabelPlacer.h"
#include "engine/display/IDisplayTransformation.h"

namespace kv::engine {

// How a layer's labels are made (their properties as stored), to tell a
// record made with other labels from one that holds.
std::string LabellingFingerprint(ILayerLabels* labels);

class LabelRecord : public kv::com::ComObject<ILabelPlacer, ILabelRecord> {
public:
    LabelRecord();

    void bind(IDisplay* display) override;
    bool tryPlace(const QRectF& rect) override { return occupancy_->tryPlace(rect); }
    void occupy(const QRectF& rect) override { occupancy_->occupy(rect); }

    void startLayer(uint64_t layer, const std::string& labelling) override;
    void placed(uint64_t layer, int32_t featureId, const QPointF& centre, double angle) override;
    void refused(uint64_t layer, int32_t featureId) override;
    bool drawnAt(IDisplayTransformation* view) override;
    std::shared_ptr<const RecordedLabels> labelsOf(uint64_t layer, const std::string& labelling) override;

private:
    RecordedLabels& of(uint64_t layer);

    kv::com::ComPtr<OccupancyLabelPlacer> occupancy_;
    kv::com::ComPtr<IDisplayTransformation> view_;
    QTransform toDevice_;
    QRect frame_;
    std::unordered_map<uint64_t, std::string> labelling_;
    // Written by the drawing's worker, read once the drawing has ended.
    std::mutex mutex_;
    std::unordered_map<uint64_t, std::shared_ptr<RecordedLabels>> layers_;
};

}  // namespace kv::engine
