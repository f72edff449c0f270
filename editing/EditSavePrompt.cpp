// The question whether to save pending edits, asked when a session ends, a
// layer leaves its map or the document goes. Every layer is asked first and
// only then saved or dropped, so that Cancel changes nothing; a layer whose
// edits cannot be saved or dropped keeps them, and its session goes on.
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "editing/CEditSession.h"
#include "editing/CEditUndoRedo.h"
#include "editing/CViewEditTools.h"
#include "editing/EditingFrames.h"
#include "engine/data/IEditOperation.h"
#include "panes/CWorkSpaceTableBar.h"
#include "panes/InstallPanes.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {
struct Answered {
    ComPtr<IMapLayer> layer;
    ComPtr<IEditOperation> operation;
    bool save = false;
};

struct FrameAnswers {
    CMapFrameData* frame = nullptr;
    std::vector<Answered> layers;
};
}  // namespace

bool CEditSession::SaveEditsPrompt(IMap* map, IMapLayer* layer, bool allowCancel, bool ask)
{
    leftFrames_.clear();
    std::vector<CMapFrameData*> frames;
    if (map) {
        CMapFrameData* frame = kv::editing::FrameOfMap(view_, map);
        if (!frame || !frame->IsEditing) return true;
        frames.push_back(frame);
    } else {
        for (int i = 0; i < view_->frameCount(); ++i)
            if (CMapFrameData* f = view_->GetMapFrame(i); f && f->IsEditing) frames.push_back(f);
    }
    CViewEditTools& tools = *CViewEditTools::of(view_);
    if (currentTask_ == ID_EDITOR_MODIFY_FEATURE)
        for (CMapFrameData* f : frames)
            if (f == activeFrame()) tools.RebindModifyTask();

    // First the questions, for every frame concerned.
    std::vector<FrameAnswers> answers;
    for (CMapFrameData* frame : frames) {
        FrameAnswers& fa = answers.emplace_back();
        fa.frame = frame;
        std::vector<ComPtr<IMapLayer>> layers;
        if (layer) {
            // A group layer takes the feature layers inside it along: their
            // edits would otherwise go with it unasked.
            if (kv::com::query<IFeatureLayer>(layer))
                layers.emplace_back(layer);
            else if (auto group = kv::com::query<ILayerGroup>(layer))
                CollectMapLayers(group.get(), layers, true);
        } else {
            layers = FeatureLayersOfMap(frame->Map.get());
        }
        for (const auto& l : layers) {
            auto operation = l.query<IEditOperation>();
            if (!operation) continue;
            Answered a{l, operation, false};
            if (operation->pendingEdits() >= 1) {
                int answer = kv::framework::IDYES;
                if (ask) {
                    const QString question = LoadLocalizedString(IDS_SAVE_CHANGES_TO)
                                                 .replace(QStringLiteral("%s"), QString::fromStdString(l->title()));
                    answer = kv::framework::UiSeam::messageBox(
                        question, QString(),
                        (allowCancel ? kv::framework::MB_YESNOCANCEL : kv::framework::MB_YESNO) |
                            kv::framework::MB_ICONQUESTION,
                        view_);
                }
                if (answer == kv::framework::IDCANCEL) return false;
                a.save = answer == kv::framework::IDYES;
            }
            fa.layers.push_back(std::move(a));
        }
    }

    // The stand-alone tables, when whole frames end: asked after the layers,
    // so that Cancel there leaves every layer as it was.
    if (!layer && !frames.empty())
        if (CWorkSpaceTableBar* tables = kv::panes::TableContentsPane())
            if ((ask ? tables->OnStopEditing() : tables->EditTables(2, false)) < 0) return false;

    // Then the saving: a layer that cannot save keeps its session and its
    // edits, and nothing of that frame is dropped.
    bool goesOn = false;
    for (FrameAnswers& fa : answers) {
        std::vector<SaveFailure> named;
        bool kept = false;
        // Each failure is named with the reason its own call kept.
        for (const Answered& a : fa.layers)
            if (a.save && !runEditCall(a.layer.get(), *a.operation, &IEditOperation::saveEdits, named)) kept = true;
        // Dropped and saved layers leave the session.
        if (!kept)
            for (const Answered& a : fa.layers)
                if (!runEditCall(a.layer.get(), *a.operation, &IEditOperation::stopEditing, named)) kept = true;
        reportFailures(named);
        if (kept) {
            // The session goes on: layers that left it take part again.
            for (const Answered& a : fa.layers) {
                bool started = false;
                a.operation->startEditing(started);
            }
            goesOn = true;
            continue;
        }
        leftFrames_.push_back(fa.frame);
        // A layer that left while its frame's session goes on (it left the
        // map) takes its steps along: Undo must not reach it any more.
        if (layer && fa.frame->UndoRedo) fa.frame->UndoRedo->DropStepsOfEndedSessions();
        if (!fa.layers.empty()) {
            fa.frame->EditTargetLayer = nullptr;
            fa.frame->EditTargetKind = 0;
            tools.ResetFeedback();
        }
    }
    return !goesOn;
}
