#pragma once
// The layer that stands for one file geodatabase in a map: it holds the
// geodatabase's workspace and folder, a list of child layers (adding puts a
// layer at the top, index 0), draws them bottom to top inside its own scale
// range, tells connected sinks when a child comes or goes, carries extension
// objects that may answer interfaces for it, lists its Domains page and
// writes itself into the program's documents.
#include <functional>
#include <string>

#include "engine/carto/LayerBase.h"
#include "engine/carto/LayerList.h"
#include "engine/control/IExtension.h"
#include "engine/data/IFeature.h"
#include "engine/formats/IGdbWorkspace.h"
#include "engine/display/IBackgroundDraw.h"
#include "engine/persist/ObjectIdentifier.h"
#include "filegdb/layer/GdbExtensionList.h"
#include "platform/com/PropertyPageIds.h"

namespace kv::filegdb {

class GdbGroupLayer
    : public kv::engine::LayerBase<kv::engine::CLSID_GDBGroupLayer, ILayerGroup, ILegendGroup, IGroupLayer, IVovDataset,
                                   IGDBGroupLayer, IExtensionContainer, IObjectIdentifier, IConnectionPointContainer,
                                   IBackgroundDraw, ISpecifyPropertyPages> {
public:
    GdbGroupLayer();
    ~GdbGroupLayer() override;

    // Interfaces of the layer's extensions answer for it.
    HRESULT QueryInterface(REFIID riid, void** ppv) override;


    // IMapLayer: the children from the last to the first, each when visible,
    // while the display's scale lies within the limits (both inclusive);
    // a tracker that says stop ends the drawing after the child drawn. A
    // transparent group's geography is seen through as one picture.
    void draw(int32_t phase, IDisplay* display, ICancelTracker* tracker) override;
    // IBackgroundDraw: a group of the children's draw copies, so the map draws
    // the geodatabase off the interface thread; none when a child has none.
    kv::com::ComPtr<IUnknown> drawCopy(IDisplayTransformation* view) override;
    bool changed() override;
    void setChanged(bool changed) override;

    // ILayerGroup
    kv::com::ComPtr<IMapLayer> layer(int32_t index) override { return layers_.at(index, ILayerGroup::iid); }
    int32_t count() override { return layers_.count(); }
    void add(IMapLayer* layer) override;
    void remove(IMapLayer* layer) override;
    void removeAll() override;

    // ILegendGroup: inserting puts the item one past `after` (the top when
    // after is none or not held); an item already held moves there.
    int32_t itemCount() override { return layers_.count(); }
    kv::com::ComPtr<ILegendItem> item(int32_t index) override;
    bool accepts(IUnknown* object, ILegendItem* after) override;
    void insert(ILegendItem* item, ILegendItem* after) override;
    bool mayLeave(ILegendItem* item) override { return layers_.indexOf(item) >= 0; }
    void remove(ILegendItem* item) override;
    int32_t rowCount() override { return 1; }

    // IVovDataset: the union of the children's extents; the first child's reference.
    kv::com::ComPtr<IEnvelope> extent(ISpatialReference* target) override;
    kv::com::ComPtr<ISpatialReference> workingSpatialReference() override;
    kv::com::ComPtr<ISpatialReference> spatialReference() override { return workingSpatialReference(); }
    void setSpatialReference(ISpatialReference*) override {}

    // IGDBGroupLayer
    kv::com::ComPtr<IGDBWorkspace> workspace() override { return workspace_; }
    std::string filePath() override { return filePath_; }
    bool setPath(const std::string& path) override;
    void bindWorkspace(const std::string& path, IGDBWorkspace* workspace) override;

    // IExtensionContainer
    kv::com::ComPtr<IUnknown> extension(int32_t index) override { return extensions_.at(index); }
    void replaceExtension(int32_t index, IUnknown* e) override { extensions_.replace(index, e); }
    int32_t extensionCount() override { return extensions_.count(); }
    void addExtension(IUnknown* e) override { extensions_.add(e); }
    void removeExtension(int32_t index) override { extensions_.remove(index); }
    kv::com::ComPtr<IUnknown> findExtension(const IID& iid) override;

    GUID GetIdentifier() override { return identifier_; }

    HRESULT EnumConnectionPoints(IUnknown** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    // Version, identifier, properties, folder, display filter, the children
    // in order and the extensions; loading opens the folder.
    void Save(pugi::xml_node e) override;
    void Load(pugi::xml_node e) override;

    // ISpecifyPropertyPages: the program's General, Display and Group pages,
    // then the geodatabase's Domains page.
    std::vector<std::string> pageIds() override;

private:
    void takePath(const std::string& path);
    // show: lays what is drawn so far, after each child.
    void drawChildren(int32_t phase, IDisplay* display, ICancelTracker* tracker,
                      const std::function<void()>* show = nullptr);

    kv::engine::LayerList layers_;
    kv::com::ComPtr<kv::com::ConnectionPoint<_IGroupLayerEvents>> events_;
    GdbExtensionList extensions_;
    kv::com::ComPtr<IGDBWorkspace> workspace_;
    std::string filePath_;
    GUID identifier_;
    uint32_t version_;
};

}  // namespace kv::filegdb
