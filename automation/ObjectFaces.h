#pragma once
// Faces of engine objects for automation clients (maps, layers, envelopes,
// displays, snapping, the edit task control): small late-bound objects over
// the engine object, one bus object per engine object.
#include "automation/AutomationInterfaces.h"
#include "document/IEditTaskControl.h"
#include "engine/carto/IMap.h"
#include "engine/display/IDisplay.h"
#include "engine/editing/ISnapEnvironment.h"
#include "engine/geometry/IGeometry.h"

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

// An envelope as clients see it: its four bounds (read only: a face of a
// frame's stored envelope must not change it behind the frame's back).
class EnvelopeFace : public kv::com::DispatchObject<EnvelopeFace, IDispatch, IBusExportable> {
public:
    explicit EnvelopeFace(kv::com::ComPtr<IEnvelope> envelope) : envelope_(std::move(envelope)) {}
    static const kv::com::DispatchTable<EnvelopeFace>& dispatchTable();

    const kv::com::DispatchTableBase& busTable() override { return dispatchTable(); }
    QString busInterface() override;
    QString busPath() override { return QStringLiteral("/Envelopes/"); }
    IUnknown* busIdentity() override { return envelope_.query<IUnknown>().get(); }

private:
    kv::com::ComPtr<IEnvelope> envelope_;
};

// A map frame's display: what it shows (visible extent, scale), read only.
class DisplayFace : public kv::com::DispatchObject<DisplayFace, IDispatch, IBusExportable> {
public:
    explicit DisplayFace(kv::com::ComPtr<IDisplay> display) : display_(std::move(display)) {}
    static const kv::com::DispatchTable<DisplayFace>& dispatchTable();

    const kv::com::DispatchTableBase& busTable() override { return dispatchTable(); }
    QString busInterface() override;
    QString busPath() override { return QStringLiteral("/Displays/"); }
    IUnknown* busIdentity() override { return display_.query<IUnknown>().get(); }

private:
    kv::com::ComPtr<IDisplay> display_;
};

// A map frame's snapping: the listed layers with their snap types and
// tolerances, and the tolerance unit.
class LayerSnapFace : public kv::com::DispatchObject<LayerSnapFace, IDispatch, IBusExportable> {
public:
    explicit LayerSnapFace(kv::com::ComPtr<ISnapEnvironment> snap) : snap_(std::move(snap)) {}
    static const kv::com::DispatchTable<LayerSnapFace>& dispatchTable();

    const kv::com::DispatchTableBase& busTable() override { return dispatchTable(); }
    QString busInterface() override;
    QString busPath() override { return QStringLiteral("/LayerSnaps/"); }
    IUnknown* busIdentity() override { return snap_.query<IUnknown>().get(); }

private:
    kv::com::ComPtr<IFeatureLayer> listed(int32_t index);

    kv::com::ComPtr<ISnapEnvironment> snap_;
};

// The document's edit task control: StartTask and EndTask, each true when
// the undo step was opened or closed.
class EditTaskControlFace : public kv::com::DispatchObject<EditTaskControlFace, IDispatch, IBusExportable> {
public:
    explicit EditTaskControlFace(kv::com::ComPtr<IEditTaskControl> control) : control_(std::move(control)) {}
    static const kv::com::DispatchTable<EditTaskControlFace>& dispatchTable();

    const kv::com::DispatchTableBase& busTable() override { return dispatchTable(); }
    QString busInterface() override;
    QString busPath() override { return QStringLiteral("/EditTaskControls/"); }
    IUnknown* busIdentity() override { return control_.query<IUnknown>().get(); }

private:
    kv::com::ComPtr<IEditTaskControl> control_;
};

// A face for an engine object (none for null).
kv::com::ComPtr<IDispatch> faceOf(IMap* map);
kv::com::ComPtr<IDispatch> faceOf(IMapLayer* layer);
kv::com::ComPtr<IDispatch> faceOf(IEnvelope* envelope);
kv::com::ComPtr<IDispatch> faceOf(IDisplay* display);
kv::com::ComPtr<IDispatch> faceOf(ISnapEnvironment* snap);
kv::com::ComPtr<IDispatch> faceOf(IEditTaskControl* control);
// The engine object behind a face a client handed back; any other object
// as it is; none for none.
kv::com::ComPtr<IUnknown> engineObjectOf(IUnknown* object);

}  // namespace kv::automation
