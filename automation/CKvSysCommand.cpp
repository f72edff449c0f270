/*
 * Wraps one program command, known by its number, so that a client or toolbar can caption it, ask
 * for its state and run it. The caption is looked up when the id is set, and id, caption and hook
 * are shared under lock_. A run needs an id and an attached hook; it copies both, passes a row of
 * checks and then hands the command to one of two owners. isContentsPaneCommand picks the owner:
 * the map contents pane, called by method name through Qt's meta-object system, or the main
 * window's command router.
 */
#include "automation/CKvSysCommand.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMetaObject>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "automation/RunningFrame.h"
#include "platform/com/ComError.h"
#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"

namespace kv::automation {

using kv::com::ComError;
using kv::com::ComPtr;
using kv::com::DispatchArgs;
using kv::com::Variant;

QString CKvSysCommand::busInterface() { return QString::fromLatin1(kBusInterfacePrefix) + QStringLiteral("SysCommand"); }

namespace {
constexpr int kLayerMenu = kv::ids::IDR_FEATURE_LAYER_POPUP;
constexpr int kLayerFileMenu = kv::ids::IDR_GROUP_LAYER_POPUP;
constexpr int32_t kExportLayerFile = kv::ids::ID_LAYER_EXPORT_LAYER_FILE;

// Drops the mark before a shortcut letter, so "E&xport" becomes "Export". Of a tab only the
// character itself goes; the text after it stays.
std::string withoutMarks(const QString& text)
{
    QString out = text;
    out.remove(QLatin1Char('&'));
    out.remove(QLatin1Char('\t'));
    return out.toStdString();
}
}  // namespace

// Searches a layer menu for the id: the group layer's menu for the layer file export, the feature
// layer's for any other. "Default string" is also the sign for not found, which isProgramCommand
// and commandText compare with, so the three must change together.
std::string CKvSysCommand::captionOf(int32_t id)
{
    std::string caption = "Default string";
    CKestrava3App* app = CKestrava3App::theApp();
    if (!app) return caption;
    const kv::framework::MenuResource menu = app->LoadMenu(id == kExportLayerFile ? kLayerFileMenu : kLayerMenu);
    const kv::framework::MenuItem* popup = nullptr;
    // Only the first top-level item that opens a popup is searched.
    for (const auto& item : menu.items)
        if (item.popup) {
            popup = &item;
            break;
        }
    if (!popup) return caption;
    // The popup's items and the items of their sub-menus; no deeper.
    for (const auto& item : popup->children) {
        // Separators and popup entries are passed over, so whatever id they carry cannot match.
        for (const auto& sub : item.children)
            if (!sub.popup && !sub.separator && sub.id == id) return withoutMarks(sub.text);
        if (!item.popup && !item.separator && item.id == id) return withoutMarks(item.text);
    }
    return caption;
}

bool CKvSysCommand::isProgramCommand(int32_t id)
{
    CKestrava3App* app = CKestrava3App::theApp();
    if (!app || id <= 0) return false;
    const auto& resources = app->resources();
    // The program's loaded resources are asked first; the layer menu is loaded only for an id that
    // neither a menu text nor a button name knows.
    if (resources.menuTextOf(id) || resources.buttonNameOf(id)) return true;
    // The layer menus are the pane's own resources.
    return captionOf(id) != "Default string";
}

// Says who greys and runs a command: the contents pane for true, the router for false. run() and
// enabledOn() both rely on it, so a command missing here is sent to the router.
bool CKvSysCommand::isContentsPaneCommand(int32_t id)
{
    using namespace kv::ids;
    static constexpr int32_t single[] = {ID_MAPFRAME_ADD_LAYER, ID_LAYER_EXPORT_SYMBOLOGY, ID_LAYER_IMPORT_SYMBOLOGY,
                                         ID_LAYER_ZOOM_TO_BE_VISIBLE, ID_LAYER_LABEL_FEATURES,
                                         ID_LAYER_EXPORT_LAYER_FILE, ID_MAPFRAME_EXPORT_LAYER_FILE,
                                         ID_MAPFRAME_IMPORT_LAYER_FILE, ID_MAPFRAME_NEW_FEATURE_LAYER,
                                         ID_MAPFRAME_SELECT_ALL_LAYERS, ID_LAYER_ZOOM_TO_RASTER_RESOLUTION,
                                         ID_LAYERS_TURN_ALL_ON, ID_LAYERS_TURN_ALL_OFF};
    // Both ends belong to the range, and the test rests on the numeric order of the ids. An id
    // that is newly numbered between two ends goes to the pane without any change here.
    static constexpr std::pair<int32_t, int32_t> ranges[] = {{ID_LAYER_REMOVE, ID_MAPFRAME_PASTE_LAYER},
                                                             {ID_LAYER_CREATE_RELATE, ID_LAYER_REMOVE_ALL_JOINS},
                                                             {ID_LAYERS_GROUP, ID_GROUP_UNGROUP},
                                                             {ID_MAPFRAME_EXPAND_ALL_LAYERS, ID_LAYER_MAKE_ONLY_SELECTABLE},
                                                             {ID_CONVERT_TO_GRAPHICS, ID_LAYER_PAN_TO_SELECTED_FEATURES}};
    for (int32_t s : single)
        if (s == id) return true;
    for (const auto& [first, last] : ranges)
        if (id >= first && id <= last) return true;
    return false;
}

int32_t CKvSysCommand::resourceId() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return id_;
}

