/*
 * Lets automation clients drive one map view: its scale, graphics, control, printing and map
 * frames. Members first go through bound(), which turns a lost view into an error, and then work
 * on the view, on its map control, or on the main frame for switching views and zooming out fully.
 * Frame objects are kept in frames_ by the frame's serial, so a client gets the same object for a
 * frame again. StartPrint, PrintPage and EndPrint belong together in that order and share
 * printLayout_. Title is the exception: it neither checks the view nor holds a value.
 */
#include "automation/CKvMap.h"

#include <cmath>

#include <QApplication>

#include "app/CMainFrame.h"
#include "automation/AutomationPrinting.h"
#include "automation/ClientObjects.h"
#include "automation/ObjectFaces.h"
#include "automation/RunningFrame.h"
#include "automation/ViewFaces.h"
#include "common/graphics/GraphicElements.h"
#include "document/CKestrava3View.h"
#include "document/IFrameEditing.h"
#include "document/IPageLayout.h"
#include "document/IMapWindows.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/control/IMapCtrl.h"
#include "engine/elements/IGraphicsLayer.h"
#include "platform/com/ComError.h"
#include "platform/com/NumberChars.h"
#include "platform/com/SafeArray.h"
#include "resources/ids/Ids.h"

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

// The result travels as void*, so the cast to IDualMapView must happen here: with several base
// classes, the address of that base can differ from the address of the whole object.
void* CKvMap::queryExtra(REFIID riid)
{
    // The frame list is a second late-bound interface over the same members.
    if (riid == IMultiMapFrame::iid) return static_cast<IDualMapView*>(this);
    return nullptr;
}

// Unlike bound(), this answers null when the view is gone, so the caller has to test it.
CKestrava3View* CKvMap::view() const { return view_.data(); }

// Members that need the view call this first and may then use the reference without a null test.
// Some call it just for the check and drop the result, so that an object without a view fails in
// the same way everywhere.
CKestrava3View& CKvMap::bound() const
{
    if (!view_) throw ComError(E_UNEXPECTED, IDualMapView::iid, "This map view object belongs to no map view.");
    return *view_;
}

int32_t CKvMap::mapFrameCount() { return bound().frameCount(); }

// The index -99 stands for the active frame. With 3 frames and frame 1 active, -99 gives the
// object of frame 1, while -1 and 3 give an empty pointer. An index outside the list is thus no
// error, but asking for the active frame when there is none is.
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
        // Each kept object is looked for among the frames the view has now. With objects for
        // serials 4, 7 and 9 and frames 7 and 9 left, the object of 4 is dropped. Using the
        // iterator that erase returns keeps the loop valid after a removal.
        bool listed = false;
        for (int i = 0; i < count && !listed; ++i) listed = view.GetMapFrame(i)->Serial == it->first;
        it = listed ? std::next(it) : frames_.erase(it);
    }
    // The key is the serial and not the index, so a frame that moves in the list keeps its object.
    // For a new serial the map's operator[] adds an empty pointer, which the next line fills;
    // binding by reference is what stores the new object in frames_.
    ComPtr<CKvMapFrameData>& object = frames_[frame->Serial];
    if (!object) object = kv::com::make<CKvMapFrameData>(&view, frame);
    return object;
}

namespace {
constexpr uint32_t kIdentifyFeatureMessage = 33417;
// The scales the map view draws at, as ratios (1 / denominator).
constexpr double kMostScaleRatio = 1;
constexpr double kLeastScaleRatio = 1e-10;

// Gives null both when the value holds no object and when the object is no map. The callers treat
// the two alike, as a map that the view does not have.
ComPtr<IMap> mapOf(const Variant& value)
{
    ComPtr<IUnknown> object = engineObjectOf(value);
    return object ? object.query<IMap>() : ComPtr<IMap>();
}

// Without a main frame the answer is false, so Active then reads true and setMapScale treats the
// map as the view shown.
bool layoutIsShown()
{
    CMainFrame* frame = runningFrame();
    return frame && frame->layoutShown();
}

// The pointer owns nothing and is good only while the view keeps its control. The members use it
// at once and do not store it, and they test it because a view may have no control.
IMapCtrl* controlOf(CKestrava3View& view) { return view.mapControl().get(); }
}  // namespace

