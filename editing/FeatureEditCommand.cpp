#include "editing/FeatureEditCommand.h"

#include <QApplication>
#include <utility>

#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "document/EditingServices.h"
#include "editing/CEditUndoRedo.h"
#include "editing/EditingFrames.h"
#include "editing/FeatureHelpers.h"
#include "platform/com/ComError.h"
#include "platform/framework/UiSeam.h"

using kv::com::ComPtr;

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
    // A command that ended early: what it opened is closed, its changes so
    // far stay as one step that Undo takes back.
    try {
        close();
    } catch (...) {
    }
}

FeatureEditCommand::LayerRun* FeatureEditCommand::run(IUnknown* layer, bool create)
{
    auto identity = kv::com::query<IUnknown>(layer);
    if (!identity) return nullptr;
    for (LayerRun& r : layers_)
        if (r.identity.get() == identity.get()) return &r;
    if (!create) return nullptr;
    layers_.push_back({identity, kv::com::query<IMapLayer>(layer), nullptr, {}});
    return &layers_.back();
}

bool FeatureEditCommand::beginLayer(IUnknown* layer)
{
    LayerRun* r = run(layer, true);
    if (!r) return false;
    if (r->operation) return true;
    auto operation = kv::com::query<IEditOperation>(layer);
    if (!operation) return false;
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
    if (!factory) throw kv::com::ComError(E_NOINTERFACE, IFeatureFactory::iid, "The layer cannot create features");
    beginLayer(layer);
    auto feature = factory->createFeature();
    if (!feature) throw kv::com::ComError(E_FAIL, IFeatureFactory::iid, "The layer made no new feature");
    feature->setGeometry(geometry);
    if (source) {
        if (!sourceLayer || kv::com::sameObject(sourceLayer, layer)) CopyFeatureValues(source, feature.get());
        else
            CopyFeatureValuesByName(sourceLayer, source, layer, feature.get());
    }
    feature->store();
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

void FeatureEditCommand::close()
{
    if (closed_) return;
    closed_ = true;
    // Each layer reports its operation to the frame, which records it in
    // the open step; then the step is closed (one without entries leaves
    // no trace).
    for (LayerRun& r : layers_)
        if (auto operation = std::exchange(r.operation, nullptr)) operation->stopOperation();
    if (stepOpen_ && frame_ && frame_->UndoRedo) frame_->UndoRedo->EndStep();
    stepOpen_ = false;
}

bool FeatureEditCommand::finish(int refreshFlags)
{
    close();
    const bool changed = changes_ > 0 || createdCount() > 0;
    if (createdCount() > 0 && view_) {
        view_->ClearSelection();
        for (const LayerRun& r : layers_) SelectFeatureSet(r.layer.get(), r.created);
    }
    if (changed && view_) view_->RefreshActiveView(refreshFlags);
    // The attributes pane and the open table windows read the changed features again.
    if (changed) editingServices().callRefreshAttributeViews(1 | 4);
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
            return true;
        } catch (const std::exception& e) {
            failure = QString::fromStdString(kv::com::errorText(e));
        }
        // The destructor closes the operations and the step before the message shows.
    }
    if (view) view->RefreshActiveView(1);
    kv::framework::UiSeam::messageBox(QStringLiteral("The features could not be changed: ") + failure, QString(),
                                      kv::framework::MB_OK, view);
    return false;
}
