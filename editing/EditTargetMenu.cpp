// The Editor menu's Edit Target list: the layers the Edit Target box of the
// Editor toolbar offers, so that the target can be chosen with the toolbar
// hidden. A pick does what the automation's SetEditTarget does.
#include <QString>
#include <QStringList>
#include <vector>

#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "document/IFrameEditing.h"
#include "editing/CEditSession.h"
#include "editing/CLayToolbarComboBoxButton.h"
#include "editing/EditingFrames.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;

namespace {

constexpr int kMostTargets = kv::ids::ID_EDITOR_TARGET_LAYER_LAST - kv::ids::ID_EDITOR_TARGET_LAYER_FIRST + 1;

// The layers of the active frame the target can be, in map order, while it is edited.
std::vector<ComPtr<IMapLayer>> targetCandidates()
{
    std::vector<ComPtr<IMapLayer>> out;
    CMapFrameData* frame = kv::editing::ActiveFrame(kv::editing::EditingMapView());
    if (!frame || !frame->IsEditing) return out;
    for (const auto& layer : FeatureLayersOfMap(frame->Map.get()))
        if (static_cast<int>(out.size()) < kMostTargets && CLayToolbarComboBoxButton::IsTargetCandidate(layer.get()))
            out.push_back(layer);
    return out;
}

void installTargetMenu(CMainFrame& frame)
{
    frame.onUpdate(kv::ids::ID_EDITOR_TARGET_LAYER_FIRST, [](kv::framework::CmdUI& ui) {
        QStringList names;
        CMapFrameData* active = kv::editing::ActiveFrame(kv::editing::EditingMapView());
        for (const auto& layer : targetCandidates()) {
            QString name = QString::fromStdString(layer->name());
            // The current target is marked, as the box shows it selected.
            if (active && kv::com::sameObject(layer.get(), active->EditTargetLayer.get())) name += QStringLiteral("  \u2713");
            names << name;
        }
        ui.SetMenuList(names);
        ui.Enable(!names.isEmpty());
    });
    frame.onCommandRange(kv::ids::ID_EDITOR_TARGET_LAYER_FIRST, kv::ids::ID_EDITOR_TARGET_LAYER_LAST, [](int id) {
        const auto candidates = targetCandidates();
        const size_t index = static_cast<size_t>(id - kv::ids::ID_EDITOR_TARGET_LAYER_FIRST);
        CMapFrameData* active = kv::editing::ActiveFrame(kv::editing::EditingMapView());
        if (index >= candidates.size() || !active) return;
        // Picking the target it already is changes nothing, as in the box.
        if (kv::com::sameObject(candidates[index].get(), active->EditTargetLayer.get())) return;
        frameEditing().setEditTarget(candidates[index].get());
    });
}

const bool targetMenuRegistered = [] {
    QObject::connect(&framePanes(), &FramePanes::created, &installTargetMenu);
    return true;
}();

}  // namespace