void CKvMap::setMapScale(double scale)
{
    CKestrava3View& view = bound();
    ComPtr<IDisplay> display = view.GetDisplay();
    auto transformation = display ? display->transformation() : ComPtr<IDisplayTransformation>();
    if (!transformation) throw ComError(E_POINTER, IDualMapView::iid, "The map view has no display.");
    // Beyond these the map is no picture: closer in, a pixel is finer than
    // the coordinates can tell apart; farther out, the whole earth is a dot
    // and then the extent overflows.
    if (std::isnan(scale) || scale > kMostScaleRatio || (scale > 0 && scale < kLeastScaleRatio))
        throw ComError(E_INVALIDARG, IDualMapView::iid,
                       "The map cannot be drawn at the scale " + kv::com::doubleToChars(scale) +
                           ": a scale is 1 / denominator, from 1e-10 (1:10,000,000,000) to 1 (1:1); 0 or less "
                           "leaves the scale as it is.");
    if (scale > 0) {
        // The scale is set whichever view is in front; just the redraw that follows depends on the
        // map being shown.
        transformation->setScaleRatio(scale);
        // The map view shows the new scale at once, as the scale box does; the
        // page's map frame is left as it is (a 0 brings it up to date).
        if (!layoutIsShown()) view.RefreshActiveView(0);
        return;
    }
    if (layoutIsShown()) pageLayout().updateLayoutMapFrame(view.GetActiveMap().get());
}

// Bits 4 to 7 of the mode choose the attribute views, and any other mode redraws the map. Mode
// 0x30 passes 3 to refreshAttributeViews and leaves the map undrawn, as does 0x35, whose low bits
// are ignored then. Modes 0, 5 and 0x100 have none of those bits set and redraw the map.
void CKvMap::refresh(int32_t mode)
{
    CKestrava3View& view = bound();
    if (mode & 0xF0) {
        frameEditing().refreshAttributeViews((mode >> 4) & 0xF);
        return;
    }
    view.RefreshActiveView(0);
}

// Shows one feature of a layer in the identify pane: objects carries the layer, count says how
// many of the objects to look at, and param is the feature id. The steps run from the message to
// the list, the layer, the id, the pane and the feature, so the first one that fails decides which
// error the client sees.
void CKvMap::sysMessage(uint32_t messageId, const Variant& objects, uint32_t count, const Variant& param)
{
    bound();
    // Other messages are dropped before their arguments are looked at, so a client sending one
    // gets no error, whatever it passed.
    if (messageId != kIdentifyFeatureMessage) return;
    // A caller may pass the list by reference; it is resolved first so that the tests below see
    // the value itself.
    const Variant list = objects.dereferenced();
    std::vector<Variant> sent;
    if (list.isArray()) {
        if (list.array().elementType() != VT_VARIANT)
            throw ComError(DISP_E_TYPEMISMATCH, IDualMapView::iid, "The objects must be sent as a list.");
        const auto items = list.array().variants();
        sent.assign(items.begin(), items.end());
    } else if (!list.isEmpty() && !list.isNull()) {
        // A single object sent without an array counts as a list of one, while an empty or null
        // value counts as no objects.
        sent.push_back(list);
    }
    // The count is the caller's word only as far as the list it sent goes.
    if (count > sent.size())
        throw ComError(E_INVALIDARG, IDualMapView::iid,
                       std::to_string(count) + " objects were announced but " + std::to_string(sent.size()) + " were sent.");
    ComPtr<IFeatureLayer> chosen;
    // The last object counted decides, because every round replaces chosen, also with null. Given
    // a feature layer followed by something else, a count of 1 chooses the layer and a count of 2
    // chooses nothing. A count below the length of the list is allowed and leaves the rest unread.
    for (uint32_t i = 0; i < count; ++i) {
        ComPtr<IUnknown> object = engineObjectOf(sent[i]);
        chosen = object ? object.query<IFeatureLayer>() : ComPtr<IFeatureLayer>();
    }
    if (!chosen) return;
    // The id is converted only once a layer is chosen, so a bad id sent without a layer goes
    // unreported. The 4 is the argument's position counted from one; in the table below the same
    // argument is a[3].
    const int32_t id = kv::com::convertedArgument(param, "KvSysMessageProc", 4, "a feature id, a whole number (int32)",
                                                  [](const Variant& v) { return v.dereferenced().toInt32(); });
    if (!mapWindows().hasIdentifyPane()) throw ComError(E_UNEXPECTED, IDualMapView::iid, "The program has no identify pane to show the feature in.");
    ComPtr<IMapLayer> layer = chosen.query<IMapLayer>();
    if (!mapWindows().identifyFeature(layer.get(), id))
        throw ComError(E_INVALIDARG, IDualMapView::iid,
                       "The layer \"" + layer->name() + "\" has no feature " + std::to_string(id) + " to show.");
}

