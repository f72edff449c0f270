#pragma once
// Faces of the engine's maps and layers for automation clients: small
// late-bound objects over the engine object, one bus object per map or layer.
#include "automation/AutomationInterfaces.h"
#include "engine/carto/IMap.h"

namespace kv::automation {

// A map as clients see it: its name and layer count.
class MapFace : public kv::com::DispatchObject<MapFace, IDispatch, IBusExportable> {
public:
    explicit MapFace(kv::com::ComPtr<IUnknown> map) : map_(std::move(map)) {}
    static const kv::com::DispatchTable<MapFace>& dispatchTable();

    const kv::com::DispatchTableBase& busTable() override { return dispatchTable(); }
    QString busInterface() override;
    QString busPath() override { return QStringLiteral("/Maps/"); }
    IUnknown* busIdentity() override { return map_.get(); }
    const kv::com::ComPtr<IUnknown>& map() const { return map_; }

private:
    kv::com::ComPtr<IUnknown> map_;
};

// A layer as clients see it: its name.
class LayerFace : public kv::com::DispatchObject<LayerFace, IDispatch, IBusExportable> {
public:
    explicit LayerFace(kv::com::ComPtr<IUnknown> layer) : layer_(std::move(layer)) {}
    static const kv::com::DispatchTable<LayerFace>& dispatchTable();

    const kv::com::DispatchTableBase& busTable() override { return dispatchTable(); }
    QString busInterface() override;
    QString busPath() override { return QStringLiteral("/Layers/"); }
    IUnknown* busIdentity() override { return layer_.get(); }

private:
    kv::com::ComPtr<IUnknown> layer_;
};

// A face for a map or a layer (none for null).
kv::com::ComPtr<IDispatch> faceOf(IMap* map);
kv::com::ComPtr<IDispatch> faceOf(IMapLayer* layer);

}  // namespace kv::automation
