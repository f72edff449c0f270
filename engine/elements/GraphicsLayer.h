#pragma once
// A layer of graphic elements with its selection and the arrange operations.
// The same class serves as a map's tracking layer when made with tracking set.
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/elements/ElementClassIds.h"
#include "engine/display/IBackgroundDraw.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/ComObject.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Persist.h"

namespace kv::engine {

class GraphicsLayer : public kv::com::ComObject<IGraphicsLayer, IMapElementLayer, IElementSelection,
                                                IConnectionPointContainer, IPersist, IPersistXML, IBackgroundDraw,
                                                IElementDisplayScale, IReferenceScale, IElementBatch,
                                                IElementLoadReport> {
public:
    explicit GraphicsLayer(bool tracking = false);
    ~GraphicsLayer() override;

    // IGraphicsLayer
    int32_t count() override { return static_cast<int32_t>(elements_.size()); }
    kv::com::ComPtr<IMapElement> element(int32_t index) override;
    void add(IMapElement* element) override;
    void insert(int32_t index, IMapElement* element) override;
    bool remove(IMapElement* element) override;
    void removeAll() override;
    int32_t indexOf(IMapElement* element) override;

    // IMapElementLayer
    std::string name() override { return name_; }
    void setName(const std::string& name) override { name_ = name; }
    void draw(IDisplay* display, ICancelTracker* tracker) override;

    // IElementSelection
    int32_t selectedCount() override { return static_cast<int32_t>(selection_.size()); }
    kv::com::ComPtr<IMapElement> selected(int32_t index) override;
    bool isSelected(IMapElement* element) override;
    void clearSelection() override;
    void select(IMapElement* element) override;
    void unselect(IMapElement* element) override;
    void selectAll() override;
    int32_t deleteSelected() override;
    bool align(int32_t mode) override;
    bool distribute(int32_t direction) override;
    bool sameSize(int32_t mode) override;
    bool order(int32_t mode) override;
    bool flip(int32_t direction) override;
    bool rotate(double degrees) override;
    bool group() override;
    bool ungroup() override;

    // IConnectionPointContainer: _IGraphicsLayerEditTaskEvents.
    HRESULT EnumConnectionPoints(IUnknown** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    HRESULT GetClassID(CLSID* out) override;
    HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
    void Save(pugi::xml_node e) override;
    void Load(pugi::xml_node e) override;

    // IBackgroundDraw: a layer of copies of the elements, the same ones selected.
    kv::com::ComPtr<IUnknown> drawCopy(IDisplayTransformation* view) override;

    // IElementDisplayScale: every element takes the scale, and so do elements
    // added later (until the layer is drawn at another).
    void setDisplayScale(double mapUnitsPerPixel, double pointsToPixels) override;

    // IReferenceScale: the scale at which the elements' type, markers and
    // lines have their stated sizes in points (0: none, they keep them at
    // every scale). A page's layer has 0.001, 100 % zoom: drawn at 25 % its
    // texts take a quarter of their room on the screen, as on the paper.
    double referenceScale() override { return referenceScale_; }
    void setReferenceScale(double ratio) override;

    // IElementBatch
    void beginBatch() override { ++batchDepth_; }
    void endBatch() override;

    // IElementLoadReport
    std::vector<std::string> takeLoadProblems() override { return std::exchange(loadProblems_, {}); }

    // Tells sinks that an element was made or changed (dispid 1).
    void fireElementEdited();

protected:
    void* queryExtra(REFIID riid) override;

private:
    size_t find(IMapElement* e) const;  // npos when absent
    // The element's own identity, the key of held_ and chosen_.
    static IUnknown* identityOf(IMapElement* e);
    // After the element or selection lists were replaced wholesale.
    void reindex();
    void reindexSelection();
    WKSEnvelope selectionBounds() const;
    void selectionChanged();
    void edited();

    // Remembers the scale of a display the elements are shown on, and tells
    // the elements (so their bounds are right before they are drawn there).
    void takeDisplayScale(IDisplayTransformation* view);

    bool tracking_;
    std::string name_;
    // The scale of the display last drawn on (none yet: 0), which elements
    // added later take at once.
    double mapUnitsPerPixel_ = 0;
    double pointsToPixels_ = 0;
    double referenceScale_ = 0;
    std::vector<kv::com::ComPtr<IMapElement>> elements_;
    std::vector<kv::com::ComPtr<IMapElement>> selection_;
    // Identity -> the pointer held in elements_, and the identities selected:
    // whether an element is held or selected is asked once per element added,
    // so it must not walk the lists.
    std::unordered_map<IUnknown*, IMapElement*> held_;
    std::unordered_set<IUnknown*> chosen_;
    // Events held back by a batch, sent when the outermost one ends.
    int batchDepth_ = 0;
    bool pendingEdit_ = false;
    bool pendingSelection_ = false;
    kv::com::ComPtr<kv::com::ConnectionPoint<_IGraphicsLayerEditTaskEvents>> events_;
    bool dirty_ = false;
    std::vector<std::string> loadProblems_;
};

// While one lives on a thread, layers of graphics loaded there leave out an
// element that cannot be read, alone, and name it (IElementLoadReport);
// elsewhere such an element fails the layer's load as a whole. Readers of
// a whole document hold one, so one damaged graphic costs only itself.
class KeepReadableElements {
public:
    KeepReadableElements();
    ~KeepReadableElements();
    KeepReadableElements(const KeepReadableElements&) = delete;
    KeepReadableElements& operator=(const KeepReadableElements&) = delete;
    static bool active();
};

// The element layers of one map or page, drawn in order.
class MapElementCollection : public kv::com::ComObject<IMapElements> {
public:
    void drawElements(IDisplay* display, ICancelTracker* tracker) override;
    int32_t layerCount() override { return static_cast<int32_t>(layers_.size()); }
    kv::com::ComPtr<IMapElementLayer> layerAt(int32_t index) override;
    void addLayer(IMapElementLayer* layer) override;
    void removeLayer(IMapElementLayer* layer) override;
    void removeAllLayers() override { layers_.clear(); }

private:
    std::vector<kv::com::ComPtr<IMapElementLayer>> layers_;
};

}  // namespace kv::engine