void CKvSysCommand::setResourceId(int32_t id)
{
    // Looked up before the lock is taken, so other threads do not wait while a menu loads. Id and
    // caption then change under one lock.
    std::string caption = captionOf(id);
    std::lock_guard<std::mutex> hold(lock_);
    id_ = id;
    caption_ = std::move(caption);
}

std::string CKvSysCommand::caption()
{
    std::lock_guard<std::mutex> hold(lock_);
    return caption_;
}

int32_t CKvSysCommand::bitmap()
{
    // The image is the program's own, found by the command's id: nothing is
    // made per call that someone would have to free.
    const int32_t id = resourceId();
    CMainFrame* frame = runningFrame();
    QAction* action = frame ? frame->router()->findAction(id) : nullptr;
    // The answer is the command's own id when its action has an icon, and 0 when the window, the
    // action or the icon is missing.
    return action && !action->icon().isNull() ? id : 0;
}

void CKvSysCommand::attach(IUnknown* hook)
{
    std::lock_guard<std::mutex> hold(lock_);
    // Attaching the same hook again changes nothing; another one replaces it.
    if (hook_.get() == hook) return;
    hook_ = ComPtr<IUnknown>(hook);
}

void CKvSysCommand::detach()
{
    std::lock_guard<std::mutex> hold(lock_);
    hook_ = nullptr;
}

// The argument is ignored: run() works with the hook that attach() stored. Only ComError is
// swallowed here; any other exception still reaches the caller.
void CKvSysCommand::click(IUnknown*)
{
    try {
        run();
    } catch (const ComError&) {
        // A toolbar click has nobody to tell; the command just does not run.
    }
}

void CKvSysCommand::run()
{
    ComPtr<IUnknown> hook;
    int32_t id = 0;
    {
        // The lock is held only for the copies. A command may take long or call back into this
        // object, and std::mutex cannot be locked twice by one thread, so running under it could
        // hang. The copied ComPtr also keeps the hook alive if detach() comes meanwhile.
        std::lock_guard<std::mutex> hold(lock_);
        hook = hook_;
        id = id_;
    }
    // Only the application object's own users run commands.
    if (!hook || !kv::com::query<IDualApplicationDispatch>(hook.get())) return;
    if (!isProgramCommand(id))
        throw ComError(E_INVALIDARG, IKvSysCommand::iid, "Command " + std::to_string(id) + " is no command of the program.");
    // A modal dialog keeps handling events, so a client's call can arrive while one is open; the
    // command would then act on the program beneath it.
    if (QApplication::activeModalWidget())
        throw ComError(E_FAIL, IKvSysCommand::iid, "A dialog of the program is open: close it before running commands.");
    CMainFrame* frame = runningFrame();
    if (!frame) throw ComError(E_UNEXPECTED, IKvSysCommand::iid, "The program has no main window to run commands in.");
    // A null pane has two meanings, a router command or a missing pane, which is why the next test
    // asks for the owner again.
    QWidget* pane = isContentsPaneCommand(id) ? contentsPane(*frame) : nullptr;
    if (isContentsPaneCommand(id) && !pane)
        throw ComError(E_FAIL, IKvSysCommand::iid, "The map contents pane is not there to run the command.");
    // A click on a grey item does nothing; the client is told so.
    if (!enabledOn(*frame, id))
        throw ComError(E_FAIL, IKvSysCommand::iid,
                       "\"" + withoutMarks(commandText(*frame, id)) + "\" is not available now (its item is grey): nothing was done.");
    if (pane) {
        // The direct connection runs the command in this thread before the call returns. The
        // method is found by its name and int argument, so renaming it in the pane needs the same
        // change here; the same holds for CommandEnabled in enabledOn().
        QMetaObject::invokeMethod(pane, "RunCommand", Qt::DirectConnection, Q_ARG(int, id));
        return;
    }
    frame->router()->execute(id);
}

