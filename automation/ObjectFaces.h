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

// A read face over one engine object: Self gives the dispatch table, the
// interface name (kInterface) and where its paths start (kPath); the engine
// object is its identity on the bus.
template <class Self, class Engine>
class EngineFace : public kv::com::DispatchObject<Self, IDispatch, IBusExportable> {
public:
    explicit EngineFace(kv::com::ComPtr<Engine> object)
        : object_(std::move(object)), identity_(object_.template query<IUnknown>())
    {
    }
    const kv::com::DispatchTableBase& busTable() override { return Self::dispatchTable(); }
    QString busInterface() override { return QString::fromLatin1(kBusInterfacePrefix) + QLatin1String(Self::kInterface); }
    QString busPath() override { return QLatin1String(Self::kPath); }
    IUnknown* busIdentity() override { return identity_.get(); }

protected:
    kv::com::ComPtr<Engine> object_;
    kv::com::ComPtr<IUnknown> identity_;
};

// An envelope as clients see it: its four bounds (read only: a face of a
// frame's stored envelope must not change it behind the frame's back).
class EnvelopeFace : public EngineFace<EnvelopeFace, IEnvelope> {
public:
    using EngineFace::EngineFace;
    static constexpr const char* kInterface = "Envelope";
    static constexpr const char* kPath = "/Envelopes/";
    static const kv::com::DispatchTable<EnvelopeFace>& dispatchTable();
};

// A map frame's display: what it shows (visible extent, scale), read only.
class DisplayFace : public EngineFace<DisplayFace, IDisplay> {
public:
    using EngineFace::EngineFace;
    static constexpr const char* kInterface = "Display";
    static constexpr const char* kPath = "/Displays/";
    static const kv::com::DispatchTable<DisplayFace>& dispatchTable();
};

// A map frame's snapping: the listed layers with their snap types and
// tolerances, and the tolerance unit.
class LayerSnapFace : public EngineFace<LayerSnapFace, ISnapEnvironment> {
public:
    using EngineFace::EngineFace;
    static constexpr const char* kInterface = "LayerSnap";
    static constexpr const char* kPath = "/LayerSnaps/";
    static const kv::com::DispatchTable<LayerSnapFace>& dispatchTable();

private:
    kv::com::ComPtr<IFeatureLayer> listed(int32_t index);
};

// The document's edit task control: StartTask and EndTask, each true when
// the undo step was opened or closed.
class EditTaskControlFace : public EngineFace<EditTaskControlFace, IEditTaskControl> {
public:
    using EngineFace::EngineFace;
    static constexpr const char* kInterface = "EditTaskControl";
    static constexpr const char* kPath = "/EditTaskControls/";
    static const kv::com::DispatchTable<EditTaskControlFace>& dispatchTable();
};

// A face of the engine object (none for none).
template <class Face, class Interface>
kv::com::ComPtr<IDispatch> faceOver(Interface* object)
{
    if (!object) return {};
    return kv::com::make<Face>(kv::com::ComPtr<Interface>(object));
}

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
