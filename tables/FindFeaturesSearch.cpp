/*
 * Searches layer by layer and field by field with one open cursor at a time. step reads the cursor
 * and asks openNext for another when it is used up; openNext walks the current layer's field
 * indexes and calls nextLayer when they run out. The position is kept in members between calls, so
 * that a step cut off by its deadline goes on at the following feature.
 */
#include "tables/FindFeaturesSearch.h"

#include "common/data/FeatureAccess.h"
#include "common/data/FieldList.h"
#include "engine/carto/IMapLayer.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/SpatialFilter.h"
#include "tables/FindFeaturesClause.h"

using kv::com::ComPtr;

// number_ is parsed from the member text_, as the parameter has been moved from by then; this
// relies on text_ being declared before number_.
FindFeaturesSearch::FindFeaturesSearch(std::vector<ComPtr<IFeatureLayer>> layers, std::string fieldName, QString text,
                                       bool wholeWord)
    : layers_(std::move(layers)), fieldName_(std::move(fieldName)), text_(std::move(text)),
      number_(FindTextNumber(text_)), wholeWord_(wholeWord)
{
}

bool FindFeaturesSearch::nextLayer()
{
    while (layer_ < layers_.size()) {
        const ComPtr<IFeatureLayer>& layer = layers_[layer_];
        // layer_ stays on a layer while its fields are searched, because openNext and step still
        // read layers_[layer_]. Only the next call, finding the layer started, moves on; a layer
        // passed over below is left the same way.
        if (layerStarted_) {
            ++layer_;
            layerStarted_ = false;
            continue;
        }
        layerStarted_ = true;
        class_ = layer ? layer->featureClass() : ComPtr<IFeatureClass>();
        fields_ = layer ? GetLayerFields(layer.get()) : ComPtr<IFields>();
        if (!class_ || !fields_) continue;
        auto named = layer.query<IMapLayer>();
        layerName_ = named ? QString::fromStdString(named->title()) : QString();
        indexes_.clear();
        index_ = 0;
        const ComPtr<IField> id = fields_->field(kv::engine::kObjectIdFieldIndex);
        if (!fieldName_.empty()) {
            int32_t i = fields_->find(fieldName_);
            if (i < 0 && id && id->name() == fieldName_) i = kv::engine::kObjectIdFieldIndex;
            // The identifier's index is tested by itself, so that it is accepted even if it is
            // negative like the result for a missing field.
            if (i >= 0 || i == kv::engine::kObjectIdFieldIndex) indexes_.push_back(i);
        } else {
            if (id) indexes_.push_back(kv::engine::kObjectIdFieldIndex);
            for (int32_t i = 0; i < fields_->count(); ++i) indexes_.push_back(i);
        }
        if (!indexes_.empty()) return true;
    }
    return false;
}

bool FindFeaturesSearch::openNext()
{
    cursor_ = nullptr;
    for (;;) {
        if (!layerStarted_ || index_ >= indexes_.size()) {
            if (!nextLayer()) return false;
        }
        while (index_ < indexes_.size()) {
            // The index advances before any check, so a field passed over is not tried again and
            // the next call starts behind the one opened here.
            const ComPtr<IField> field = fields_->field(indexes_[index_++]);
            if (!field) continue;
            const std::string name = QString::fromStdString(field->name()).trimmed().toStdString();
            if (name.empty()) continue;
            const std::string clause = FindFeaturesClause(name, field->type(), text_, number_, wholeWord_);
            if (clause.empty()) continue;
            auto query = kv::com::make<kv::engine::AttributeQuery>();
            query->setWhereClause(clause);
            cursor_ = OpenFeatureCursor(class_.get(), static_cast<IFeatureFilter*>(query.get()),
                                        layers_[layer_].get());
            if (!cursor_) continue;
            field_ = name;
            return true;
        }
    }
}

bool FindFeaturesSearch::step(const QDeadlineTimer& deadline, const std::function<void(Found&&)>& found)
{
    if (finished_) return false;
    try {
        for (;;) {
            if (!cursor_ && !openNext()) {
                finished_ = true;
                return false;
            }
            while (ComPtr<IFeature> f = cursor_->next()) {
                const kv::engine::FieldValue value = f->valueByName(field_);
                const auto* text = std::get_if<std::string>(&value);
                Found hit{layers_[layer_], f,
                          QString::fromStdString(text ? *text : kv::engine::toText(value)), layerName_,
                          QString::fromStdString(field_)};
                found(std::move(hit));
                // Checked after the feature is handed over, so even an expired deadline lets one
                // through; the cursor stays open for the next step.
                if (deadline.hasExpired()) return true;
            }
            cursor_ = nullptr;
            // Fields without hits use up time too. True here says only that the search has not
            // ended, not that something was found.
            if (deadline.hasExpired()) return true;
        }
    } catch (...) {
        // After a failure the search counts as ended: later steps return false instead of reading
        // the data again.
        finished_ = true;
        cursor_ = nullptr;
        throw;
    }
}
