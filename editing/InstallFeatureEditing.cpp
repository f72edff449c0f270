// Hands the main frame the edit target and the commands on whole features
// when it is made: the Edit Target box of the Editor toolbar and its
// command, and the commands whose work the feature command families plug in.
#include <QPointer>
#include <QTimer>

#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "editing/CEditSession.h"
#include "editing/CEditTarget.h"
#include "editing/CLayToolbarComboBoxButton.h"
#include "editing/EditingFrames.h"
#include "editing/FeatureCommands.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"

namespace kv::editing {
namespace {

void installFeatureCommands(CMainFrame& frame)
{
    // The box takes the Edit Target button's place now.
    FindEditTargetCombo(&frame);
    frame.onCommand(kv::ids::ID_EDITOR_EDIT_TARGET, [&frame] {
        if (CEditTarget* target = CEditTarget::of(frame.mapViewWnd())) target->OnEditTargetChanged();
    });
    frame.onUpdate(kv::ids::ID_EDITOR_EDIT_TARGET, [&frame](kv::framework::CmdUI& ui) {
        // The toolbars were rebuilt (a new document, a reset): the box takes
        // the button's place again once this update is over.
        if (!EditTargetComboShown(&frame))
            QTimer::singleShot(0, &frame, [f = QPointer<CMainFrame>(&frame)] {
                if (f) FindEditTargetCombo(f.data());
            });
        CEditTarget* target = CEditTarget::of(frame.mapViewWnd());
        if (target) target->OnUpdateEditTarget(ui);
        else
            ui.Enable(false);
    });
    for (const int id : FeatureCommandIds()) {
        frame.onCommand(id, [&frame, id] { RunFeatureCommand(frame.mapViewWnd(), id); });
        frame.onUpdate(id, [&frame](kv::framework::CmdUI& ui) { OnUpdateFeatureCommand(frame.mapViewWnd(), ui); });
    }
}

const bool featureEditingRegistered = [] {
    QObject::connect(&framePanes(), &FramePanes::created, &installFeatureCommands);
    return true;
}();

}  // namespace
}  // namespace kv::editing
