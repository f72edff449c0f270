#include "automation/CKvMap.h"

#include "automation/ObjectFaces.h"
#include "document/CKestrava3View.h"
#include "platform/com/ComError.h"

namespace kv::automation {

using kv::com::ComError;
using kv::com::ComPtr;
using kv::com::DispatchArgs;
using kv::com::Variant;

CKvMap::CKvMap(CKestrava3View* view)
    : view_(view)
{
}

QString CKvMap::busInterface() { return QString::fromLatin1(kBusInterfacePrefix) + QStringLiteral("MapView"); }

void* CKvMap::queryExtra(REFIID riid)
{
    // The frame list is a second late-bound interface over the same members.
    if (riid == IMultiMapFrame::iid) return static_cast<IDualMapView*>(this);
    return nullptr;
}

CKestrava3View& CKvMap::bound() const
{
    if (!view_) throw ComError(E_UNEXPECTED, IDualMapView::iid, "This map view object belongs to no map view.");
    return *view_;
}

int32_t CKvMap::mapFrameCount() { return bound().frameCount(); }

ComPtr<CKvMapFrameData> CKvMap::mapFrameData(int32_t index)
{
    CKestrava3View& view = bound();
    const int count = view.frameCount();
    if (index == -99) {
        index = view.activeIndex();
        if (index < 0 || index >= count)
            throw ComError(E_INVALIDARG, IMultiMapFrame::iid, "The map view has no active map frame.");
    }
    if (index < 0 || index >= count) return {};
    CMapFrameData* frame = view.GetMapFrame(index);
    if (!frame) return {};
    // Objects of frames that are gone are let go (a client still holding
    // one gets errors from it).
    for (auto it = frames_.begin(); it != frames_.end();) {
        bool listed = false;
        for (int i = 0; i < count && !listed; ++i) listed = view.GetMapFrame(i) == it->first;
        it = listed ? std::next(it) : frames_.erase(it);
    }
    ComPtr<CKvMapFrameData>& object = frames_[frame];
    if (!object) object = kv::com::make<CKvMapFrameData>(&view, frame);
    return object;
}

const kv::com::DispatchTable<CKvMap>& CKvMap::dispatchTable()
{
    using Self = CKvMap;
    constexpr DISPID base = 0x60020000;
    static const kv::com::DispatchTable<CKvMap> table{
        {"MapFrameCount", base + 0, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(int(s.mapFrameCount())); }, VT_I4},
        {"MapFrame", base + 1, DISPATCH_PROPERTYGET, {VT_I4},
         [](Self& s, DispatchArgs& a) {
             CKestrava3View& view = s.bound();
             const int32_t index = a[0].toInt32();
             if (index < 0 || index >= view.frameCount()) return Variant(ComPtr<IDispatch>());
             return Variant(faceOf(view.GetMapFrameMap(index).get()));
         },
         VT_DISPATCH},
        {"MapFrameData", base + 2, DISPATCH_PROPERTYGET, {VT_I4},
         [](Self& s, DispatchArgs& a) { return Variant(ComPtr<IDispatch>(s.mapFrameData(a[0].toInt32()))); },
         VT_DISPATCH},
        {"ActiveMapFrameIndex", base + 3, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(int(s.bound().activeIndex())); }, VT_I4},
    };
    return table;
}

}  // namespace kv::automation
