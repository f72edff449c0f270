/*
 * Answers clients' late-bound calls on the program as a whole and passes them on to the running
 * application, its main window and the objects kept by AutomationObjects. Each row of the dispatch
 * table holds a handler that reads its arguments, does the work and returns a Variant; failures
 * leave as ComError. Handlers that need the program's objects go through objects(), which throws
 * once detach() has cleared the pointer, so a reference a client still holds fails instead of
 * starting work during shutdown. BeforeExit runs the other way, from the program to the clients'
 * sinks, and brings back their Cancel.
 */
#include "automation/ApplicationObject.h"

#include <QPointer>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "automation/AutomationObjects.h"
#include "automation/AutomationPrinting.h"
#include "automation/CKvDLabelPlacer.h"
#include "automation/CKvSysCommand.h"
#include "automation/ClientObjects.h"
#include "automation/ClientPaths.h"
#include "automation/RunningFrame.h"
#include "common/strings/LocalizedStrings.h"
#include "document/IFrameEditing.h"
#include "engine/carto/IFeatureLayer.h"
#include "platform/com/ComError.h"
#include "platform/com/EchoedValue.h"
#include "resources/ids/Ids.h"

namespace kv::automation {

using kv::com::ComError;
using kv::com::ComPtr;
using kv::com::DispatchArgs;
using kv::com::Variant;

QString ApplicationObject::busInterface() { return QString::fromLatin1(kBusInterfacePrefix) + QStringLiteral("Application"); }

// The one gate to the shared objects. Handlers that need nothing from it still call it as a bare
// statement, purely for the exception it throws after detach().
AutomationObjects& ApplicationObject::objects() const
{
    if (!objects_) throw ComError(E_UNEXPECTED, IDualApplicationDispatch::iid, "The program is closing.");
    return *objects_;
}

bool ApplicationObject::fireBeforeExit()
{
    VARIANT_BOOL cancel = 0;
    // The number 1 must stay equal to BeforeExit's id in allEvents(). The argument list is copied
    // for each sink, but the copies point at this one variable, so a sink sees what the sink
    // before it wrote and can overrule it.
    deliverEvent(*events_, 1, {Variant::byRef(&cancel)}, true);
    const bool cancelled = cancel != 0;
    // Tests the pointer itself rather than calling objects(), so that a detached object still
    // returns the sinks' answer instead of throwing. The published hook gets the final value, not
    // the reference, and so cannot change the outcome.
    if (objects_ && objects_->published) {
        if (const EventInfo* info = findEvent("BeforeExit")) objects_->published(*info, {Variant(cancelled)});
    }
    return cancelled;
}

namespace {
// Looks the application up afresh at each call and turns its absence into an error, so callers can
// use the reference without a test of their own.
CKestrava3App& runningApp()
{
    CKestrava3App* app = CKestrava3App::theApp();
    if (!app) throw ComError(E_UNEXPECTED, IDualApplicationDispatch::iid, "The program is not running.");
    return *app;
}

// For members that make no sense without a window. Members that have an answer without one call
// runningFrame() and test for null instead.
CMainFrame& neededFrame()
{
    CMainFrame* frame = runningFrame();
    if (!frame) throw ComError(E_UNEXPECTED, IDualApplicationDispatch::iid, "The program has no main window.");
    return *frame;
}

// Wraps a typed object as an IDispatch Variant, the form the VT_DISPATCH rows of the table return.
template <class T>
Variant objectOf(const ComPtr<T>& object)
{
    return Variant(ComPtr<IDispatch>(object.get()));
}

// The classes clients may make, by their ProgIDs (with or without version).
// A system command made here is attached to the application object, as the
// program's toolbars attach theirs.
ComPtr<IDispatch> makeByProgId(const std::string& progId, IUnknown* application)
{
    // Matches the bare name or the name with ".1" added, case included: "Kestrava3.KvSysCommand"
    // and "Kestrava3.KvSysCommand.1" are accepted, "Kestrava3.KvSysCommand.2" is not.
    auto is = [&](const char* name) { return progId == name || progId == std::string(name) + ".1"; };
    if (is("Kestrava3.KvDLabelPlacer")) {
        auto placer = kv::com::make<CKvDLabelPlacer>();
        return kv::com::query<IDispatch>(placer->identity());
    }
    if (is("Kestrava3.KvSysCommand")) {
        auto command = kv::com::make<CKvSysCommand>();
        // Attached before the client receives it, so the command never reaches a client without
        // its application.
        command->attach(application);
        return kv::com::query<IDispatch>(command->identity());
    }
    throw ComError(REGDB_E_CLASSNOTREG, IDualApplicationDispatch::iid,
                   "\"" + kv::com::echoedValue(progId) + "\" is no class a client can make (Kestrava3.KvDLabelPlacer, Kestrava3.KvSysCommand).");
}
}  // namespace

void ApplicationObject::saveDocument()
{
    objects();
    CKestrava3Doc* doc = objects().document();
    // No document and an unmodified one both count as success: the client gets no error and
    // nothing is written.
    if (!doc || !doc->IsModified()) return;
    // Saved only through the document's own save, so that the flag is
    // cleared by a file that was written and by nothing else.
    if (doc->GetPathName().isEmpty())
        throw ComError(E_FAIL, IDualApplicationDispatch::iid,
                       "The document has no file yet and was not saved: save it with the document's SaveAs and a path.");
    // The path was found non-empty above, so a failure here is one of saving itself, and the
    // message can name the file.
    if (!doc->OnSaveDocument(doc->GetPathName()))
        throw ComError(E_FAIL, IDualApplicationDispatch::iid,
                       "The document could not be saved to \"" + doc->GetPathName().toStdString() +
                           "\"; it keeps its changes.");
}

// One table serves every instance, which is why the handlers take the object as a parameter and
// capture no instance.
const kv::com::DispatchTable<ApplicationObject>& ApplicationObject::dispatchTable()
{
    using Self = ApplicationObject;
    // Base for the member numbers of the export group: ExportMap is 0x60030001, PrintPaper
    // 0x60030002 and CreateObject 0x60030003, well apart from the small numbers of the main
    // members.
    constexpr DISPID exporter = 0x60030000;
    // Built on the first call and kept until the program ends. A row gives the name, member
    // number, kind of call, argument types, handler and result type; a property that can be read
    // and written has two rows with the same number, as Caption (6) and Visible (9) do.
    static const kv::com::DispatchTable<ApplicationObject> table{
        {"Application", 1, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { s.objects(); return Variant(ComPtr<IDispatch>(&s)); }, VT_DISPATCH},
        {"Parent", 2, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { s.objects(); return Variant(ComPtr<IDispatch>(&s)); }, VT_DISPATCH},
        {"Name", 3, DISPATCH_PROPERTYGET, {},
         [](Self&, DispatchArgs&) { return Variant(LoadStringWithFallback(kv::ids::AFX_IDS_APP_TITLE).toStdString()); },
         VT_BSTR},
        {"VBAVersion", 4, DISPATCH_PROPERTYGET, {}, [](Self&, DispatchArgs&) { return Variant(); }, VT_BSTR},
        {"VBE", 5, DISPATCH_PROPERTYGET, {}, [](Self&, DispatchArgs&) { return Variant(ComPtr<IDispatch>()); },
         VT_DISPATCH},
        {"Caption", 6, DISPATCH_PROPERTYGET, {},
         [](Self&, DispatchArgs&) {
             CMainFrame* frame = runningFrame();
             // Reading the caption without a window gives an empty text, whereas setting it fails
             // with an error through neededFrame().
             return Variant(frame ? frame->windowTitle().toStdString() : std::string());
         },
         VT_BSTR},
        {"Caption", 6, DISPATCH_PROPERTYPUT, {VT_BSTR},
         [](Self&, DispatchArgs& a) {
             neededFrame().setWindowTitle(QString::fromStdString(a[0].stringValue()));
             return Variant();
         },
         VT_EMPTY},
        {"Document", 7, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(ComPtr<IDispatch>(s.objects().documentObject())); },
         VT_DISPATCH},
        {"MapView", 8, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(ComPtr<IDispatch>(s.objects().mapViewObject())); },
         VT_DISPATCH},
        {"Visible", 9, DISPATCH_PROPERTYGET, {},
         [](Self&, DispatchArgs&) {
             CMainFrame* frame = runningFrame();
             // Gives 1 or 0 to match the row's VT_I4; no window counts as not visible.
             return Variant(int(frame && frame->isVisible() ? 1 : 0));
         },
         VT_I4},
        {"Visible", 9, DISPATCH_PROPERTYPUT, {VT_I4},
         [](Self&, DispatchArgs& a) {
             // Without a window the flag is not even read and the call succeeds without effect.
             if (CMainFrame* frame = runningFrame()) frame->setVisible(flagArgument(a, 0));
             return Variant();
         },
         VT_EMPTY},
        // Windows have no handles a client could use on this system.
        {"hWnd", 10, DISPATCH_PROPERTYGET, {}, [](Self&, DispatchArgs&) { return Variant(0); }, VT_I4},
        {"StatusBar", 11, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return objectOf(s.objects().statusBarObject()); }, VT_DISPATCH},
        {"Legend", 12, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return objectOf(s.objects().legend()); }, VT_DISPATCH},
        {"Layout", 13, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return objectOf(s.objects().layout()); }, VT_DISPATCH},
        {"Exit", 14, DISPATCH_METHOD, {},
         [](Self& s, DispatchArgs&) {
             // Called for its exception only: once the program is closing, a further Exit fails
             // instead of queueing another close.
             s.objects();
             // Returns at once; the frame's close path asks BeforeExit's sinks first.
             if (CMainFrame* frame = runningFrame())
                 QMetaObject::invokeMethod(frame, [f = QPointer<CMainFrame>(frame)] { if (f) f->close(); }, Qt::QueuedConnection);
             return Variant();
         },
         VT_EMPTY},
        {"NewDocument", 15, DISPATCH_METHOD, {},
         [](Self& s, DispatchArgs&) {
             s.objects();
             // A false return becomes an error, so a client can't go on working in the old
             // document believing that it is new.
             if (!runningApp().OnFileNew())
                 throw ComError(E_FAIL, IDualApplicationDispatch::iid, "No new document was made; the open one stays.");
             return Variant();
         },
         VT_EMPTY},
        {"OpenDocument", 16, DISPATCH_METHOD, {VT_BSTR},
         [](Self& s, DispatchArgs& a) {
             s.objects();
             // The path is checked before the application is asked to open anything, so a refused
             // path leaves the current document as it is.
             const QString path = checkedReadablePath(QString::fromStdString(a[0].stringValue()));
             if (!runningApp().OpenDocumentFile(path))
                 throw ComError(E_FAIL, IDualApplicationDispatch::iid, "\"" + echoedText(path).toStdString() + "\" could not be opened.");
             return Variant();
         },
         VT_EMPTY},
        {"SaveDocument", 17, DISPATCH_METHOD, {},
         [](Self& s, DispatchArgs&) { s.saveDocument(); return Variant(); }, VT_EMPTY},
        {"DefaultGraphicsStyle", 20, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return objectOf(s.objects().defaultGraphicsStyle()); }, VT_DISPATCH},
        // The utility face: a feature layer becomes the edit target of the
        // active frame; a layer that is none, or no layer, changes nothing.
        {"SetEditTarget", 0x60020000, DISPATCH_METHOD, {VT_DISPATCH},
         [](Self& s, DispatchArgs& a) {
             s.objects();
             // Held in a ComPtr for the whole handler, so the layer stays alive while it is
             // queried and set as the edit target.
             ComPtr<IUnknown> layer = engineObjectOf(a[0]);
             if (layer && layer.query<IFeatureLayer>())
                 frameEditing().setEditTarget(layer.get());
             return Variant();
         },
         VT_EMPTY},
        // The exporter: the current document's page or map, or those of a
        // document file that is not opened.
        {"ExportMap", exporter + 1, DISPATCH_METHOD, {VT_BSTR, VT_BSTR, VT_I4, VT_VARIANT, VT_VARIANT, VT_I4},
         [](Self& s, DispatchArgs& a) {
             s.objects();
             const QString source = QString::fromStdString(a[0].stringValue());
             // Checked ahead of the branch, so an unusable target is refused for the current view
             // and for a document file alike, before any export starts.
             const QString target = checkedWritablePath(QString::fromStdString(a[1].stringValue()));
             // Argument 4 picks the page (true) or the map (false). Arguments count from 0 here,
             // so this is the fifth one the client passes.
             const bool layout = flagArgument(a, 4);
             // An empty source means the current document. Argument 5 is then never read; it
             // matters only for a document file.
             if (source.isEmpty()) {
                 exportCurrentView(layout, target, a[2].toInt32(), flagArgument(a, 3));
             } else if (!runningApp().ExportDocumentFile(checkedReadablePath(source), layout, target, a[2].toInt32(),
                                                               flagArgument(a, 3), a[5].toInt32())) {
                 throw ComError(E_FAIL, IDualApplicationDispatch::iid,
                                "Nothing was exported from \"" + echoedText(source).toStdString() + "\" to \"" +
                                    echoedText(target).toStdString() + "\".");
             }
             return Variant();
         },
         VT_EMPTY},
        {"PrintPaper", exporter + 2, DISPATCH_METHOD, {VT_BSTR, VT_BSTR, VT_VARIANT, VT_I4},
         [](Self& s, DispatchArgs& a) {
             s.objects();
             const QString source = QString::fromStdString(a[0].stringValue());
             const QString target = QString::fromStdString(a[1].stringValue());
             const bool layout = flagArgument(a, 2);
             // An empty source prints the current document, and argument 3 is ignored. With a
             // source, that argument is read only when the stored map is printed, not the page.
             if (source.isEmpty()) {
                 printCurrentView(layout, target);
             } else {
                 // The map case finishes and returns here, so the code after it deals with pages
                 // only.
                 if (!layout) {
                     // The stored map, through a page of its own.
                     printDocumentFileMap(checkedReadablePath(source), target, a[3].toInt32());
                     return Variant();
                 }
                 // Only a target ending in .pdf, in either case, is taken as a file to write:
                 // "plan.PDF" is checked and passed on, while "Office" leaves the text empty.
                 const QString printer = target.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
                                             ? checkedWritablePath(target) : QString();
                 if (!runningApp().PrintDocumentFilePage(checkedReadablePath(source), printer))
                     throw ComError(E_FAIL, IDualApplicationDispatch::iid,
                                    "Nothing was printed from \"" + echoedText(source).toStdString() + "\".");
             }
             return Variant();
         },
         VT_EMPTY},
        // Clients make label placers and system commands here (the bus has
        // no class factories).
        {"CreateObject", exporter + 3, DISPATCH_METHOD, {VT_BSTR},
         [](Self& s, DispatchArgs& a) {
             s.objects();
             // identity() is handed on as the application that a new system command is attached
             // to; a label placer makes no use of it.
             return Variant(makeByProgId(a[0].stringValue(), s.identity()));
         },
         VT_DISPATCH},
    };
    return table;
}

}  // namespace kv::automation
