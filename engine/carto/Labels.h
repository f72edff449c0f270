/*
 * Holds label settings in memory behind COM interfaces and makes them persistable as XML. A
 * LayerLabels object owns a reference to one property set and hands out that same object, so a
 * change made through the returned pointer is a change to the layer's labels. Plain settings are
 * stored as given, while scale limits and required objects are checked in their setters.
 */
#pragma once
// Label properties of a layer and the layer's label object.
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/ILabels.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/ComObject.h"
#include "platform/com/Persist.h"

namespace kv::engine {

class LabelProperties : public kv::com::ComObject<ILabelProperties, IPersist, IPersistXML> {
public:
    LabelProperties();

    bool enabled() override { return enabled_; }
    void setEnabled(bool on) override { enabled_ = on; }
    std::string fieldName() override { return field_; }
    void setFieldName(const std::string& name) override { field_ = name; }
    kv::com::ComPtr<ITextSymbol> textSymbol() override { return symbol_; }
    void setTextSymbol(ITextSymbol* s) override;
    kv::com::ComPtr<IUnknown> placement() override { return placement_; }
    void setPlacement(IUnknown* p) override { placement_ = p; }
    bool usesLayerScaleRange() override { return layerScales_; }
    void setUsesLayerScaleRange(bool on) override { layerScales_ = on; }
    double minimumScale() override { return minScale_; }
    void setMinimumScale(double denominator) override;
    double maximumScale() override { return maxScale_; }
    void setMaximumScale(double denominator) override;
    LabelStyleFields styleFields() override { return style_; }
    void setStyleFields(const LabelStyleFields& fields) override { style_ = fields; }
    bool placeAsStored() override { return asStored_; }
    void setPlaceAsStored(bool on) override { asStored_ = on; }

    HRESULT GetClassID(CLSID* out) override;
    // S_OK means "changed" in IPersist terms: no change tracking is done, so the object reports
    // itself as needing a save each time.
    HRESULT IsDirty() override { return S_OK; }
    void Load(pugi::xml_node e) override;
    void Save(pugi::xml_node e) override;

private:
    bool enabled_ = false;
    std::string field_;
    // Not null after construction: the setter refuses null and Load replaces it only with a loaded
    // symbol.
    kv::com::ComPtr<ITextSymbol> symbol_;
    // May be null, unlike the symbol.
    kv::com::ComPtr<IUnknown> placement_;
    bool layerScales_ = true;
    // Finite and not negative, in the setters and in Load alike; 0 is also what a document without
    // the attribute gives.
    double minScale_ = 0;
    double maxScale_ = 0;
    LabelStyleFields style_;
    bool asStored_ = false;
};

class LayerLabels : public kv::com::ComObject<ILayerLabels, IPersist, IPersistXML> {
public:
    LayerLabels();

    kv::com::ComPtr<ILabelProperties> properties() override { return props_; }
    void setProperties(ILabelProperties* p) override;

    HRESULT GetClassID(CLSID* out) override;
    HRESULT IsDirty() override { return S_OK; }
    void Load(pugi::xml_node e) override;
    void Save(pugi::xml_node e) override;

private:
    // Not null, by the same three rules as the text symbol above: constructor, setter and Load.
    kv::com::ComPtr<ILabelProperties> props_;
};

}  // namespace kv::engine
