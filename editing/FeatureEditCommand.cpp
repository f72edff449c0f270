/*
 * Runs changes to whole features as one unit: each layer's operation opens at its first write, and
 * all of them are settled together in close(). The writing methods go through beginLayer and leave
 * their traces in the layer's run or in the change counter, which finish() reads to decide on
 * selection, redraw and pane refresh. Both finish() and the destructor end in close(), whose
 * closed flag makes a second call do nothing. RunFeatureEditCommand wraps the sequence and turns a
 * standard exception into a message.
 */
#include "editing/FeatureEditCommand.h"

#include <QApplication>
#include <exception>
#include <utility>

#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "document/IFrameEditing.h"
#include "editing/CEditSession.h"
#include "editing/CEditUndoRedo.h"
#include "editing/CViewEditTools.h"
#include "editing/EditingFrames.h"
#include "editing/CommandShapes.h"
#include "editing/FeatureHelpers.h"
#include "engine/editing/TaskFeatures.h"
#include "platform/com/ComError.h"
#include "platform/framework/UiSeam.h"

using kv::com::ComPtr;

// Pushes a cursor on Qt's override stack and pops it again, so each construction needs exactly one
// destruction; the unique_ptr member sees to that when an exception unwinds too.
struct FeatureEditCommand::WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

FeatureEditCommand::FeatureEditCommand(CKestrava3View* view, bool openStep)
    : view_(view), wait_(std::make_unique<WaitCursor>())
{
    frame_ = kv::editing::ActiveFrame(view);
    if (!frame_) return;
    selectedCount_ = frame_->CountSelectedFeatures(&selectedLayers_);
    if (openStep) {
        kv::editing::FrameRecord(*frame_).OpenStep();
        stepOpen_ = true;
    }
}

FeatureEditCommand::~FeatureEditCommand()
{
    // A command that ended early: its changes so far are dropped, so that
    // the data is as it was and no step records half a command.
    try {
        // Does nothing after finish(), since closed_ is set even when close() raised there. An
        // exception must not leave a destructor, hence the empty catch.
        close(true);
    } catch (...) {
    }
}

FeatureEditCommand::LayerRun* FeatureEditCommand::run(IUnknown* layer, bool create)
{
    // Interface pointers to one object can differ, but COM gives it a single IUnknown, so layers
    // are matched by that.
    auto identity = kv::com::query<IUnknown>(layer);
    if (!identity) return nullptr;
    for (LayerRun& r : layers_)
        if (r.identity.get() == identity.get()) return &r;
    if (!create) return nullptr;
    // Growing the vector may move the runs, so a returned pointer must not be kept across a call
    // that adds another layer.
    layers_.push_back({identity, kv::com::query<IMapLayer>(layer), nullptr, {}, {}});
    return &layers_.back();
}

bool FeatureEditCommand::beginLayer(IUnknown* layer)
{
    LayerRun* r = run(layer, true);
    if (!r) return false;
    if (r->operation) return true;
    // A layer outside the session would be changed in its file at once,
    // where neither Undo nor Stop Editing reaches.
    if (!IsLayerBeingEdited(layer)) {
        auto mapLayer = kv::com::query<IMapLayer>(layer);
        throw kv::com::ComError(E_ACCESSDENIED, IEditOperation::iid,
                                "the layer \"" + (mapLayer ? mapLayer->name() : std::string()) +
                                    "\" is not being edited; nothing was changed");
    }
    auto operation = kv::com::query<IEditOperation>(layer);
    if (!operation) return false;
    auto featureLayer = kv::com::query<IFeatureLayer>(layer);
    r->abort = kv::com::query<IEditOperationAbort>(kv::engine::editedClassOf(featureLayer.get()).get());
    // The run takes the operation only after startOperation() has returned, so close() neither
    // stops nor aborts one that failed to start.
    operation->startOperation();
    r->operation = operation;
    return true;
}

ComPtr<IFeature> FeatureEditCommand::createFeature(IUnknown* layer, IGeometry* geometry, IFeature* source,
                                                   IUnknown* sourceLayer)
{
    auto featureLayer = kv::com::query<IFeatureLayer>(layer);
    auto featureClass = featureLayer ? featureLayer->featureClass() : nullptr;
    auto factory = featureClass.query<IFeatureFactory>();
    // Tested before beginLayer, so a layer that cannot create features raises without an operation
    // having been opened for it.
    if (!factory) throw kv::com::ComError(E_NOINTERFACE, IFeatureFactory::iid, "The layer cannot create features");
    beginLayer(layer);
    auto feature = factory->createFeature();
    if (!feature) throw kv::com::ComError(E_FAIL, IFeatureFactory::iid, "The layer made no new feature");
    feature->setGeometry(geometry);
    if (source) {
        // Leaving out the source layer counts as the same layer, so the values are then copied by
        // field index.
        if (!sourceLayer || kv::com::sameObject(sourceLayer, layer)) CopyFeatureValues(source, feature.get());
        else
            CopyFeatureValuesByName(sourceLayer, source, layer, feature.get());
    }
    feature->store();
    // Remembered only after store(), so a feature whose storing raised is neither counted nor
    // selected.
    run(layer, true)->created.push_back(feature->oid());
    return feature;
}

