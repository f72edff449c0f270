#include "automation/ApplicationObject.h"

#include <QPointer>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "automation/AutomationObjects.h"
#include "automation/ClientPaths.h"
#include "platform/com/ComError.h"

namespace kv::automation {

using kv::com::ComError;
using kv::com::ComPtr;
using kv::com::DispatchArgs;
using kv::com::Variant;

QString ApplicationObject::busInterface() { return QString::fromLatin1(kBusInterfacePrefix) + QStringLiteral("Application"); }

AutomationObjects& ApplicationObject::objects() const
{
    if (!objects_) throw ComError(E_UNEXPECTED, IDualApplicationDispatch::iid, "The program is closing.");
    return *objects_;
}

bool ApplicationObject::fireBeforeExit()
{
    VARIANT_BOOL cancel = 0;
    deliverEvent(*events_, 1, {Variant::byRef(&cancel)}, true);
    const bool cancelled = cancel != 0;
    if (objects_ && objects_->published) {
        if (const EventInfo* info = findEvent("BeforeExit")) objects_->published(*info, {Variant(cancelled)});
    }
    return cancelled;
}

namespace {
CKestrava3App& runningApp()
{
    CKestrava3App* app = CKestrava3App::theApp();
    if (!app) throw ComError(E_UNEXPECTED, IDualApplicationDispatch::iid, "The program is not running.");
    return *app;
}
}  // namespace

const kv::com::DispatchTable<ApplicationObject>& ApplicationObject::dispatchTable()
{
    using Self = ApplicationObject;
    static const kv::com::DispatchTable<ApplicationObject> table{
        {"Document", 7, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(ComPtr<IDispatch>(s.objects().documentObject())); },
         VT_DISPATCH},
        {"MapView", 8, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(ComPtr<IDispatch>(s.objects().mapViewObject())); },
         VT_DISPATCH},
        {"Visible", 9, DISPATCH_PROPERTYGET, {},
         [](Self&, DispatchArgs&) {
             CMainFrame* frame = runningApp().mainFrame();
             return Variant(int(frame && frame->isVisible() ? 1 : 0));
         },
         VT_I4},
        {"Exit", 14, DISPATCH_METHOD, {},
         [](Self& s, DispatchArgs&) {
             s.objects();
             // Returns at once; the frame's close path asks BeforeExit's sinks first.
             if (CMainFrame* frame = runningApp().mainFrame())
                 QMetaObject::invokeMethod(frame, [f = QPointer<CMainFrame>(frame)] { if (f) f->close(); }, Qt::QueuedConnection);
             return Variant();
         },
         VT_EMPTY},
        {"OpenDocument", 16, DISPATCH_METHOD, {VT_BSTR},
         [](Self& s, DispatchArgs& a) {
             s.objects();
             const QString path = checkedReadablePath(QString::fromStdString(a[0].stringValue()));
             if (!runningApp().OpenDocumentFile(path))
                 throw ComError(E_FAIL, IDualApplicationDispatch::iid, "\"" + path.toStdString() + "\" could not be opened.");
             return Variant();
         },
         VT_EMPTY},
    };
    return table;
}

}  // namespace kv::automation
