/*
 * Lets automation clients read engine objects by member name. Each face's static dispatch table
 * maps a name and id to a lambda that asks the engine object at the moment of the call, so a face
 * caches no values. The faceOf overloads wrap an engine object on its way out to a client;
 * engineObjectOf undoes this through busIdentity when a client passes a face back in. MapFace and
 * LayerFace keep a plain IUnknown and query the interface a member needs, while the other faces
 * hold their typed interface from the start.
 */
#include "automation/ObjectFaces.h"

#include "platform/com/ComError.h"

namespace kv::automation {

using kv::com::DispatchArgs;
using kv::com::Variant;

QString MapFace::busInterface() { return QString::fromLatin1(kBusInterfacePrefix) + QStringLiteral("Map"); }

const kv::com::DispatchTable<MapFace>& MapFace::dispatchTable()
{
    // Built on the first call and shared by all MapFace objects, so the lambdas capture nothing
    // and get the face as their argument.
    static const kv::com::DispatchTable<MapFace> table{
        {"Name", 1, DISPATCH_PROPERTYGET, {},
         [](MapFace& s, DispatchArgs&) {
             // A map without IMapProperties reads as an empty name, not as an error.
             auto naming = s.map_.query<IMapProperties>();
             return Variant(naming ? naming->name() : std::string());
         },
         VT_BSTR},
        {"LayerCount", 2, DISPATCH_PROPERTYGET, {},
         [](MapFace& s, DispatchArgs&) {
             // 0 stands both for an empty group and for a map that is no ILayerGroup.
             auto group = s.map_.query<ILayerGroup>();
             return Variant(int(group ? group->count() : 0));
         },
         VT_I4},
    };
    return table;
}

QString LayerFace::busInterface() { return QString::fromLatin1(kBusInterfacePrefix) + QStringLiteral("Layer"); }

const kv::com::DispatchTable<LayerFace>& LayerFace::dispatchTable()
{
    static const kv::com::DispatchTable<LayerFace> table{
        // The name the map contents show: a geodatabase's group by its folder's
        // name, a class of a feature dataset without the dataset.
        {"Name", 1, DISPATCH_PROPERTYGET, {},
         [](LayerFace& s, DispatchArgs&) {
             auto layer = s.layer_.query<IMapLayer>();
             return Variant(layer ? layer->title() : std::string());
         },
         VT_BSTR},
    };
    return table;
}

const kv::com::DispatchTable<EnvelopeFace>& EnvelopeFace::dispatchTable()
{
    static const kv::com::DispatchTable<EnvelopeFace> table{
        {"XMin", 1, DISPATCH_PROPERTYGET, {}, [](EnvelopeFace& s, DispatchArgs&) { return Variant(s.object_->xMin()); }, VT_R8},
        {"YMin", 2, DISPATCH_PROPERTYGET, {}, [](EnvelopeFace& s, DispatchArgs&) { return Variant(s.object_->yMin()); }, VT_R8},
        {"XMax", 3, DISPATCH_PROPERTYGET, {}, [](EnvelopeFace& s, DispatchArgs&) { return Variant(s.object_->xMax()); }, VT_R8},
        {"YMax", 4, DISPATCH_PROPERTYGET, {}, [](EnvelopeFace& s, DispatchArgs&) { return Variant(s.object_->yMax()); }, VT_R8},
        {"IsEmpty", 5, DISPATCH_PROPERTYGET, {}, [](EnvelopeFace& s, DispatchArgs&) { return Variant(s.object_->isEmpty()); }, VT_BOOL},
    };
    return table;
}

const kv::com::DispatchTable<DisplayFace>& DisplayFace::dispatchTable()
{
    // The visible extent is handed out as a copy: the face only tells.
    static const kv::com::DispatchTable<DisplayFace> table{
        {"VisibleExtent", 1, DISPATCH_PROPERTYGET, {},
         [](DisplayFace& s, DispatchArgs&) {
             // A missing transformation or extent passes down as null, and faceOf turns it into no
             // object. The clone matters because EnvelopeFace reads its envelope live; without it
             // the client would hold the very object visibleExtent returned.
             auto t = s.object_->transformation();
             auto extent = t ? t->visibleExtent() : kv::com::ComPtr<IEnvelope>();
             auto copy = extent ? extent->clone().query<IEnvelope>() : kv::com::ComPtr<IEnvelope>();
             return Variant(faceOf(copy.get()));
         },
         VT_DISPATCH},
        {"ScaleRatio", 2, DISPATCH_PROPERTYGET, {},
         [](DisplayFace& s, DispatchArgs&) {
             auto t = s.object_->transformation();
             return Variant(t ? t->scaleRatio() : 0.0);
         },
         VT_R8},
        {"BackgroundColor", 3, DISPATCH_PROPERTYGET, {},
         [](DisplayFace& s, DispatchArgs&) { return Variant(static_cast<unsigned int>(s.object_->backgroundColor())); },
         VT_UI4},
    };
    return table;
}

// Index check shared by Layer, SnapType and Tolerance. The count is asked at each call, since the
// list may have changed after the client read LayerCount. With 2 layers listed, 0 and 1 pass,
// while -1 and 2 throw before the engine is asked for a layer.
kv::com::ComPtr<IFeatureLayer> LayerSnapFace::listed(int32_t index)
{
    if (index < 0 || index >= object_->layerCount())
        throw kv::com::ComError(E_INVALIDARG, IDispatch::iid,
                                "There is no snapping layer " + std::to_string(index) + "; " +
                                    std::to_string(object_->layerCount()) + " are listed.");
    return object_->layer(index);
}

const kv::com::DispatchTable<LayerSnapFace>& LayerSnapFace::dispatchTable()
{
    using Self = LayerSnapFace;
    static const kv::com::DispatchTable<LayerSnapFace> table{
        {"LayerCount", 1, DISPATCH_PROPERTYGET, {}, [](Self& s, DispatchArgs&) { return Variant(int(s.object_->layerCount())); }, VT_I4},
        {"Layer", 2, DISPATCH_PROPERTYGET, {VT_I4},
         [](Self& s, DispatchArgs& a) { return Variant(faceOf(s.listed(a[0].toInt32()).query<IMapLayer>().get())); },
         VT_DISPATCH},
        {"SnapType", 3, DISPATCH_PROPERTYGET, {VT_I4},
         [](Self& s, DispatchArgs& a) {
             // layerSnap fills type and tolerance together; this member passes on only the type.
             // Both start at 0, so an output the call leaves unwritten reads 0.
             int32_t type = 0;
             double tolerance = 0;
             s.object_->layerSnap(s.listed(a[0].toInt32()).get(), type, tolerance);
             return Variant(int(type));
         },
         VT_I4},
        {"Tolerance", 4, DISPATCH_PROPERTYGET, {VT_I4},
         [](Self& s, DispatchArgs& a) {
             int32_t type = 0;
             double tolerance = 0;
             s.object_->layerSnap(s.listed(a[0].toInt32()).get(), type, tolerance);
             return Variant(tolerance);
         },
         VT_R8},
        {"ToleranceUnit", 5, DISPATCH_PROPERTYGET, {}, [](Self& s, DispatchArgs&) { return Variant(int(s.object_->toleranceUnit())); }, VT_I4},
    };
    return table;
}

// Compares with S_OK rather than using SUCCEEDED: S_FALSE is a success code but answers false
// here. A failure code also comes back as false, so neither member turns it into an error for the
// client.
const kv::com::DispatchTable<EditTaskControlFace>& EditTaskControlFace::dispatchTable()
{
    static const kv::com::DispatchTable<EditTaskControlFace> table{
        {"StartTask", 1, DISPATCH_METHOD, {},
         [](EditTaskControlFace& s, DispatchArgs&) { return Variant(s.object_->StartTask() == S_OK); }, VT_BOOL},
        {"EndTask", 2, DISPATCH_METHOD, {},
         [](EditTaskControlFace& s, DispatchArgs&) { return Variant(s.object_->EndTask() == S_OK); }, VT_BOOL},
    };
    return table;
}

kv::com::ComPtr<IDispatch> faceOf(IMap* map)
{
    if (!map) return {};
    // Each call makes a new face. Querying IUnknown gives the map's COM identity, the same pointer
    // whichever interface it was reached through, so all faces of one map return the same
    // busIdentity.
    return kv::com::make<MapFace>(kv::com::query<IUnknown>(map));
}

kv::com::ComPtr<IDispatch> faceOf(IMapLayer* layer)
{
    if (!layer) return {};
    return kv::com::make<LayerFace>(kv::com::query<IUnknown>(layer));
}

kv::com::ComPtr<IDispatch> faceOf(IEnvelope* envelope) { return faceOver<EnvelopeFace>(envelope); }
kv::com::ComPtr<IDispatch> faceOf(IDisplay* display) { return faceOver<DisplayFace>(display); }
kv::com::ComPtr<IDispatch> faceOf(ISnapEnvironment* snap) { return faceOver<LayerSnapFace>(snap); }
kv::com::ComPtr<IDispatch> faceOf(IEditTaskControl* control) { return faceOver<EditTaskControlFace>(control); }

kv::com::ComPtr<IUnknown> engineObjectOf(IUnknown* object)
{
    if (!object) return {};
    // An exportable object without an identity falls through and is returned as itself, like an
    // object that is no face.
    if (auto face = kv::com::query<IBusExportable>(object))
        if (IUnknown* behind = face->busIdentity()) return kv::com::ComPtr<IUnknown>(behind);
    return kv::com::query<IUnknown>(object);
}

}  // namespace kv::automation
