/*
 * Gives automation clients the map contents pane, the controls of the map and table contents, and
 * the legend patch shapes. Visible and Title act on the dock widget found through the running main
 * frame, and without it they answer 0 or an empty text, or change nothing. The two patch methods
 * share one path: the shape text comes from the application's settings, is parsed into points, cut
 * to the room the client announced and returned as an array, with the count written into the
 * client's by-reference argument. Caption, hWnd, ActivePage and LegendTarget answer fixed values.
 */
#include "automation/CKvLegend.h"

#include <algorithm>

#include <QDockWidget>

#include "app/AppStrings.h"
#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "automation/PaneFaces.h"
#include "automation/RunningFrame.h"
#include "common/values/LegendPathText.h"
#include "document/CKestrava3View.h"
#include "document/IMapContents.h"
#include "document/ITableContents.h"
#include "platform/com/ComError.h"
#include "platform/com/SafeArray.h"
#include "resources/ids/Ids.h"

namespace kv::automation {

using kv::com::ComError;
using kv::com::ComPtr;
using kv::com::DispatchArgs;
using kv::com::Variant;

QString CKvLegend::busInterface() { return QString::fromLatin1(kBusInterfacePrefix) + QStringLiteral("Legend"); }

// A client can call twice: first with room 0 to learn the size, then with that much room. For a
// shape of 5 points, room 0 sets the count to 5 and returns nothing, room 3 sets it to 3 and
// returns 6 numbers, and room 8 sets it to 5 and returns 10 numbers.
std::vector<int32_t> CKvLegend::patchPoints(const QString& shape, int32_t room, int32_t* count)
{
    if (room < 0)
        throw ComError(E_INVALIDARG, ILegend::iid, "Room for " + std::to_string(room) + " points is no room.");
    // A text shorter than two characters is not parsed and counts as a shape of no points.
    std::vector<int32_t> xy = shape.size() < 2 ? std::vector<int32_t>() : ParseLegendPath(shape);
    const int32_t found = int32_t(xy.size() / 2);
    if (room == 0) {
        if (count) *count = found;
        return {};
    }
    const int32_t copied = std::min(room, found);
    // Two numbers make a point, so the list is cut to twice the points copied. Because found is
    // rounded down, this also drops a last x that has no y.
    xy.resize(size_t(copied) * 2);
    if (count) *count = copied;
    return xy;
}

namespace {
QDockWidget* contentsDock()
{
    CMainFrame* frame = runningFrame();
    return frame ? frame->dockPane(kv::ids::ID_PANE_MAP_CONTENTS) : nullptr;
}

// The shape setting; both empty settings take their defaults first.
QString patchSetting(bool fill)
{
    CKestrava3App* app = CKestrava3App::theApp();
    if (!app) return {};
    // The default is stored back into the application's setting, not just returned, so later
    // readers of the setting see it too.
    if (app->filllegendpath.isEmpty()) app->filllegendpath = kv::app::LoadAppString(kv::ids::IDS_FILL_LEGEND_PATCH);
    if (app->linelegendpath.isEmpty()) app->linelegendpath = kv::app::LoadAppString(kv::ids::IDS_LINE_LEGEND_PATCH);
    return fill ? app->filllegendpath : app->linelegendpath;
}

// Each number is wrapped in its own Variant, so the client receives an array of variants rather
// than of plain integers. No points give an empty array.
Variant pointsVariant(const std::vector<int32_t>& xy)
{
    std::vector<Variant> out;
    out.reserve(xy.size());
    for (int32_t v : xy) out.emplace_back(int(v));
    return Variant(kv::com::SafeArray::ofVariants(std::move(out)));
}

// A negative room makes patchPoints throw before the count is written, so the client's second
// argument then keeps its old value.
Variant patchMember(bool fill, DispatchArgs& a)
{
    int32_t count = 0;
    const Variant points = pointsVariant(CKvLegend::patchPoints(patchSetting(fill), a[0].toInt32(), &count));
    a[1].setRefValue(Variant(int(count)));
    return points;
}
}  // namespace

const kv::com::DispatchTable<CKvLegend>& CKvLegend::dispatchTable()
{
    using Self = CKvLegend;
    static const kv::com::DispatchTable<CKvLegend> table{
        {"Visible", 1, DISPATCH_PROPERTYGET, {},
         [](Self&, DispatchArgs&) {
             QDockWidget* dock = contentsDock();
             return Variant(int(dock && dock->isVisible() ? 1 : 0));
         },
         VT_I4},
        {"Visible", 1, DISPATCH_PROPERTYPUT, {VT_I4},
         [](Self&, DispatchArgs& a) {
             if (QDockWidget* dock = contentsDock()) {
                 // Only the low 16 bits decide, read as a short truth value: -1 and 1 show the
                 // pane, while 0 and 65536 (0x10000) hide it.
                 const bool wanted = int16_t(a[0].toInt32() & 0xFFFF) != 0;
                 // The dock is touched only when its state really changes, so asking for the
                 // present state has no effect on it.
                 if (wanted != dock->isVisible()) dock->setVisible(wanted);
             }
             return Variant();
         },
         VT_EMPTY},
        {"Title", 2, DISPATCH_PROPERTYGET, {},
         [](Self&, DispatchArgs&) {
             QDockWidget* dock = contentsDock();
             return Variant(dock ? dock->windowTitle().toStdString() : std::string());
         },
         VT_BSTR},
        {"Title", 2, DISPATCH_PROPERTYPUT, {VT_BSTR},
         [](Self&, DispatchArgs& a) {
             if (QDockWidget* dock = contentsDock()) dock->setWindowTitle(QString::fromStdString(a[0].stringValue()));
             return Variant();
         },
         VT_EMPTY},
        {"Caption", 3, DISPATCH_PROPERTYGET, {}, [](Self&, DispatchArgs&) { return Variant(std::string()); }, VT_BSTR},
        {"Caption", 3, DISPATCH_PROPERTYPUT, {VT_BSTR}, [](Self&, DispatchArgs&) { return Variant(); }, VT_EMPTY},
        // The contents pane's control, and the table contents' control of
        // stand-alone tables; none without the panes.
        {"Control", 4, DISPATCH_PROPERTYGET, {},
         [](Self&, DispatchArgs&) {
             ComPtr<IUnknown> object = mapContents().contentsControl();
             return Variant(faceOf(object ? object.query<IMapContentCtrl>().get() : nullptr));
         },
         VT_DISPATCH},
        {"TableSourceControl", 8, DISPATCH_PROPERTYGET, {},
         [](Self&, DispatchArgs&) {
             ComPtr<IUnknown> object = tableContents().tableSourceControl();
             return Variant(faceOf(object ? object.query<ITableSourceControl>().get() : nullptr));
         },
         VT_DISPATCH},
        {"Refresh", 5, DISPATCH_METHOD, {},
         [](Self&, DispatchArgs&) {
             // The contents rebuild their tree for the active map.
             CKestrava3View* view = runningMapView();
             // Without a map view the contents keep the tree they have, rather than being given no
             // map.
             if (view) mapContents().setContentsMap(view->GetCommandTarget().get());
             return Variant();
         },
         VT_EMPTY},
        {"hWnd", 6, DISPATCH_PROPERTYGET, {}, [](Self&, DispatchArgs&) { return Variant(0); }, VT_I4},
        {"ActivePage", 7, DISPATCH_PROPERTYGET, {}, [](Self&, DispatchArgs&) { return Variant(0); }, VT_I4},
        {"LegendTarget", 9, DISPATCH_PROPERTYGET, {}, [](Self&, DispatchArgs&) { return Variant(0); }, VT_I4},
        {"GetFillLegendPath", 10, DISPATCH_METHOD, {VT_I4, VT_BYREF | VT_I4},
         [](Self&, DispatchArgs& a) { return patchMember(true, a); }, VT_VARIANT},
        {"GetLineLegendPath", 11, DISPATCH_METHOD, {VT_I4, VT_BYREF | VT_I4},
         [](Self&, DispatchArgs& a) { return patchMember(false, a); }, VT_VARIANT},
    };
    return table;
}

}  // namespace kv::automation