const kv::com::DispatchTable<CKvMap>& CKvMap::dispatchTable()
{
    using Self = CKvMap;
    // Both bases are the same number, so the offsets alone keep the ids apart: the frame members
    // use 0 to 6 and the control members start at 0x0F. A new member needs an offset that neither
    // group has taken.
    constexpr DISPID base = 0x60020000;
    constexpr DISPID control = 0x60020000;
    static const kv::com::DispatchTable<CKvMap> table{
        {"Active", 1, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { s.bound(); return Variant(!layoutIsShown()); }, VT_BOOL},
        {"Active", 1, DISPATCH_PROPERTYPUT, {VT_VARIANT},
         [](Self& s, DispatchArgs& a) {
             s.bound();
             if (CMainFrame* frame = runningFrame()) {
                 if (flagArgument(a, 0))
                     frame->OnMapView();
                 else
                     frame->OnLayoutView();
             }
             return Variant();
         },
         VT_EMPTY},
        {"Title", 2, DISPATCH_PROPERTYGET, {}, [](Self&, DispatchArgs&) { return Variant(); }, VT_BSTR},
        {"Title", 2, DISPATCH_PROPERTYPUT, {VT_BSTR}, [](Self&, DispatchArgs&) { return Variant(); }, VT_EMPTY},
        {"MapScale", 3, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) {
             ComPtr<IDisplay> display = s.bound().GetDisplay();
             auto t = display ? display->transformation() : ComPtr<IDisplayTransformation>();
             // Reading the scale without a display gives 0, whereas setting it then is an error.
             return Variant(t ? t->scaleRatio() : 0.0);
         },
         VT_R8},
        {"MapScale", 3, DISPATCH_PROPERTYPUT, {VT_R8},
         [](Self& s, DispatchArgs& a) { s.setMapScale(a[0].toDouble()); return Variant(); }, VT_EMPTY},
        {"Elements", 4, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) {
             // The graphics of the map itself, saved with it: clients count,
             // add and remove them as on the tracking layer.
             auto graphics = s.bound().ActiveGraphicsLayer();
             return Variant(faceOf(graphics.get()));
         },
         VT_DISPATCH},
        // The active map's tracking layer: graphics a client adds are drawn
        // above the map at the view's next drawing.
        {"TrackingLayer", 5, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) {
             auto map = s.bound().GetActiveMap();
             auto tracking = map ? FindTrackingLayer(map.query<IMapElements>().get()) : ComPtr<ITrackingLayer>();
             // The tracking layer is queried for the graphics interface, so clients get the same
             // kind of face as from Elements. Without an active map or a tracking layer, faceOf is
             // given null.
             return Variant(faceOf(tracking ? tracking.query<IGraphicsLayer>().get() : nullptr));
         },
         VT_DISPATCH},
        {"TrackTarget", 7, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) {
             IMapCtrl* c = controlOf(s.bound());
             return Variant(faceOf(c ? kv::com::query<ITrackTarget>(c).get() : nullptr));
         },
         VT_DISPATCH},
        // The control's display: what the view shows, its scale and extent.
        {"Display", 6, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) {
             IMapCtrl* c = controlOf(s.bound());
             return Variant(c ? faceOf(c->display().get()) : ComPtr<IDispatch>());
         },
         VT_DISPATCH},
        {"Refresh", 10, DISPATCH_METHOD, {VT_I4},
         [](Self& s, DispatchArgs& a) { s.refresh(a[0].toInt32()); return Variant(); }, VT_EMPTY},
        {"FullExtent", 11, DISPATCH_METHOD, {},
         [](Self& s, DispatchArgs&) {
             s.bound();
             // The zoom is the main frame's own command; the bound view is checked beforehand but
             // not passed along.
             if (CMainFrame* frame = runningFrame()) frame->OnZoomExtent(kv::ids::ID_FULL_EXTENT);
             return Variant();
         },
         VT_EMPTY},
        {"ClearSelection", 12, DISPATCH_METHOD, {},
         [](Self& s, DispatchArgs&) { s.bound().ClearSelection(); return Variant(); }, VT_EMPTY},
        {"CopyToClipboard", 13, DISPATCH_METHOD, {},
         [](Self& s, DispatchArgs&) { s.bound().OnCopyToClipboard(); return Variant(); }, VT_EMPTY},
        {"ExportMap", 14, DISPATCH_METHOD, {VT_BSTR, VT_I4, VT_VARIANT},
         [](Self& s, DispatchArgs& a) {
             s.bound();
             exportCurrentView(false, QString::fromStdString(a[0].stringValue()), a[1].toInt32(), flagArgument(a, 2));
             return Variant();
         },
         VT_EMPTY},
        {"BackColor", control + 0x0F, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) {
             IMapCtrl* c = controlOf(s.bound());
             // Without a control the answer is an empty Variant and not 0, which a client could
             // take for a colour. Caption, Enabled and MouseIcon answer in the same way.
             return c ? Variant(static_cast<unsigned int>(c->backColor())) : Variant();
         },
         VT_UI4},
        {"BackColor", control + 0x0F, DISPATCH_PROPERTYPUT, {VT_UI4},
         [](Self& s, DispatchArgs& a) {
             if (IMapCtrl* c = controlOf(s.bound())) c->setBackColor(a[0].toUInt32());
             return Variant();
         },
         VT_EMPTY},
        {"Caption", control + 0x11, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) {
             IMapCtrl* c = controlOf(s.bound());
             return c ? Variant(c->caption()) : Variant();
         },
         VT_BSTR},
        {"Caption", control + 0x11, DISPATCH_PROPERTYPUT, {VT_BSTR},
         [](Self& s, DispatchArgs& a) {
             if (IMapCtrl* c = controlOf(s.bound())) c->setCaption(a[0].stringValue());
             return Variant();
         },
         VT_EMPTY},
        {"Enabled", control + 0x13, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) {
             IMapCtrl* c = controlOf(s.bound());
             return c ? Variant(c->enabled()) : Variant();
         },
         VT_BOOL},
        {"Enabled", control + 0x13, DISPATCH_PROPERTYPUT, {VT_VARIANT},
         [](Self& s, DispatchArgs& a) {
             if (IMapCtrl* c = controlOf(s.bound())) c->setEnabled(flagArgument(a, 0));
             return Variant();
         },
         VT_EMPTY},
        {"Map", control + 0x17, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) {
             IMapCtrl* c = controlOf(s.bound());
             // This is the map the control holds, while ActiveMapFrame asks the view for its
             // active map.
             return Variant(c ? faceOf(c->currentMap().get()) : ComPtr<IDispatch>());
         },
         VT_DISPATCH},
        // The cursor over the map, as a cursor shape number.
        {"MouseIcon", control + 0x15, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) {
             IMapCtrl* c = controlOf(s.bound());
             return c ? Variant(int(c->mouseIcon().shape())) : Variant();
         },
         VT_I4},
        {"MouseIcon", control + 0x15, DISPATCH_PROPERTYPUT, {VT_I4},
         [](Self& s, DispatchArgs& a) {
             const int shape = a[0].toInt32();
             // The cast to Qt::CursorShape checks nothing, so the number has to be tested first.
             // Qt::BitmapCursor is refused because it needs a picture that a number cannot carry.
             // The test comes before the control is looked up, so a bad shape is an error even
             // without one.
             if (shape < 0 || shape > int(Qt::LastCursor) || shape == int(Qt::BitmapCursor))
                 throw ComError(E_INVALIDARG, IDualMapView::iid, "There is no cursor shape " + std::to_string(shape) + ".");
             if (IMapCtrl* c = controlOf(s.bound())) c->setMouseIcon(QCursor(Qt::CursorShape(shape)));
             return Variant();
         },
         VT_EMPTY},
        {"DrawCancelTracker", control + 0x18, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) {
             IMapCtrl* c = controlOf(s.bound());
             return Variant(faceOf(c ? c->drawCancelTracker().get() : nullptr));
         },
         VT_DISPATCH},
        {"CurrentTool", control + 0x1A, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) {
             IMapCtrl* c = controlOf(s.bound());
             return Variant(faceOf(c ? c->currentTool().get() : nullptr));
         },
         VT_DISPATCH},
        // A tool a client hands in becomes the control's current tool; the
        // program's current-tool identifier is then none of its own.
        {"CurrentTool", control + 0x1A, DISPATCH_PROPERTYPUT, {VT_DISPATCH},
         [](Self& s, DispatchArgs& a) {
             IMapCtrl* c = controlOf(s.bound());
             if (!c) return Variant();
             ComPtr<IUnknown> object = engineObjectOf(a[0]);
             ComPtr<ITool> tool = object ? object.query<ITool>() : ComPtr<ITool>();
             // An object that is not a tool is refused, but no object at all passes: tool is then
             // null, and the control is asked to have no current tool.
             if (object && !tool) throw ComError(E_INVALIDARG, IDualMapView::iid, "The object is no tool.");
             // A tool that will not let go leaves the identifier too, so that
             // the toolbar still shows the tool in use.
             if (!c->setCurrentTool(tool.get()))
                 throw ComError(E_FAIL, IDualMapView::iid, "The current tool would not let go.");
             // This is reached only after the control has accepted the change, so a refused tool
             // leaves the identifier alone.
             mapViewSettings().currentToolId = 0;
             return Variant();
         },
         VT_EMPTY},
        {"KvSysMessageProc", control + 0x1C, DISPATCH_METHOD, {VT_UI4, VT_VARIANT, VT_UI4, VT_VARIANT},
         [](Self& s, DispatchArgs& a) {
             s.sysMessage(a[0].toUInt32(), a[1], a[2].toUInt32(), a[3]);
             return Variant();
         },
         VT_EMPTY},
        // The page or the map on the application's printer, or into a PDF
        // file when filePath ends ".pdf".
        {"PrintPaper", control + 0x1D, DISPATCH_METHOD, {VT_BSTR, VT_VARIANT},
         [](Self& s, DispatchArgs& a) {
             s.bound();
             printCurrentView(flagArgument(a, 1), QString::fromStdString(a[0].stringValue()));
             return Variant();
         },
         VT_EMPTY},
        // A print job held open by the client: the page's or the map view's,
        // a sheet for each PrintPage, sent to the printer by EndPrint.
        {"StartPrint", control + 0x1E, DISPATCH_METHOD, {VT_BSTR, VT_VARIANT},
         [](Self& s, DispatchArgs& a) {
             s.bound();
             // The choice of page or map is made once here and kept, because PrintPage and
             // EndPrint take no arguments and must address the same job. It is stored before the
             // job starts, so it stays changed even if starting throws.
             s.printLayout_ = flagArgument(a, 1);
             startPrintJob(s.printLayout_, QString::fromStdString(a[0].stringValue()));
             return Variant();
         },
         VT_EMPTY},
        {"PrintPage", control + 0x1F, DISPATCH_METHOD, {},
         [](Self& s, DispatchArgs&) { s.bound(); printJobPage(s.printLayout_); return Variant(); }, VT_EMPTY},
        {"EndPrint", control + 0x20, DISPATCH_METHOD, {},
         [](Self& s, DispatchArgs&) { s.bound(); endPrintJob(s.printLayout_); return Variant(); }, VT_EMPTY},
        {"PrintSetup", control + 0x21, DISPATCH_METHOD, {},
         [](Self& s, DispatchArgs&) { s.bound(); return Variant(runPrintSetup()); }, VT_BOOL},
        {"MapFrameCount", base + 0, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(int(s.mapFrameCount())); }, VT_I4},
        {"MapFrame", base + 1, DISPATCH_PROPERTYGET, {VT_I4},
         [](Self& s, DispatchArgs& a) {
             // No object outside the list, as MapFrameData answers.
             return Variant(faceOf(s.bound().GetMapFrameMap(a[0].toInt32()).get()));
         },
         VT_DISPATCH},
        {"MapFrameData", base + 2, DISPATCH_PROPERTYGET, {VT_I4},
         [](Self& s, DispatchArgs& a) { return Variant(ComPtr<IDispatch>(s.mapFrameData(a[0].toInt32()))); },
         VT_DISPATCH},
        {"ActiveMapFrameIndex", base + 3, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(int(s.bound().activeIndex())); }, VT_I4},
        {"ActiveMapFrame", base + 4, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(faceOf(s.bound().GetActiveMap().get())); }, VT_DISPATCH},
        // Activating a frame tells the clients before and after; a map of
        // no frame of the view (or no map) changes nothing, and no one hears.
        {"ActiveMapFrame", base + 4, DISPATCH_PROPERTYPUT, {VT_DISPATCH},
         [](Self& s, DispatchArgs& a) {
             CKestrava3View& view = s.bound();
             ComPtr<IMap> map = mapOf(a[0]);
             if (map && view.FindMapFrameIndex(map.get()) >= 0) view.ActivateMapFrame(map.get(), true);
             return Variant();
         },
         VT_EMPTY},
        {"AddMapFrame", base + 5, DISPATCH_METHOD, {VT_DISPATCH},
         [](Self& s, DispatchArgs& a) {
             CKestrava3View& view = s.bound();
             ComPtr<IMap> map = mapOf(a[0]);
             // AddMapFrame answers with an index, and 0 is a valid one, hence the test for >= 0
             // instead of non-zero. A value that holds no map gives false without asking the view.
             return Variant(map && view.AddMapFrame(map.get(), true) >= 0);
         },
         VT_BOOL},
        // The view keeps its last frame, and refuses a map it has no frame of.
        {"RemoveMapFrame", base + 6, DISPATCH_METHOD, {VT_DISPATCH},
         [](Self& s, DispatchArgs& a) {
             CKestrava3View& view = s.bound();
             ComPtr<IMap> map = mapOf(a[0]);
             return Variant(map && view.RemoveMapFrame(map.get()) >= 0);
         },
         VT_BOOL},
    };
    return table;
}

}  // namespace kv::automation
