/*
 * Exposes a graphics layer, a cancel tracker, a track target and a tool to late-bound clients.
 * Each face has a table whose rows pair a member's name and number with its argument types and a
 * function that calls the wrapped object_. A track target leads on to the face of its cancel
 * tracker through faceOf, whose overloads at the end pick the face class by the interface of the
 * pointer they get. Rectangles are built as complete elements by a local helper before they reach
 * the layer.
 */
#include "automation/ViewFaces.h"

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/ISymbol.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/elements/IElements.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"

namespace kv::automation {

using kv::com::ComPtr;
using kv::com::DispatchArgs;
using kv::com::Variant;

namespace {
// A rectangle of the tracking layer, filled in the client's colour.
ComPtr<IMapElement> trackedRectangle(double x0, double y0, double x1, double y1, uint32_t colorref)
{
    // The negated comparison also refuses NaN, which x0 >= x1 would let through, and equal values:
    // from 5 to 5 there is no width.
    if (!(x0 < x1) || !(y0 < y1))
        throw kv::com::ComError(E_INVALIDARG, IDispatch::iid,
                                "A rectangle needs its minimum below its maximum on both axes.");
    auto box = kv::engine::makeEnvelope(x0, y0, x1, y1);
    auto fill = kv::com::createInstance<IFillSymbol>(kv::engine::CLSID_SimpleFillSymbol);
    // Only the low three bytes are passed on as the colour; 0xFF0000FF becomes 0x0000FF.
    fill->setColor(colorref & 0xFFFFFF);
    auto element = kv::com::createInstance<IMapElement>(kv::engine::CLSID_RectangleElement);
    element->setGeometry(box.query<IGeometry>().get());
    element->setSymbol(fill.get());
    return element;
}

int cursorShapeOf(ITool& tool) { return int(tool.cursor().shape()); }
}  // namespace

const kv::com::DispatchTable<TrackingLayerFace>& TrackingLayerFace::dispatchTable()
{
    using Self = TrackingLayerFace;
    // Built at the first call and shared by all instances. Clients may keep a member's number and
    // call by it later, so existing numbers must not be changed or reused.
    static const kv::com::DispatchTable<Self> table{
        {"ElementCount", 1, DISPATCH_PROPERTYGET, {}, [](Self& s, DispatchArgs&) { return Variant(int(s.object_->count())); }, VT_I4},
        {"AddRectangle", 2, DISPATCH_METHOD, {VT_R8, VT_R8, VT_R8, VT_R8, VT_UI4},
         [](Self& s, DispatchArgs& a) {
             // The rectangle is complete before add is called, so bad corners throw and leave the
             // layer unchanged.
             s.object_->add(trackedRectangle(a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble(),
                                             a[4].toUInt32())
                                .get());
             return Variant();
         },
         VT_EMPTY},
        {"DeleteAllElements", 3, DISPATCH_METHOD, {}, [](Self& s, DispatchArgs&) { s.object_->removeAll(); return Variant(); },
         VT_EMPTY},
    };
    return table;
}

const kv::com::DispatchTable<CancelTrackerFace>& CancelTrackerFace::dispatchTable()
{
    using Self = CancelTrackerFace;
    static const kv::com::DispatchTable<Self> table{
        {"Cancel", 1, DISPATCH_METHOD, {}, [](Self& s, DispatchArgs&) { s.object_->cancel(); return Variant(); }, VT_EMPTY},
        {"Cancelled", 2, DISPATCH_PROPERTYGET, {}, [](Self& s, DispatchArgs&) { return Variant(s.object_->cancelled()); }, VT_BOOL},
        {"Reset", 3, DISPATCH_METHOD, {}, [](Self& s, DispatchArgs&) { s.object_->reset(); return Variant(); }, VT_EMPTY},
    };
    return table;
}

const kv::com::DispatchTable<TrackTargetFace>& TrackTargetFace::dispatchTable()
{
    using Self = TrackTargetFace;
    static const kv::com::DispatchTable<Self> table{
        {"CancelTracker", 1, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(faceOf(s.object_->cancelTracker().get())); }, VT_DISPATCH},
    };
    return table;
}

const kv::com::DispatchTable<ToolFace>& ToolFace::dispatchTable()
{
    using Self = ToolFace;
    static const kv::com::DispatchTable<Self> table{
        {"CursorShape", 1, DISPATCH_PROPERTYGET, {}, [](Self& s, DispatchArgs&) { return Variant(cursorShapeOf(*s.object_)); },
         VT_I4},
    };
    return table;
}

ComPtr<IDispatch> faceOf(IGraphicsLayer* layer) { return faceOver<TrackingLayerFace>(layer); }
ComPtr<IDispatch> faceOf(ICancelTracker* tracker) { return faceOver<CancelTrackerFace>(tracker); }
ComPtr<IDispatch> faceOf(ITrackTarget* target) { return faceOver<TrackTargetFace>(target); }
ComPtr<IDispatch> faceOf(ITool* tool) { return faceOver<ToolFace>(tool); }

}  // namespace kv::automation
