// Hands the program the edit target and the commands on whole features when
// it starts: the Edit Target box of the Editor toolbar and its command, the
// Delete of the selected features, the
// automation call that sets the target, and the commands whose work the
// feature command families plug in.
#include <QPointer>
#include <QTimer>

#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "document/EditingServices.h"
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
    auto& s = editingServices();
    s.CanDeleteSelectedFeatures = [] {
        CEditSession* session = CEditSession::of(EditingMapView());
        return session && session->CanDeleteSelectedFeatures();
    };
    s.DeleteSelectedFeatures = [] {
        CEditSession* session = CEditSession::of(EditingMapView());
        return session && session->DeleteSelectedFeatures();
    };
    s.SetEditTarget = [](IUnknown* layer) {
        if (CEditTarget* target = CEditTarget::of(EditingMapView())) target->SetEditTarget(layer);
    };
    framePanes().created.push_back(&installFeatureCommands);
    return true;
}();

}  // namespace
}  // namespace kv::editing