void FeatureEditCommand::deleteFeature(IUnknown* layer, IFeature* feature)
{
    if (!feature) return;
    beginLayer(layer);
    if (auto edit = kv::com::query<IFeatureEdit>(feature)) edit->deleteFeature();
    else
        feature->deleteFeature();
    ++changes_;
}

// Besides storing, notes whether this is the feature under Modify Feature, matched by identifier
// and layer together because two layers can hold the same identifier. The sketch itself waits for
// finish(), when the operations are closed.
void FeatureEditCommand::storeShape(IUnknown* layer, IFeature* feature, IGeometry* before, IGeometry* after)
{
    beginLayer(layer);
    StoreFeatureShape(view_, feature, before, after);
    ++changes_;
    // The feature loaded for Modify Feature: its sketch follows once done.
    if (CEditSession* session = view_ ? CEditSession::of(view_) : nullptr; session && feature)
        if (auto modified = session->modifiedFeature(); modified && modified->oid() == feature->oid() &&
                                                        kv::com::sameObject(session->modifiedLayer().get(), layer))
            modifiedShapeChanged_ = true;
}

std::vector<int32_t> FeatureEditCommand::createdIds(IUnknown* layer) const
{
    auto identity = kv::com::query<IUnknown>(layer);
    for (const LayerRun& r : layers_)
        if (r.identity.get() == identity.get()) return r.created;
    return {};
}

int FeatureEditCommand::createdCount() const
{
    int n = 0;
    for (const LayerRun& r : layers_) n += static_cast<int>(r.created.size());
    return n;
}

void FeatureEditCommand::close(bool abandon)
{
    if (closed_) return;
    // Each layer reports a stopped operation to the frame, which records it
    // in the open step; a dropped one reports nothing. Then the step is
    // closed (one without entries leaves no trace).
    std::exception_ptr failure;
    for (LayerRun& r : layers_) {
        if (!r.operation) continue;
        try {
            // Without the abort interface even an abandoned operation is ended by stopOperation().
            if (abandon && r.abort) r.abort->abortOperation();
            else
                r.operation->stopOperation();
        } catch (...) {
            if (!failure) failure = std::current_exception();
            try {
                if (r.abort) r.abort->abortOperation();
            } catch (...) {
            }
        }
        r.operation = nullptr;
    }
    if (stepOpen_ && frame_ && frame_->UndoRedo) frame_->UndoRedo->EndStep();
    stepOpen_ = false;
    closed_ = true;
    // Raised last, when the step is ended and closed_ is set, so the destructor does not go
    // through the closing again.
    if (failure) std::rethrow_exception(failure);
}

bool FeatureEditCommand::finish(int refreshFlags)
{
    // Comes first: if a stop raises, the selection, redraw and pane refresh below are all skipped.
    close(false);
    const bool changed = changes_ > 0 || createdCount() > 0;
    if (createdCount() > 0 && view_) {
        view_->ClearSelection();
        // SelectFeatureSet adds to the selection, hence the clearing before it. A run that created
        // nothing passes an empty list, which it ignores.
        for (const LayerRun& r : layers_) SelectFeatureSet(r.layer.get(), r.created);
    }
    if (changed && view_) view_->RefreshActiveView(refreshFlags);
    if (modifiedShapeChanged_ && view_) CViewEditTools::of(view_)->FollowModifiedFeature();
    // The attributes pane and the open table windows read the changed features again.
    if (changed) frameEditing().refreshAttributeViews(1 | 4);
    wait_.reset();
    return changed;
}

bool RunFeatureEditCommand(CKestrava3View* view, const std::function<void(FeatureEditCommand&)>& work, bool openStep)
{
    QString failure;
    {
        FeatureEditCommand command(view, openStep);
        if (!command.frame()) return false;
        try {
            work(command);
            command.finish();
            // True means that nothing raised, even if finish() found no change.
            return true;
        } catch (const std::exception& e) {
            failure = QString::fromStdString(kv::com::errorText(e));
        }
        // The destructor drops the operations and closes the step before the message shows.
    }
    if (view) view->RefreshActiveView(1);
    kv::framework::UiSeam::messageBox(QStringLiteral("The features could not be changed: ") + failure, QString(),
                                      kv::framework::MB_OK, view);
    return false;
}
