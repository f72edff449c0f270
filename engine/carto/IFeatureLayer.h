#pragma once
// Feature layers and their selections.
#include <cstdint>
#include <string>

#include "engine/carto/IFeatureRenderer.h"
#include "engine/carto/ILabels.h"
#include "engine/carto/IMapLayer.h"
#include "engine/data/IFeature.h"
#include "engine/data/ISelectionSet.h"

struct IFeatureLayer : IUnknown {
    static constexpr IID iid = kv::com::guid("{2424074D-BBFA-46B3-A068-BF1088E246E0}");
    using Base = IUnknown;

    virtual kv::com::ComPtr<IFeatureRenderer> renderer() = 0;
    virtual void setRenderer(IFeatureRenderer* renderer) = 0;
    virtual kv::com::ComPtr<ILayerLabels> labels() = 0;
    virtual void setLabels(ILayerLabels* labels) = 0;
    virtual kv::com::ComPtr<IFeatureClass> featureClass() = 0;
    // Takes the class; a layer without a name takes the class's.
    virtual void setFeatureClass(IFeatureClass* featureClass) = 0;
    // 1 point, 2 line, 3 polygon (0 without a class).
    virtual int32_t geometryKind() = 0;
    // Only features passing the clause are drawn and selected ("" = all).
    // A malformed clause raises E_INVALIDARG.
    virtual std::string definitionQuery() = 0;
    virtual void setDefinitionQuery(const std::string& where) = 0;
};

// Combination codes of IFeatureSelection::select.
enum SelectionCombination : int32_t {
    kSelectReplace = 0,
    kSelectKeepCommon = 1,
    kSelectAdd = 2,
    kSelectToggle = 3,
    kSelectInvert = 4,
};

struct IFeatureSelection : IUnknown {
    static constexpr IID iid = kv::com::guid("{AE2A30DF-7624-46D9-9238-FB239217AD63}");
    using Base = IUnknown;

    virtual kv::com::ComPtr<ISymbol> selectionSymbol() = 0;
    virtual void setSelectionSymbol(ISymbol* symbol) = 0;
    // Applies the filter (none = every feature) with a combination code:
    // 0 replace, 1 keep those also in the filter, 2 add, 3 toggle the filter's
    // features, 4 with none inverts (with a filter it toggles like 3).
    virtual void select(IFeatureFilter* filter, int32_t code) = 0;
    virtual void clear() = 0;
    // A filter of the selected ids (none while nothing is selected).
    virtual kv::com::ComPtr<IFeatureFilter> selectionFilter() = 0;
    virtual bool selectable() = 0;
    virtual void setSelectable(bool on) = 0;
    virtual int32_t count() = 0;
    // Ids in ascending order; out of range: E_INVALIDARG.
    virtual int32_t idAt(int32_t index) = 0;
    virtual kv::com::ComPtr<ISelectionSet> selectionSet() = 0;
};

// Selection events: dispid 1 selection changed, 2 the features of the layer
// changed (an edit, undo, redo, save or stop of its edit session).
struct _IFeatureSelectionEvents : IDispatch {
    static constexpr IID iid = kv::com::guid("{46461A1E-21FC-4AD8-A53C-8E46F29BFA02}");
    using Base = IDispatch;
};
inline constexpr DISPID kDispIdSelectionChanged = 1;
inline constexpr DISPID kDispIdFeaturesChanged = 2;

// A filter made of another filter and a method: 3 stands for the features
// the inner filter does not pass; other methods pass what the inner passes.
struct ISelectionQuery : IUnknown {
    static constexpr IID iid = kv::com::guid("{A2AFDE64-34D5-4205-A6D1-B24A50B68CCA}");
    using Base = IUnknown;

    virtual int32_t method() = 0;
    virtual void setMethod(int32_t method) = 0;
    virtual kv::com::ComPtr<IFeatureFilter> filter() = 0;
    virtual void setFilter(IFeatureFilter* filter) = 0;
};
