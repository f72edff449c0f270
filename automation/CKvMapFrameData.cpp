/*
 * Serves a client's reads and writes on one map frame. The entries of the dispatch table convert
 * the arguments and reach the frame through bound(), which looks it up again in the view's list,
 * so no entry relies on an earlier check. Plain values are read and set on the frame itself,
 * objects go out through faceOf, and envelopes come in as clones. Depending on the member, an
 * index outside its list raises an error or gets a quiet, neutral answer. Reading the display unit
 * can also write: it fills in a unit that is not set yet.
 */
#include "automation/CKvMapFrameData.h"

#include "automation/ObjectFaces.h"
#include "common/persist/ObjectXml.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "engine/geometry/IGeometry.h"
#include "platform/com/ComError.h"
#include "platform/com/SafeArray.h"

namespace kv::automation {

using kv::com::ComError;
using kv::com::ComPtr;
using kv::com::DispatchArgs;
using kv::com::Variant;

// The serial is copied while the frame is at hand, because bound() must later compare it without
// touching a frame that may be gone. A null frame gets serial 0, and bound() refuses it on the
// null pointer alone.
CKvMapFrameData::CKvMapFrameData(CKestrava3View* view, CMapFrameData* frame)
    : view_(view), frame_(frame), serial_(frame ? frame->Serial : 0)
{
}

QString CKvMapFrameData::busInterface() { return QString::fromLatin1(kBusInterfacePrefix) + QStringLiteral("MapFrameData"); }

// Accepts a listed frame only when both address and serial match. The serial is read from the
// listed frame and not through frame_, so a stale frame_ is compared but never followed. Example:
// the frame with serial 5 is removed and one with serial 9 is made at the same address; the
// addresses match, 5 and 9 do not, and the search ends in the error. The reference is good for the
// current call and must not be kept.
CMapFrameData& CKvMapFrameData::bound() const
{
    // The frame is only reached while its view still lists it: a removed
    // frame is gone, also when a new frame took its memory.
    if (view_ && frame_)
        for (int i = 0; i < view_->frameCount(); ++i)
            if (CMapFrameData* listed = view_->GetMapFrame(i); listed == frame_ && listed->Serial == serial_)
                return *frame_;
    // A null frame, a destroyed view (its QPointer has turned null) and a removed frame all end
    // here, so a client sees the same error for each.
    throw ComError(E_UNEXPECTED, IMapFrameData::iid, "This map frame object belongs to no map frame of the program.");
}

int32_t CKvMapFrameData::maskPointsCount(int32_t index)
{
    const auto& counts = bound().MaskPointCounts;
    // With two polygons, 0 and 1 pass while -1 and 2 raise the error. This is stricter than
    // maskPoint and fixedScale, which do not raise one for a bad index.
    if (index < 0 || size_t(index) >= counts.size())
        throw ComError(E_INVALIDARG, IMapFrameData::iid,
                       "There is no mask polygon " + std::to_string(index) + "; the frame has " +
                           std::to_string(counts.size()) + ".");
    return counts[size_t(index)];
}

bool CKvMapFrameData::maskPoint(int32_t index, double& x, double& y)
{
    // The index runs through the single MaskPoints list and not through the points of one polygon.
    const auto& points = bound().MaskPoints;
    if (index < 0 || size_t(index) >= points.size()) return false;
    x = points[size_t(index)].x;
    y = points[size_t(index)].y;
    return true;
}

double CKvMapFrameData::fixedScale(int32_t index)
{
    const auto& scales = bound().FixedScales;
    // An index outside the list gives 0.0 and no error; a client finds the end of the list with
    // getFixedScalesCount.
    return index >= 0 && size_t(index) < scales.size() ? scales[size_t(index)] : 0.0;
}

void CKvMapFrameData::setFixedScales(int32_t count, const std::vector<double>& scales)
{
    // Fetched before the count is looked at, so a lost frame is reported even when the list would
    // only be emptied.
    CMapFrameData& frame = bound();
    if (count <= 0) {
        frame.FixedScales.clear();
        return;
    }
    // The check comes before the list is touched, so a refused call leaves the old scales in
    // place. For the values 500, 1000 and 2000, a count of 2 keeps 500 and 1000, and a count of 4
    // is refused.
    if (size_t(count) > scales.size())
        throw ComError(E_INVALIDARG, IMapFrameData::iid,
                       std::to_string(count) + " fixed scales were announced but " + std::to_string(scales.size()) +
                           " were sent.");
    frame.FixedScales.assign(scales.begin(), scales.begin() + count);
}

int32_t CKvMapFrameData::displayUnit()
{
    CMapFrameData& frame = bound();
    // 0 means not chosen yet. The first read stores the map's unit, and from then on a change of
    // the map unit no longer alters the display unit; setting DisplayUnit to 0 makes the next read
    // fill it in again. GetMapUnit is asked only when there is a display transformation, otherwise
    // the MapUnit field serves.
    if (frame.DisplayUnit == 0) frame.DisplayUnit = frame.DisplayTransformation ? frame.GetMapUnit() : frame.MapUnit;
    return frame.DisplayUnit;
}

namespace {
// The stored copy of a client's envelope (a face the bus handed out stands
// for its envelope): none for no object or an object that is no envelope.
ComPtr<IEnvelope> copiedEnvelope(const Variant& value)
{
    const Variant v = value.dereferenced();
    if (v.isEmpty() || v.isNull()) return {};
    ComPtr<IUnknown> object = engineObjectOf(v.unknownValue().get());
    if (!object) return {};
    // Cloned so that the frame does not share the client's object: what the client does to its
    // envelope later must not move the frame's extent.
    return CloneObject(object.get()).query<IEnvelope>();
}

// Takes one number or an array of VARIANT elements. A lone 1000 becomes a list of one, so
// setFixedScales accepts it with count 1 and refuses count 2; an empty or null value gives an
// empty list, which fits only a count of 0 or less.
std::vector<double> doublesOf(const Variant& value)
{
    std::vector<double> out;
    const Variant v = value.dereferenced();
    if (!v.isArray()) {
        if (!v.isEmpty() && !v.isNull()) out.push_back(v.toDouble());
        return out;
    }
    const kv::com::SafeArray& array = v.array();
    if (array.elementType() != VT_VARIANT) throw ComError(DISP_E_TYPEMISMATCH, IMapFrameData::iid, "The scales must be numbers.");
    for (const Variant& e : array.variants()) out.push_back(e.toDouble());
    return out;
}
}  // namespace

// The table is built on the first call and shared by all objects of the class, so the entries
// capture nothing and get their object as s. The get and put of a property share one DISPID and
// differ by their flag. Clients may hold on to these numbers, so an entry must keep its offset
// from base.
const kv::com::DispatchTable<CKvMapFrameData>& CKvMapFrameData::dispatchTable()
{
    using Self = CKvMapFrameData;
    constexpr DISPID base = 0x60020000;
    static const kv::com::DispatchTable<CKvMapFrameData> table{
        {"Map", base + 0, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) {
             ComPtr<IMap> map = s.bound().Map;
             return Variant(faceOf(map.get()));
         },
         VT_DISPATCH},
        {"MapID", base + 1, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(int(s.bound().MapID)); }, VT_I4},
        {"Display", base + 2, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) {
             CMapFrameData& f = s.bound();
             // Without a display transformation GetDisplay is not called and the client gets a
             // null object.
             return Variant(f.DisplayTransformation ? faceOf(f.GetDisplay().get()) : ComPtr<IDispatch>());
         },
         VT_DISPATCH},
        {"MapUnit", base + 3, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) {
             CMapFrameData& f = s.bound();
             return Variant(int(f.DisplayTransformation ? f.GetMapUnit() : f.MapUnit));
         },
         VT_I4},
        {"MapUnit", base + 3, DISPATCH_PROPERTYPUT, {VT_I4},
         [](Self& s, DispatchArgs& a) { s.bound().MapUnit = a[0].toInt32(); return Variant(); }, VT_EMPTY},
        {"DisplayUnit", base + 4, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(int(s.displayUnit())); }, VT_I4},
        {"DisplayUnit", base + 4, DISPATCH_PROPERTYPUT, {VT_I4},
         [](Self& s, DispatchArgs& a) { s.bound().DisplayUnit = a[0].toInt32(); return Variant(); }, VT_EMPTY},
        {"ReferenceScale", base + 5, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(s.bound().ReferenceScale); }, VT_R8},
        {"ReferenceScale", base + 5, DISPATCH_PROPERTYPUT, {VT_R8},
         [](Self& s, DispatchArgs& a) { s.bound().SetReferenceScale(a[0].toDouble()); return Variant(); }, VT_EMPTY},
        {"IsEditing", base + 6, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(s.bound().IsEditing); }, VT_BOOL},
        {"EditTaskControl", base + 7, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { s.bound(); return Variant(ComPtr<IDispatch>()); }, VT_DISPATCH},
        {"FixedScale", base + 8, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(s.bound().FixedScale); }, VT_R8},
        {"FixedScale", base + 8, DISPATCH_PROPERTYPUT, {VT_R8},
         [](Self& s, DispatchArgs& a) {
             const double scale = a[0].toDouble();
             // Tested before bound(), so a bad value is reported as such even when the frame is
             // gone, and the stored scale stays as it was.
             if (!CMapFrameData::IsFixedScaleValue(scale))
                 throw ComError(E_INVALIDARG, IMapFrameData::iid,
                                "A fixed scale is 0 (none), -1 (the fixed extent) or a number above 0; " +
                                    QString::number(scale).toStdString() + " is none of these.");
             s.bound().FixedScale = scale;
             return Variant();
         },
         VT_EMPTY},
        {"FixedEnvelope", base + 9, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(faceOf(s.bound().FixedEnvelope.get())); }, VT_DISPATCH},
        {"FixedEnvelope", base + 9, DISPATCH_PROPERTYPUT, {VT_VARIANT},
         [](Self& s, DispatchArgs& a) { s.bound().FixedEnvelope = copiedEnvelope(a[0]); return Variant(); },
         VT_EMPTY},
        {"UserDefinedFullExtent", base + 10, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(faceOf(s.bound().UserDefinedFullExtent.get())); },
         VT_DISPATCH},
        {"UserDefinedFullExtent", base + 10, DISPATCH_PROPERTYPUT, {VT_VARIANT},
         [](Self& s, DispatchArgs& a) { s.bound().UserDefinedFullExtent = copiedEnvelope(a[0]); return Variant(); },
         VT_EMPTY},
        {"MaskPointsCountAmount", base + 11, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(int(s.bound().MaskPointCounts.size())); }, VT_I4},
        {"MaskPointsCount", base + 12, DISPATCH_PROPERTYGET, {VT_I4},
         [](Self& s, DispatchArgs& a) { return Variant(int(s.maskPointsCount(a[0].toInt32()))); }, VT_I4},
        {"MaskPointCount", base + 13, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(int(s.bound().MaskPoints.size())); }, VT_I4},
        {"MaskPoint", base + 14, DISPATCH_PROPERTYGET, {VT_I4, VT_BYREF | VT_R8, VT_BYREF | VT_R8},
         [](Self& s, DispatchArgs& a) {
             // Both variables are read first and written back only when the point exists. A bad
             // index therefore leaves the client's values alone and raises no error.
             double x = a[1].dereferenced().toDouble();
             double y = a[2].dereferenced().toDouble();
             if (s.maskPoint(a[0].toInt32(), x, y)) {
                 a[1].setRefValue(Variant(x));
                 a[2].setRefValue(Variant(y));
             }
             return Variant();
         },
         VT_EMPTY},
        {"getFixedScales", base + 0x15, DISPATCH_METHOD, {VT_I4},
         [](Self& s, DispatchArgs& a) { return Variant(s.fixedScale(a[0].toInt32())); }, VT_R8},
        {"setFixedScales", base + 0x16, DISPATCH_METHOD, {VT_I4, VT_VARIANT},
         [](Self& s, DispatchArgs& a) { s.setFixedScales(a[0].toInt32(), doublesOf(a[1])); return Variant(); },
         VT_EMPTY},
        {"getFixedScalesCount", base + 0x17, DISPATCH_METHOD, {},
         [](Self& s, DispatchArgs&) { return Variant(int(s.bound().FixedScales.size())); }, VT_I4},
        {"LayerSnap", base + 0x18, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(faceOf(s.bound().LayerSnap.get())); }, VT_DISPATCH},
    };
    return table;
}

}  // namespace kv::automation
