#pragma once
// What the data functions need of map layers: a layer's feature class, its own
// definition query and its selection. The layer objects that answer these live
// with the map; they are declared here so data code can reach them without
// depending on the map.
#include <cstdint>
#include <string>

#include "engine/data/IFeature.h"
#include "engine/data/IFeatureFilter.h"
#include "platform/com/ComPtr.h"

struct IFeatureLayer : IUnknown {
    static constexpr IID iid = kv::com::guid("{2424074D-BBFA-46B3-A068-BF1088E246E0}");
    using Base = IUnknown;
    virtual kv::com::ComPtr<IFeatureClass> featureClass() = 0;
    virtual void setFeatureClass(IFeatureClass* featureClass) = 0;
    // 1 point, 2 line, 3 polygon.
    virtual int32_t geometryKind() = 0;
};

struct ILayerDefinition : IUnknown {
    static constexpr IID iid = kv::com::guid("{46B38D87-C18F-4A90-B06A-5909ECA944B3}");
    using Base = IUnknown;
    virtual std::string definitionQuery() = 0;
    virtual void setDefinitionQuery(const std::string& where) = 0;
    // A search of the layer's class with the definition query applied on top of filter.
    virtual kv::com::ComPtr<IFeatureCursor> search(IFeatureFilter* filter) = 0;
};

struct IFeatureSelection : IUnknown {
    static constexpr IID iid = kv::com::guid("{AE2A30DF-7624-46D9-9238-FB239217AD63}");
    using Base = IUnknown;
    // code 0 replace, 1 keep what the filter also selects, 2 add, 4 with none = invert.
    virtual void select(IFeatureFilter* filter, int32_t code) = 0;
    virtual void clear() = 0;
    // The filter standing for the current selection.
    virtual kv::com::ComPtr<IFeatureFilter> selectionFilter() = 0;
    virtual int32_t count() = 0;
};
