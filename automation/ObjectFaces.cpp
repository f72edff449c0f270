#include "automation/ObjectFaces.h"

namespace kv::automation {

using kv::com::DispatchArgs;
using kv::com::Variant;

QString MapFace::busInterface() { return QString::fromLatin1(kBusInterfacePrefix) + QStringLiteral("Map"); }

const kv::com::DispatchTable<MapFace>& MapFace::dispatchTable()
{
    static const kv::com::DispatchTable<MapFace> table{
        {"Name", 1, DISPATCH_PROPERTYGET, {},
         [](MapFace& s, DispatchArgs&) {
             auto naming = s.map_.query<IMapProperties>();
             return Variant(naming ? naming->name() : std::string());
         },
         VT_BSTR},
        {"LayerCount", 2, DISPATCH_PROPERTYGET, {},
         [](MapFace& s, DispatchArgs&) {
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
        {"Name", 1, DISPATCH_PROPERTYGET, {},
         [](LayerFace& s, DispatchArgs&) {
             auto layer = s.layer_.query<IMapLayer>();
             return Variant(layer ? layer->name() : std::string());
         },
         VT_BSTR},
    };
    return table;
}

kv::com::ComPtr<IDispatch> faceOf(IMap* map)
{
    if (!map) return {};
    return kv::com::make<MapFace>(kv::com::query<IUnknown>(map));
}

kv::com::ComPtr<IDispatch> faceOf(IMapLayer* layer)
{
    if (!layer) return {};
    return kv::com::make<LayerFace>(kv::com::query<IUnknown>(layer));
}

}  // namespace kv::automation
