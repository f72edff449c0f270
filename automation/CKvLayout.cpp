/*
 * Serves the page layout to automation clients through one table of members that keeps no state of
 * its own. Members look up the main frame or its page view afresh when called, so the object needs
 * no binding, and where a member finds no window it answers empty or does nothing. View switching,
 * zooming to the whole page and copying go to the main frame or its command router, while zoom,
 * graphics and templates go to the page view. Exporting and printing use helpers shared with the
 * map view's object, told apart by a flag. A refused zoom and failed template work come back as a
 * ComError.
 */
#include "automation/CKvLayout.h"

#include <cmath>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "app/PrinterDefaults.h"
#include "automation/AutomationPrinting.h"
#include "automation/ClientPaths.h"
#include "automation/ObjectFaces.h"
#include "automation/RunningFrame.h"
#include "automation/ViewFaces.h"
#include "engine/carto/IMap.h"
#include "engine/elements/IGraphicsLayer.h"
#include "platform/com/ComError.h"
#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"

namespace kv::automation {

using kv::com::ComError;
using kv::com::ComPtr;
using kv::com::DispatchArgs;
using kv::com::Variant;

QString CKvLayout::busInterface() { return QString::fromLatin1(kBusInterfacePrefix) + QStringLiteral("Layout"); }

namespace {
// Null when there is no main frame or the frame has no page view, so a caller must test the
// result. The pointer is fetched again for each use and not stored.
kv::app::LayoutViewPlaceholder* page()
{
    CMainFrame* frame = runningFrame();
    return frame ? frame->layoutView() : nullptr;
}

// Redraws the page; the document counts as changed, as after any redraw of
// the page.
void refreshPage()
{
    kv::app::LayoutViewPlaceholder* view = page();
    // Leaving here also skips the modified flag: without a page nothing was redrawn, and the
    // document must not count as changed.
    if (!view) return;
    view->refreshPage();
    view->update();
    if (CKestrava3App* app = CKestrava3App::theApp())
        if (auto* doc = app->document()) doc->SetModifiedFlag(true);
}
}  // namespace

// The table is a function-local static, built once on the first call and shared by all objects of
// the class. A property's get and put share one id and are told apart by their flag. The lambdas
// capture nothing; they would reach the object through Self&, which goes unused here because the
// state lives in the running windows.
const kv::com::DispatchTable<CKvLayout>& CKvLayout::dispatchTable()
{
    using Self = CKvLayout;
    static const kv::com::DispatchTable<CKvLayout> table{
        {"Active", 1, DISPATCH_PROPERTYGET, {},
         [](Self&, DispatchArgs&) {
             CMainFrame* frame = runningFrame();
             return Variant(frame && frame->layoutShown());
         },
         VT_BOOL},
        {"Active", 1, DISPATCH_PROPERTYPUT, {VT_VARIANT},
         [](Self&, DispatchArgs& a) {
             if (CMainFrame* frame = runningFrame()) {
                 if (flagArgument(a, 0))
                     frame->OnLayoutView();
                 else
                     frame->OnMapView();
             }
             return Variant();
         },
         VT_EMPTY},
        {"PaperSize", 2, DISPATCH_PROPERTYGET, {},
         [](Self&, DispatchArgs&) {
             CKestrava3App* app = CKestrava3App::theApp();
             // The paper code is given only when both the application and its main frame exist;
             // otherwise the answer is 0.
             return Variant(int(app && runningFrame() ? app->DefaultPaperCode() : 0));
         },
         VT_I4},
        {"PaperSize", 2, DISPATCH_PROPERTYPUT, {VT_I4},
         [](Self&, DispatchArgs& a) {
             // Written into the printer defaults; the page follows when it is
             // next fitted to the paper.
             CKestrava3App* app = CKestrava3App::theApp();
             // Size and orientation are set together, so the current orientation is passed back in
             // to leave it as it was. Without printer defaults to write into, the put does nothing
             // and raises no error.
             if (app && GetAppPrinterDefaults()) SetPrinterPaperDefaults(short(a[0].toInt32()), app->DefaultOrientation());
             return Variant();
         },
         VT_EMPTY},
        {"PaperScale", 3, DISPATCH_PROPERTYGET, {},
         [](Self&, DispatchArgs&) {
             kv::app::LayoutViewPlaceholder* view = page();
             return Variant(view ? view->paperScale() : 0.0);
         },
         VT_R8},
        {"PaperScale", 3, DISPATCH_PROPERTYPUT, {VT_R8},
         [](Self&, DispatchArgs& a) {
             const double factor = a[0].toDouble();
             // The finite test is needed beside the range test, because NaN <= 0 is false and NaN
             // would otherwise pass. Both come before the page is looked up, so a bad zoom is
             // refused even when there is no page.
             if (!std::isfinite(factor) || factor <= 0)
                 throw ComError(E_INVALIDARG, ILayout::iid, "A page zoom must be a number above 0.");
             // The view takes a whole percentage where the client gives a factor: 1.25 becomes
             // 125, and 0.5 becomes 50.
             if (kv::app::LayoutViewPlaceholder* view = page()) view->setPaperScale(int(std::lround(factor * 100)));
             return Variant();
         },
         VT_EMPTY},
        {"Elements", 4, DISPATCH_PROPERTYGET, {},
         [](Self&, DispatchArgs&) {
             kv::app::LayoutViewPlaceholder* view = page();
             IGraphicsLayer* graphics = view ? view->drawingGraphics() : nullptr;
             // The local pointer holds the queried interface while faceOf works on it. Without a
             // page or graphics it stays null, and that null is what faceOf gets.
             auto layer = graphics ? kv::com::query<IMapLayer>(graphics) : ComPtr<IMapLayer>();
             return Variant(faceOf(layer.get()));
         },
         VT_DISPATCH},
        // The page's graphics of the moment, drawn above it.
        {"TrackingLayer", 5, DISPATCH_PROPERTYGET, {},
         [](Self&, DispatchArgs&) {
             kv::app::LayoutViewPlaceholder* shown = page();
             return Variant(faceOf(shown ? shown->trackingGraphics() : nullptr));
         },
         VT_DISPATCH},
        {"Display", 6, DISPATCH_PROPERTYGET, {},
         [](Self&, DispatchArgs&) {
             kv::app::LayoutViewPlaceholder* shown = page();
             auto display = shown ? shown->pageDisplay() : ComPtr<IUnknown>();
             // The temporary made by query lives until the end of the full expression, so the raw
             // pointer stays valid during the faceOf call.
             return Variant(faceOf(display ? display.query<IDisplay>().get() : nullptr));
         },
         VT_DISPATCH},
        {"TrackTarget", 7, DISPATCH_PROPERTYGET, {},
         [](Self&, DispatchArgs&) {
             kv::app::LayoutViewPlaceholder* shown = page();
             auto target = shown ? shown->trackTarget() : ComPtr<IUnknown>();
             return Variant(faceOf(target ? target.query<ITrackTarget>().get() : nullptr));
         },
         VT_DISPATCH},
        {"Refresh", 10, DISPATCH_METHOD, {}, [](Self&, DispatchArgs&) { refreshPage(); return Variant(); }, VT_EMPTY},
        {"FullExtent", 11, DISPATCH_METHOD, {},
         [](Self&, DispatchArgs&) {
             // The command is sent only while the page is the view shown; with the map in front
             // the call does nothing and reports no error.
             if (CMainFrame* frame = runningFrame(); frame && frame->layoutShown())
                 frame->router()->execute(kv::ids::ID_LAYOUT_FULL_EXTENT);
             return Variant();
         },
         VT_EMPTY},
        {"Reload", 12, DISPATCH_METHOD, {}, [](Self&, DispatchArgs&) { refreshPage(); return Variant(); }, VT_EMPTY},
        {"LoadTemplate", 13, DISPATCH_METHOD, {VT_BSTR},
         [](Self&, DispatchArgs& a) {
             kv::app::LayoutViewPlaceholder* view = page();
             // False means there is no page, and the path is then not even checked. A template
             // that fails to load is an error carrying the view's own reason, so a client must
             // handle both outcomes.
             if (!view) return Variant(false);
             const QString path = checkedReadablePath(QString::fromStdString(a[0].stringValue()));
             QString why;
             if (!view->loadTemplate(path, &why)) throw ComError(E_FAIL, ILayout::iid, why.toStdString());
             return Variant(true);
         },
         VT_BOOL},
        {"SaveTemplate", 14, DISPATCH_METHOD, {VT_BSTR},
         [](Self&, DispatchArgs& a) {
             kv::app::LayoutViewPlaceholder* view = page();
             if (!view) return Variant(false);
             // The path goes through the check for writing, not the one for reading that
             // LoadTemplate uses, before the view gets it.
             const QString path = checkedWritablePath(QString::fromStdString(a[0].stringValue()));
             QString why;
             if (!view->saveTemplate(path, &why)) throw ComError(E_FAIL, ILayout::iid, why.toStdString());
             return Variant(true);
         },
         VT_BOOL},
        {"CopyToClipboard", 15, DISPATCH_METHOD, {},
         [](Self&, DispatchArgs&) {
             if (CMainFrame* frame = runningFrame(); frame && frame->layoutShown())
                 frame->router()->execute(kv::ids::ID_VIEW_COPY_TO_CLIPBOARD);
             return Variant();
         },
         VT_EMPTY},
        {"ExportMap", 16, DISPATCH_METHOD, {VT_BSTR, VT_I4, VT_VARIANT},
         [](Self&, DispatchArgs& a) {
             // The leading true picks the page; the map view's ExportMap calls the same helper
             // with false.
             exportCurrentView(true, QString::fromStdString(a[0].stringValue()), a[1].toInt32(), flagArgument(a, 2));
             return Variant();
         },
         VT_EMPTY},
        // The page on the application's printer, or into a PDF file.
        {"PrintPaper", 17, DISPATCH_METHOD, {VT_BSTR},
         [](Self&, DispatchArgs& a) {
             printCurrentView(true, QString::fromStdString(a[0].stringValue()));
             return Variant();
         },
         VT_EMPTY},
    };
    return table;
}

}  // namespace kv::automation
