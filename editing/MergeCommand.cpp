// Merge: the selected features of one layer joined into the one the user
// chose, which keeps its identifier and values; the others are deleted. The
// merged shape is computed before anything is opened, so a merge without a
// result changes nothing.
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "editing/CDlgMerge.h"
#include "editing/CommandShapes.h"
#include "editing/EditingFrames.h"
#include "editing/FeatureCommands.h"
#include "editing/FeatureEditCommand.h"
#include "editing/FeatureHelpers.h"
#include "engine/editing/MergeShapes.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using kv::engine::GeometryBuffer;
using namespace kv::ids;

namespace {

// The features, their shapes and the dialog's choice share one index, so the order of the features
// must not change between reading them and using chosen.
void mergeFeatures(CKestrava3View& view)
{
    CMapFrameData* frame = kv::editing::ActiveFrame(&view);
    if (!frame) return;
    std::vector<ComPtr<IMapLayer>> layers;
    frame->CountSelectedFeatures(&layers);
    // Exactly one layer must hold the selection; with none or several the command ends without a
    // message.
    if (layers.size() != 1) return;
    ComPtr<IMapLayer> layer = layers.front();
    std::vector<ComPtr<IFeature>> features;
    GetSelectedFeatures(layer.get(), &features);
    if (features.size() < 2) return;
    int chosen = -1;
    {
        CDlgMerge dialog(features, &view);
        if (dialog.DoModal() != kv::framework::IDOK) return;
        chosen = dialog.m_chosen;
    }
    // Checked before chosen is used as an index, since a value outside the list would read past
    // the vector.
    if (chosen < 0 || chosen >= int(features.size())) return;
    IFeature* keeper = features[size_t(chosen)].get();

    std::vector<GeometryBuffer> shapes(features.size());
    for (size_t i = 0; i < features.size(); ++i) ReadFeatureShape(features[i].get(), shapes[i]);
    GeometryBuffer merged;
    ComPtr<IGeometry> before = keeper->geometry();
    ComPtr<IGeometry> result;
    if (kv::engine::MergeShapes(shapes, size_t(chosen), merged)) result = ShapeGeometry(merged, before.get());
    // A failed merge leaves result null, so a failure and an empty shape both end here, before the
    // edit command starts.
    if (!result || result->isEmpty()) {
        ShowCommandMessage(IDS_UNABLE_TO_GENERATE_MERGE_RESULT, &view);
        return;
    }
    const bool done = RunFeatureEditCommand(&view, [&](FeatureEditCommand& command) {
        command.storeShape(layer.get(), keeper, before.get(), result.get());
        // The keeper is recognised by its identifier, not by its pointer. With features 4, 7 and 9
        // and 7 chosen, 4 and 9 are deleted.
        for (const auto& f : features)
            if (f->oid() != keeper->oid()) command.deleteFeature(layer.get(), f.get());
    });
    if (!done) return;
    // The old selection still names the deleted features, so it is cleared before the keeper alone
    // is selected. This happens only after the edit has succeeded; otherwise the selection stays
    // as it was.
    view.ClearSelection();
    SelectFeatureSet(layer.get(), {keeper->oid()});
    view.RefreshActiveView(1);
}

const bool mergePlugged = [] {
    PlugFeatureCommand(ID_EDITOR_MERGE, &mergeFeatures);
    return true;
}();

}  // namespace
