/*
 * Gives the layer functions objects that keep their state in public fields and answer many other
 * calls with fixed or empty values. Tests fill those fields directly, then pass the objects on
 * through the interfaces the engine's own classes implement. Groups and the map share one
 * collection, whose members vector runs from the top layer down and which converts between layer
 * and legend item by interface query. The small makers and asLayer at the end build layers and
 * hand them over as IMapLayer.
 */
#pragma once
// Small layers and a map that answer only what the layer functions ask.
#include <algorithm>
#include <vector>

#include "common/layers/LayerInterfaces.h"
#include "engine/carto/ILegend.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMap.h"
#include "engine/carto/IRasterLayer.h"
#include "platform/com/ComObject.h"

namespace kv::test {

// Every fake layer is both an IMapLayer and an ILegendItem, which the collections below rely on
// when they query from one to the other. More adds the interfaces of the particular kind.
template <class... More>
class FakeLayerBase : public kv::com::ComObject<IMapLayer, ILegendItem, More...> {
public:
    std::string nm, ttl;
    bool vis = true;
    void draw(int32_t, IDisplay*, ICancelTracker*) override {}
    std::string name() override { return nm; }
    void setName(const std::string& n) override { nm = n; }
    bool changed() override { return false; }
    void setChanged(bool) override {}
    std::string title() override { return ttl.empty() ? nm : ttl; }
    void setTitle(const std::string& t) override { ttl = t; }
    bool visible() override { return vis; }
    void setVisible(bool v) override { vis = v; }
    double maximumScale() override { return 0; }
    void setMaximumScale(double) override {}
    double minimumScale() override { return 0; }
    void setMinimumScale(double) override {}
    kv::com::ComPtr<IUnknown> displayFilter() override { return {}; }
    void setDisplayFilter(IUnknown*) override {}
    std::string label() override { return nm; }
    bool drawSwatch(QPainter*, const QRect&) override { return false; }
    bool hitTest(int32_t, const QRect&, const QPoint&, int32_t) override { return false; }
    bool doubleClick() override { return false; }
    int32_t rowCount() override { return 1; }
};

class FakeFeatureLayer : public FakeLayerBase<IFeatureLayer> {
public:
    // Returned unchecked by geometryKind, so a test can also set a number that has no place in the
    // layer order, such as 7.
    int kind = 1;
    kv::com::ComPtr<IFeatureRenderer> renderer() override { return {}; }
    void setRenderer(IFeatureRenderer*) override {}
    kv::com::ComPtr<ILayerLabels> labels() override { return {}; }
    void setLabels(ILayerLabels*) override {}
    kv::com::ComPtr<IFeatureClass> featureClass() override { return {}; }
    void setFeatureClass(IFeatureClass*) override {}
    int32_t geometryKind() override { return kind; }
    std::string definitionQuery() override { return {}; }
    void setDefinitionQuery(const std::string&) override {}
};

class FakeRasterLayer : public FakeLayerBase<IRasterLayer> {
public:
    std::string file;
    void open(const std::string& p) override { file = p; }
    std::string path() override { return file; }
    int32_t bandCount() override { return 1; }
    std::vector<RasterBandInfo> bandInfos() override { return {RasterBandInfo()}; }
    kv::com::ComPtr<IRasterRenderer> renderer() override { return {}; }
    void setRenderer(IRasterRenderer*) override {}
    kv::com::ComPtr<IUnknown> raster() override { return {}; }
};

// A collection that inserts after a legend item as the map does.
template <class Self, class... More>
class FakeCollection : public More... {
public:
    std::vector<kv::com::ComPtr<IMapLayer>> members;
    kv::com::ComPtr<IMapLayer> layer(int32_t i) override { return members.at(static_cast<size_t>(i)); }
    int32_t count() override { return static_cast<int32_t>(members.size()); }
    void add(IMapLayer* l) override { members.insert(members.begin(), kv::com::ComPtr<IMapLayer>(l)); }
    void remove(IMapLayer* l) override
    {
        // Takes out each entry with this address; a layer that is not a member changes nothing.
        std::erase_if(members, [&](auto& m) { return m.get() == l; });
    }
    void removeAll() override { members.clear(); }
    int32_t itemCount() override { return count(); }
    kv::com::ComPtr<ILegendItem> item(int32_t i) override { return members.at(static_cast<size_t>(i)).template query<ILegendItem>(); }
    bool accepts(IUnknown*, ILegendItem*) override { return true; }
    void insert(ILegendItem* it, ILegendItem* after) override
    {
        // Stays 0 when no member matches after, which puts the new layer on top. With p,a,r and
        // after set to a, the match at index 1 gives pos 2, and the result is p,a,NEW,r.
        size_t pos = 0;
        // The members and after point to different interfaces, so their addresses may differ for
        // one object; both are brought to IUnknown before they are compared.
        for (size_t i = 0; i < members.size(); ++i)
            if (kv::com::sameObject(members[i].template query<IUnknown>().get(), kv::com::query<IUnknown>(after).get())) pos = i + 1;
        members.insert(members.begin() + static_cast<std::ptrdiff_t>(pos), kv::com::query<IMapLayer>(it));
    }
    bool mayLeave(ILegendItem*) override { return true; }
    void remove(ILegendItem* it) override { remove(kv::com::query<IMapLayer>(it).get()); }
};

class FakeGroupLayer : public FakeCollection<FakeGroupLayer, FakeLayerBase<ILayerGroup, ILegendGroup, IGroupLayer>> {
public:
    using FakeCollection::remove;
};

// Unlike the group, the map has no IMapLayer or ILegendItem among its bases, so it cannot pass for
// a layer or be a member of a collection.
class FakeMap : public FakeCollection<FakeMap, kv::com::ComObject<ILayerGroup, ILegendGroup, IMap>> {
public:
    using FakeCollection::remove;
    kv::com::ComPtr<ISpatialReference> spatialReference() override { return {}; }
    void setSpatialReference(ISpatialReference*) override {}
    kv::com::ComPtr<IEnvelope> fullExtent() override { return {}; }
    void bindDisplay(IDisplay*) override {}
    kv::com::ComPtr<IDisplay> boundDisplay() override { return {}; }
};

inline kv::com::ComPtr<FakeFeatureLayer> featureLayer(const char* name, int kind)
{
    auto l = kv::com::make<FakeFeatureLayer>();
    l->nm = name;
    l->kind = kind;
    return l;
}
inline kv::com::ComPtr<FakeRasterLayer> rasterLayer(const char* name)
{
    auto l = kv::com::make<FakeRasterLayer>();
    l->nm = name;
    return l;
}
inline kv::com::ComPtr<FakeGroupLayer> groupLayer(const char* name)
{
    auto l = kv::com::make<FakeGroupLayer>();
    l->nm = name;
    return l;
}
// Borrows the pointer without adding a reference. With a temporary, as in
// asLayer(featureLayer(...)), the caller has to use or wrap the result within the same statement.
template <class T>
IMapLayer* asLayer(const kv::com::ComPtr<T>& p)
{
    return static_cast<IMapLayer*>(p.get());
}
// Member names in order, comma-separated.
inline std::string namesOf(ILayerGroup* g)
{
    std::string s;
    // A nested group adds just its own name, not those of its members; an empty group gives an
    // empty string.
    for (int32_t i = 0; i < g->count(); ++i) s += (i ? "," : "") + g->layer(i)->name();
    return s;
}

}  // namespace kv::test
