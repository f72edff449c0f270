/*
 * Records per layer and feature where labels were placed, in map coordinates, together with the
 * view and labelling they belong to. bind sets the view and startLayer the labelling; placed and
 * refused then fill in the results. drawnAt and labelsOf tell whether the record matches a given
 * view or labelling.
 */
#include "engine/carto/LabelRecord.h"

#include <cmath>
#include <sstream>

#include <QLineF>

#include "engine/carto/CartoXml.h"

namespace kv::engine {

LabelRecord::LabelRecord() : occupancy_(kv::com::make<OccupancyLabelPlacer>()) {}

void LabelRecord::bind(IDisplay* display)
{
    occupancy_->bind(display);
    view_ = display ? display->transformation() : nullptr;
    std::lock_guard lock(mutex_);
    // Without a display the previous transform and frame stay, but placed records nothing.
    if (view_) {
        toDevice_ = view_->mapToDeviceTransform();
        frame_ = view_->deviceFrame();
    }
}

void LabelRecord::startLayer(uint64_t layer, const std::string& labelling)
{
    std::lock_guard lock(mutex_);
    labelling_[layer] = labelling;
    // Creates the set at once, so a layer that ends up without labels yields an empty set and not
    // null.
    of(layer);
}

bool LabelRecord::drawnAt(IDisplayTransformation* view)
{
    if (!view) return false;
    std::lock_guard lock(mutex_);
    if (frame_.isEmpty() || view->deviceFrame() != frame_) return false;
    const QTransform t = view->mapToDeviceTransform();
    // Within a hundredth of a pixel across the frame.
    const QPointF corners[] = {QPointF(0, 0), QPointF(frame_.width(), frame_.height())};
    // Each corner goes back to the map through the recorded transform and forward through the
    // view's; the distance is the shift in pixels. Two opposite corners show a pan as well as a
    // change of scale.
    for (const QPointF& c : corners) {
        bool invertible = false;
        const QPointF at = toDevice_.inverted(&invertible).map(c);
        if (!invertible || QLineF(t.map(at), c).length() > 0.01) return false;
    }
    return true;
}

// Callers hold mutex_ already; locking here again would deadlock.
RecordedLabels& LabelRecord::of(uint64_t layer)
{
    auto& labels = layers_[layer];
    if (!labels) labels = std::make_shared<RecordedLabels>();
    return *labels;
}

void LabelRecord::placed(uint64_t layer, int32_t featureId, const QPointF& centre, double angle)
{
    if (!view_) return;
    const WKSPoint at = view_->deviceToMap(centre.x(), centre.y());
    std::lock_guard lock(mutex_);
    // A centre with no finite map point gets the same empty entry that refused writes.
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) {
        of(layer)[featureId] = RecordedLabel{};
        return;
    }
    of(layer)[featureId] = RecordedLabel{true, at.x, at.y, angle};
}

void LabelRecord::refused(uint64_t layer, int32_t featureId)
{
    // try_emplace adds an entry only where there is none, while placed overwrites, so a placed
    // label wins whichever part comes first.
    std::lock_guard lock(mutex_);
    // A feature drawn in parts keeps the label one of them placed.
    of(layer).try_emplace(featureId, RecordedLabel{});
}

std::shared_ptr<const RecordedLabels> LabelRecord::labelsOf(uint64_t layer, const std::string& labelling)
{
    std::lock_guard lock(mutex_);
    const auto made = labelling_.find(layer);
    // Null means the layer was not started or its labels were made with other settings.
    if (made == labelling_.end() || made->second != labelling) return nullptr;
    const auto it = layers_.find(layer);
    return it == layers_.end() ? nullptr : it->second;
}

std::string LabellingFingerprint(ILayerLabels* labels)
{
    if (!labels) return {};
    pugi::xml_document doc;
    cartoxml::saveChild(doc, "Labels", labels);
    // The whole raw XML serves as the key, so two labellings match exactly when they save the same
    // text.
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    return out.str();
}

}  // namespace kv::engine
