/*
 * Opens, finds and shows the three selection tool windows of a map view. Each view carries one
 * SelectionWindows child object that holds weak pointers to its windows; the Find functions only
 * look it up, while the Show functions create it and the window when needed. The menu commands are
 * connected once the main frame has been created, and they lead to the same Show functions that
 * other code can call. A null view gives a null window throughout.
 */
#include "tables/SelectionToolWindows.h"

#include <QPointer>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "document/CKestrava3View.h"
#include "document/MapViewFollowers.h"
#include "document/SelectionSettings.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"
#include "tables/CDlgSelByAtt.h"
#include "tables/CDlgSelByFtr.h"
#include "tables/CDlgSelOption.h"

namespace kv::tables {

namespace {

// Lives as a child of its view, so the windows go with the view.
class SelectionWindows : public QObject {
public:
    explicit SelectionWindows(CKestrava3View* view) : QObject(view) { setObjectName(kName); }
    // The windows are parented to the view's top-level window, not to the view, so they would
    // outlive it without these deletes. A window already destroyed by its parent has set its
    // QPointer to null, and deleting null does nothing.
    ~SelectionWindows() override
    {
        delete byAttributes.data();
        delete byFeatures.data();
        delete options.data();
    }
    static SelectionWindows* of(CKestrava3View* view, bool create)
    {
        if (!view) return nullptr;
        // The holder is found by its object name among the view's own children, so no separate map
        // from views to windows has to be kept in step.
        auto* found = view->findChild<SelectionWindows*>(kName, Qt::FindDirectChildrenOnly);
        return found || !create ? found : new SelectionWindows(view);
    }

    QPointer<CDlgSelByAtt> byAttributes;
    QPointer<CDlgSelByFtr> byFeatures;
    QPointer<CDlgSelOption> options;

private:
    static constexpr const char* kName = "kv-selection-windows";
};

// Creates the window once, with the active map, and registers it for the
// view's messages (the selection count only when it follows the selection).
template <class Dialog>
Dialog* open(CKestrava3View* view, QPointer<Dialog> SelectionWindows::*slot, bool followsSelection)
{
    SelectionWindows* windows = SelectionWindows::of(view, true);
    if (!windows) return nullptr;
    // A reference to the holder's own pointer, so that the assignment below is what later calls
    // find. It becomes null again if the window is destroyed, and the next call then creates and
    // registers a new one.
    QPointer<Dialog>& window = windows->*slot;
    if (!window) {
        window = new Dialog(view->GetActiveMap().get(), view, view->window());
        view->followers().follow(window.data(), MapViewFollowers::Layers | MapViewFollowers::ActiveMap | (followsSelection ? MapViewFollowers::Selection : 0u));
    }
    return window;
}

void showWindow(kv::framework::Dialog* window)
{
    // The first show initialises the window; both refresh it as it becomes visible.
    window->Create(window->parentWidget());
    window->raise();
    window->activateWindow();
}

void installSelectionCommands(CMainFrame& frame)
{
    kv::document::SetSelectionSettingsOwner(CKestrava3App::theApp());
    // The handlers capture the frame and ask for its map view when the command runs, so they act
    // on the view of that moment.
    frame.onCommand(kv::ids::ID_SELECTION_BY_ATTRIBUTES,
                    [&frame] { ShowSelectByAttributesDialog(frame.mapViewWnd(), nullptr); });
    frame.onCommand(kv::ids::ID_SELECTION_BY_FEATURES, [&frame] { ShowSelectByFeatures(frame.mapViewWnd()); });
    frame.onCommand(kv::ids::ID_SELECTION_OPTIONS, [&frame] { ShowSelectionOptions(frame.mapViewWnd()); });
    for (int id : {kv::ids::ID_SELECTION_BY_ATTRIBUTES, kv::ids::ID_SELECTION_BY_FEATURES, kv::ids::ID_SELECTION_OPTIONS})
        frame.onUpdate(id, [&frame](kv::framework::CmdUI& ui) { ui.Enable(frame.mapViewWnd() != nullptr); });
}

const bool selectionToolsRegistered = [] {
    // Runs during static initialisation, before a frame exists, so it only connects; the commands
    // are installed when the signal comes.
    QObject::connect(&framePanes(), &FramePanes::created, &installSelectionCommands);
    return true;
}();

}  // namespace

CDlgSelByAtt* FindSelectByAttributes(CKestrava3View* view)
{
    SelectionWindows* w = SelectionWindows::of(view, false);
    return w ? w->byAttributes.data() : nullptr;
}

CDlgSelByFtr* FindSelectByFeatures(CKestrava3View* view)
{
    SelectionWindows* w = SelectionWindows::of(view, false);
    return w ? w->byFeatures.data() : nullptr;
}

CDlgSelOption* FindSelectionOptions(CKestrava3View* view)
{
    SelectionWindows* w = SelectionWindows::of(view, false);
    return w ? w->options.data() : nullptr;
}

CDlgSelByAtt* ShowSelectByAttributesDialog(CKestrava3View* view, IMapLayer* layer)
{
    CDlgSelByAtt* window = open(view, &SelectionWindows::byAttributes, false);
    if (!window) return nullptr;
    // Set before showing, because the first show initialises the window and can then already use
    // the preset.
    window->SetPresetLayer(layer);
    // Has to be read before showWindow, after which the window would count as visible in either
    // case.
    const bool wasVisible = window->isVisible();
    showWindow(window);
    // A window already shown does not refresh by showing: the preset is taken here.
    if (wasVisible && layer) window->RefreshLayers();
    // Needed after both paths, so that the rest of the window follows the chosen layer.
    if (layer) window->OnSelChangeLayer();
    return window;
}

CDlgSelByFtr* ShowSelectByFeatures(CKestrava3View* view)
{
    CDlgSelByFtr* window = open(view, &SelectionWindows::byFeatures, true);
    if (window) showWindow(window);
    return window;
}

CDlgSelOption* ShowSelectionOptions(CKestrava3View* view)
{
    CDlgSelOption* window = open(view, &SelectionWindows::options, true);
    // Done on each call, not only on creation, and before the window is shown.
    if (window) view->followers().setSelectionOptions(window);
    if (window) showWindow(window);
    return window;
}

}  // namespace kv::tables
