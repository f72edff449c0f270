#pragma once
// A layer of a feature class: draws through its renderer, keeps a selection,
// writes labels. A layer whose data cannot be opened stays in the map with an
// error text and draws nothing.
#include <memory>
#include <optional>
#include <vector>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureDrawer.h"
#include "engine/carto/FeatureHyperlinks.h"
#include "engine/data/FieldInfos.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/ILabelRecord.h"
#include "engine/carto/LayerBase.h"
#include "engine/carto/LegendRows.h"
#include "engine/data/IEditEvents.h"
#include "engine/data/IEditOperation.h"
#include "engine/data/IFieldsAlter.h"
#include "engine/sources/IJoins.h"
#include "engine/sources/RelateList.h"
#include "engine/data/SelectionSet.h"
#include "engine/display/IBackgroundDraw.h"
#include "engine/persist/StoredPaths.h"
#include "platform/com/ConnectionPoint.h"

namespace kv::engine {

class FeatureLayer
    : public RendererLegendGroup<LayerBase<CLSID_FeatureLayer, IFeatureLayer, IFeatureSelection, IVovDataset,
                                           IConnectionPointContainer, IBackgroundDraw, ILegendGroup, IRendererLegend,
                                           ILayerHyperlinks, IHyperlinkField, ILayerSourceRepair, IFieldInfos,
                                           ILayerJoins, ILayerRelates, IEditOperation, ILayerEditSupport,
                                           IEditSession, IFieldsAlter, ILabelKey>>,
      private IFeatureEditObserver {
public:
    FeatureLayer();
    ~FeatureLayer() override;

    // Opens layer `layerName` (empty = the first) of a data file; on failure
    // the layer keeps the path, becomes invalid, and the error is raised.
    void openData(const std::string& path, const std::string& layerName = {});
    const std::string& dataPath() const { return path_; }
    std::string dataSource() override { return path_; }
    // ILabelKey
    uint64_t labelKey() override { return labelKey_; }

    // IMapLayer
    void draw(int32_t phase, IDisplay* display, ICancelTracker* tracker) override;
    // IFeatureLayer
    kv::com::ComPtr<IFeatureRenderer> renderer() override { return renderer_; }
    void setRenderer(IFeatureRenderer* renderer) override;
    kv::com::ComPtr<ILayerLabels> labels() override { return labels_; }
    void setLabels(ILayerLabels* labels) override { labels_ = labels; }
    kv::com::ComPtr<IFeatureClass> featureClass() override { return class_; }
    // IRendererLegend: the rows under the layer show the renderer's classes.
    kv::com::ComPtr<IUnknown> legendRenderer() override { return renderer_; }
    void setFeatureClass(IFeatureClass* featureClass) override;
    int32_t geometryKind() override { return class_ ? class_->geometryKind() : 0; }
    std::string definitionQuery() override { return where_; }
    void setDefinitionQuery(const std::string& where) override;
    // IFeatureSelection
    kv::com::ComPtr<ISymbol> selectionSymbol() override { return selectionSymbol_; }
    void setSelectionSymbol(ISymbol* symbol) override;
    void select(IFeatureFilter* filter, int32_t code) override;
    void clear() override;
    kv::com::ComPtr<IFeatureFilter> selectionFilter() override { return selection_->toFilter(); }
    bool selectable() override { return selectable_; }
    void setSelectable(bool on) override { selectable_ = on; }
    int32_t count() override { return selection_->count(); }
    int32_t idAt(int32_t index) override { return selection_->idAt(index); }
    kv::com::ComPtr<ISelectionSet> selectionSet() override;
    // IVovDataset
    kv::com::ComPtr<IEnvelope> extent(ISpatialReference* target) override;
    kv::com::ComPtr<ISpatialReference> workingSpatialReference() override { return spatialReference(); }
    kv::com::ComPtr<ISpatialReference> spatialReference() override;
    void setSpatialReference(ISpatialReference*) override {}
    // ILayerHyperlinks
    void add(int32_t featureId, const std::string& link) override;
    int32_t count(int32_t featureId) override { return hyperlinks_.count(featureId); }
    std::string link(int32_t featureId, int32_t index) override { return hyperlinks_.item(featureId, index); }
    void removeFeature(int32_t featureId) override;
    void removeAll() override;
    bool isEmpty() override { return hyperlinks_.empty(); }
    // IHyperlinkField
    std::string hyperlinkField() override { return hyperlinkField_; }
    void setHyperlinkField(const std::string& field) override;
    // ILayerSourceRepair
    void setDataSource(const std::string& path) override;
    // IConnectionPointContainer: _IFeatureSelectionEvents
    HRESULT EnumConnectionPoints(IUnknown** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;
    // IFieldInfos: alias and hidden flag of each field of the class.
    std::string displayField() override { return fieldInfos_.displayField; }
    void setDisplayField(const std::string& name) override { fieldInfos_.displayField = name; }
    bool mapTips() override { return fieldInfos_.mapTips; }
    void setMapTips(bool on) override { fieldInfos_.mapTips = on; }
    kv::com::ComPtr<IUnknown> fieldCollection() override;
    kv::com::ComPtr<IFieldInfo> entry(int32_t index) override;
    kv::com::ComPtr<IFieldInfo> entryByName(const std::string& name) override;
    // ILayerJoins: the layer's own class is the joins' source.
    kv::com::ComPtr<IUnknown> joinSource() override { return joinSource_; }
    void setJoinSource(IUnknown* source) override;
    void addJoin(IJoin* join) override;
    void removeJoin(IJoin* join) override;
    int32_t joinCount() override { return int32_t(joins_.size()); }
    kv::com::ComPtr<IJoin> joinAt(int32_t index) override;
    kv::com::ComPtr<IUnknown> joinedResult() override;
    // ILayerRelates: kept with the layer and stored with it.
    void addRelate(IRelate* relate) override;
    int32_t relateCount() override { return relates_.count(); }
    kv::com::ComPtr<IRelate> relateAt(int32_t index) override;
    void removeRelate(int32_t index) override;
    void removeAllRelates() override;
    // IEditOperation, ILayerEditSupport, IEditSession: the session of the
    // layer's data (its own class under any joins). Edits that delete
    // features drop them from the selection; every change tells the layer's
    // followers to redraw (features-changed event).
    HRESULT startEditing(bool& started) override;
    HRESULT stopEditing() override;
    HRESULT saveEdits() override;
    void startOperation() override;
    void stopOperation() override;
    void undo(int32_t count) override;
    void redo(int32_t count) override;
    int32_t pendingEdits() override;
    bool supportsEditing() override;
    bool startEdit() override;
    void endEdit() override;
    int32_t editState() override;
    // IFieldsAlter: on the layer's own data; a deleted field's display
    // settings go with it.
    HRESULT addField(IField* field) override;
    HRESULT deleteField(const FieldValue& field) override;
    // IPersistXML
    void Load(pugi::xml_node e) override;
    void Save(pugi::xml_node e) override;
    // IBackgroundDraw: a layer of its own over a reading copy of the data,
    // with copies of the renderer, symbols, labels and selection.
    kv::com::ComPtr<IUnknown> drawCopy(IDisplayTransformation* view) override;

private:
    std::vector<int32_t> idsOf(IFeatureFilter* filter);
    // The class whose session the layer's edits go into.
    kv::com::ComPtr<IFeatureClass> editedClass() const { return joinSource_ ? joinSource_ : class_; }
    // Follows the edits of the edited class (observer of its edit events).
    void watchEdits();
    void fieldsChanged();
    void featuresEdited(const std::vector<int32_t>& removedIds) override;
    void featuresRenumbered(const RenumberedIds& newIds, bool all) override;
    // Tells the layer's followers of each operation (the edited-layer event).
    void editOperationMade() override;
    void drawLabels(IDisplay* display, ICancelTracker* tracker);
    void selectionChanged();
    kv::com::ComPtr<ISymbol> defaultSymbolFor(int32_t kind, bool selection);
    bool paintSwatch(QPainter& painter, const QRectF& rect) override;
    LegendRows legendRows() override { return featureLegendRows(renderer_.get()); }
    // The geometry kind the layer was made for: its class's, the one stored
    // with it, or the one its symbols draw (0 unknown).
    int32_t expectedKind();
    // Opens path as a replacement of the layer's data and checks that the
    // layer's kind, symbology, query and labels fit it.
    kv::com::ComPtr<IFeatureClass> openReplacement(const std::string& path);

    kv::com::ComPtr<IFeatureClass> class_;
    kv::com::ComPtr<IFeatureClass> joinSource_;
    std::vector<kv::com::ComPtr<IJoin>> joins_;
    RelateList relates_;
    kv::com::ComPtr<IFeatureRenderer> renderer_;
    kv::com::ComPtr<ILayerLabels> labels_;
    kv::com::ComPtr<ISymbol> selectionSymbol_;
    kv::com::ComPtr<SelectionSet> selection_;
    std::string where_;
    uint64_t labelKey_ = 0;  // a drawing copy takes its layer's
    std::string hyperlinkField_;
    FeatureHyperlinks hyperlinks_;
    int32_t storedKind_ = 0;
    std::string path_;
    // The path texts as the document stored them, written back unchanged
    // while they still name the data (always while the layer is broken).
    kv::persist::StoredDataPath storedPath_;
    std::string layerName_;
    bool selectable_ = true;
    FieldInfoTable fieldInfos_;
    FeatureDrawer drawer_;
    // A draw copy's binding to the view of its drawing.
    std::optional<ViewBinding> binding_;
    kv::com::ComPtr<kv::com::ConnectionPoint<_IFeatureSelectionEvents>> events_;
    kv::com::ComPtr<kv::com::ConnectionPoint<_IFeatureEditTaskEvents>> editEvents_;
    kv::com::ComPtr<IFeatureEditEvents> watched_;
};

// A filter standing for another filter's features (method 3: their complement).
class SelectionQuery : public kv::com::ComObject<IFeatureFilter, ISelectionQuery> {
public:
    void bind(IFeatureClass* featureClass) override;
    bool test(IFeature* feature) override;
    int32_t method() override { return method_; }
    void setMethod(int32_t m) override { method_ = m; }
    kv::com::ComPtr<IFeatureFilter> filter() override { return filter_; }
    void setFilter(IFeatureFilter* f) override { filter_ = f; }

private:
    int32_t method_ = 0;
    kv::com::ComPtr<IFeatureFilter> filter_;
};

}  // namespace kv::engine
