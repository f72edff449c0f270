#pragma once
// Where a drawing of the map put the labels of its feature layers: each
// feature's label placed (its centre in map units and its turn as drawn) or
// refused for want of room. The map keeps the record of its last finished
// drawing, so that what is made of its labels (mapnotes) stands where the
// user saw them.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include <QPointF>

#include "engine/display/IDisplayTransformation.h"
#include "platform/com/ComPtr.h"

struct RecordedLabel {
    bool placed = false;
    double x = 0, y = 0;  // the label's centre in map units
    double angle = 0;     // the text's angle in degrees as drawn (the symbol's own included)
};
using RecordedLabels = std::unordered_map<int32_t, RecordedLabel>;

struct ILabelRecord : IUnknown {
    static constexpr IID iid = kv::com::guid("{8F228B65-F4A6-4589-B6FE-F72E14F41CC2}");
    using Base = IUnknown;

    // While drawing: the label of feature featureId of the layer with key
    // layer (IFeatureLayer::labelKey) was placed with its centre at centre
    // (device pixels of the drawing) turned by angle, or refused.
    // labelling (LabellingFingerprint) tells how the layer's labels were made.
    virtual void startLayer(uint64_t layer, const std::string& labelling) = 0;
    virtual void placed(uint64_t layer, int32_t featureId, const QPointF& centre, double angle) = 0;
    virtual void refused(uint64_t layer, int32_t featureId) = 0;
    // After: whether the drawing showed the map as view does (its scale,
    // extent and size), and the labels of layer by feature, none when the
    // drawing labelled none of it or made them another way than labelling.
    virtual bool drawnAt(IDisplayTransformation* view) = 0;
    virtual std::shared_ptr<const RecordedLabels> labelsOf(uint64_t layer, const std::string& labelling) = 0;
};

// A layer whose labels a record files under a key of its own: one no other
// layer has had since the program started, kept by the layer's drawing copies.
struct ILabelKey : IUnknown {
    static constexpr IID iid = kv::com::guid("{85ECD446-4AAD-43AB-82F3-58D218837C95}");
    using Base = IUnknown;

    virtual uint64_t labelKey() = 0;
};

// The map's side: the record of its last finished drawing.
struct IDrawnLabels : IUnknown {
    static constexpr IID iid = kv::com::guid("{E4F7229C-B55C-4C7B-BB04-F7121BE2C2C0}");
    using Base = IUnknown;

    virtual kv::com::ComPtr<ILabelRecord> lastLabels() = 0;
    virtual void setLastLabels(ILabelRecord* record) = 0;
};
