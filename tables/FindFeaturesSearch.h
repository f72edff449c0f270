#pragma once
// One search of Find Features over its layers and fields, run a slice at a
// time so that the window stays usable: each step reads found features until
// its time is up and hands each to the caller as it comes. A layer without
// fields, a field a layer lacks or whose name is empty, and a numeric field
// while the text is no number are passed over. A feature is found once for
// each of its fields that matches.
#include <QDeadlineTimer>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/carto/IFeatureLayer.h"
#include "engine/data/IFeature.h"
#include "platform/com/ComPtr.h"

class FindFeaturesSearch {
public:
    struct Found {
        kv::com::ComPtr<IFeatureLayer> layer;
        kv::com::ComPtr<IFeature> feature;
        QString value;
        QString layerName;
        QString fieldName;
    };

    // fieldName empty: every field of each layer, its identifier first.
    FindFeaturesSearch(std::vector<kv::com::ComPtr<IFeatureLayer>> layers, std::string fieldName, QString text,
                       bool wholeWord);

    // Reads on until the deadline passes (after at least one feature) or the
    // search ends; false once it has ended. A failure of the data raises.
    bool step(const QDeadlineTimer& deadline, const std::function<void(Found&&)>& found);
    bool finished() const { return finished_; }

private:
    // Opens the cursor of the next field to search; false when none is left.
    bool openNext();
    // Prepares the field indexes of the next layer; false when none is left.
    bool nextLayer();

    std::vector<kv::com::ComPtr<IFeatureLayer>> layers_;
    std::string fieldName_;
    QString text_;
    std::optional<double> number_;
    bool wholeWord_;
    bool finished_ = false;

    size_t layer_ = 0;
    bool layerStarted_ = false;
    kv::com::ComPtr<IFeatureClass> class_;
    kv::com::ComPtr<IFields> fields_;
    QString layerName_;
    std::vector<int32_t> indexes_;
    size_t index_ = 0;
    kv::com::ComPtr<IFeatureCursor> cursor_;
    std::string field_;
};