QWidget* CKvSysCommand::contentsPane(CMainFrame& frame)
{
    QDockWidget* dock = frame.dockPane(kv::ids::ID_PANE_MAP_CONTENTS);
    // Null when the dock is missing and also when it holds no widget yet.
    return dock ? dock->widget() : nullptr;
}

bool CKvSysCommand::enabledOn(CMainFrame& frame, int32_t id)
{
    // The contents pane's commands are grey as its menus show them.
    if (isContentsPaneCommand(id)) {
        bool enabled = false;
        QWidget* pane = contentsPane(frame);
        // The order matters: enabled is read only after the call has filled it. A missing pane, a
        // method that cannot be called and an answer of no all count as grey.
        return pane && QMetaObject::invokeMethod(pane, "CommandEnabled", Qt::DirectConnection, Q_RETURN_ARG(bool, enabled),
                                                 Q_ARG(int, id)) &&
               enabled;
    }
    QAction* action = frame.router()->action(id);
    // Brought up to date first, since the action otherwise shows the state of its last update.
    frame.router()->updateAction(action);
    return action->isEnabled();
}

// Tries the action's text, then the layer menu's caption, then a made-up name such as "Command
// 123", so an error message has something to show. Marks may still be in the text; run() removes
// them.
QString CKvSysCommand::commandText(CMainFrame& frame, int32_t id)
{
    QAction* action = frame.router()->findAction(id);
    if (action && !action->text().isEmpty()) return action->text();
    const std::string caption = captionOf(id);
    return caption != "Default string" ? QString::fromStdString(caption) : QStringLiteral("Command %1").arg(id);
}

// True does not promise that a click will work: run() also wants a suitable hook and no open
// dialog, which are not tested here.
bool CKvSysCommand::enabled()
{
    const int32_t id = resourceId();
    CMainFrame* frame = runningFrame();
    return frame && isProgramCommand(id) && enabledOn(*frame, id);
}

// Click goes to run() and not to click(), so an automation client receives the errors that a
// toolbar click swallows. Checked is a fixed false.
const kv::com::DispatchTable<CKvSysCommand>& CKvSysCommand::dispatchTable()
{
    using Self = CKvSysCommand;
    static const kv::com::DispatchTable<CKvSysCommand> table{
        {"ResourceID", 1, DISPATCH_PROPERTYGET, {}, [](Self& s, DispatchArgs&) { return Variant(int(s.resourceId())); },
         VT_I4},
        {"ResourceID", 1, DISPATCH_PROPERTYPUT, {VT_I4},
         [](Self& s, DispatchArgs& a) { s.setResourceId(a[0].toInt32()); return Variant(); }, VT_EMPTY},
        {"Caption", 2, DISPATCH_PROPERTYGET, {}, [](Self& s, DispatchArgs&) { return Variant(s.caption()); }, VT_BSTR},
        {"Tooltip", 3, DISPATCH_PROPERTYGET, {}, [](Self& s, DispatchArgs&) { return Variant(s.tooltip()); }, VT_BSTR},
        {"Message", 4, DISPATCH_PROPERTYGET, {}, [](Self& s, DispatchArgs&) { return Variant(s.message()); }, VT_BSTR},
        {"Enabled", 5, DISPATCH_PROPERTYGET, {}, [](Self& s, DispatchArgs&) { return Variant(s.enabled()); }, VT_BOOL},
        {"Checked", 6, DISPATCH_PROPERTYGET, {}, [](Self&, DispatchArgs&) { return Variant(false); }, VT_BOOL},
        {"Bitmap", 7, DISPATCH_PROPERTYGET, {}, [](Self& s, DispatchArgs&) { return Variant(int(s.bitmap())); }, VT_I4},
        {"Click", 8, DISPATCH_METHOD, {}, [](Self& s, DispatchArgs&) { s.run(); return Variant(); }, VT_EMPTY},
    };
    return table;
}

}  // namespace kv::automation
