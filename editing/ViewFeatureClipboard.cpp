/*
 * Moves features between the map selection, a buffer kept per view and the edit target. Commands
 * enter through run(), which applies the same current() test that enabled() uses for the menu
 * state. Cut is a copy followed by the session's own delete. Paste checks the target as a whole
 * first, then creates the features inside one edit command, deciding for each which attribute
 * values go along.
 */
#include "editing/ViewFeatureClipboard.h"

#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "editing/CEditSession.h"
#include "editing/EditingFrames.h"
#include "editing/FeatureEditCommand.h"
#include "editing/FeatureHelpers.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

ViewFeatureClipboard::ViewFeatureClipboard(CKestrava3View* view) : QObject(view), view_(view) {}

ViewFeatureClipboard* ViewFeatureClipboard::of(CKestrava3View* view)
{
    if (!view) return nullptr;
    if (auto* clipboard = view->findChild<ViewFeatureClipboard*>(QString(), Qt::FindDirectChildrenOnly)) return clipboard;
    // The constructor makes the view the Qt parent, which owns the object and lets the next call
    // find it among the view's direct children.
    return new ViewFeatureClipboard(view);
}

bool ViewFeatureClipboard::current() const
{
    CMapFrameData* frame = kv::editing::ActiveFrame(view_);
    return frame && frame->IsEditing && mapViewSettings().currentToolId == ID_EDITOR_SELECT_FEATURES;
}

// Paste depends on the buffer alone, so it stays available with nothing selected; any other id is
// judged by the selection.
bool ViewFeatureClipboard::enabled(int commandId) const
{
    if (!current()) return false;
    if (commandId == ID_EDIT_PASTE) return !buffer_.empty();
    CMapFrameData* frame = kv::editing::ActiveFrame(view_);
    return frame && frame->CountSelectedFeatures() > 0;
}

bool ViewFeatureClipboard::run(int commandId)
{
    // Comes before the current() test so that a Copy meant for something else does not leave older
    // features ready for a later Paste.
    if (commandId == ID_EDIT_COPY) buffer_.Clear();
    if (!current()) return false;
    switch (commandId) {
    case ID_EDIT_COPY: copy(); break;
    case ID_EDIT_CUT:
        // The copy must come first: it reads the selected features that the next line deletes.
        copy();
        if (CEditSession* session = CEditSession::of(view_)) session->DeleteSelectedFeatures();
        break;
    case ID_EDIT_PASTE: paste(); break;
    default: return false;
    }
    return true;
}

int ViewFeatureClipboard::copy()
{
    buffer_.Clear();
    CMapFrameData* frame = kv::editing::ActiveFrame(view_);
    if (!frame) return 0;
    std::vector<ComPtr<IMapLayer>> layers;
    // Called for its list of layers; the count it returns is not needed here.
    frame->CountSelectedFeatures(&layers);
    for (const auto& layer : layers) {
        // What the map does not show is not copied.
        if (!layer->visible()) continue;
        auto featureLayer = layer.query<IFeatureLayer>();
        std::vector<ComPtr<IFeature>> features;
        if (!featureLayer || GetSelectedFeatures(layer.get(), &features) < 1) continue;
        for (const auto& feature : features)
            // Features without a shape are not copied.
            if (auto geometry = feature->geometry()) buffer_.Add(geometry.get(), feature.get(), featureLayer.get());
    }
    return buffer_.size();
}

int ViewFeatureClipboard::paste()
{
    CMapFrameData* frame = kv::editing::ActiveFrame(view_);
    if (!frame || buffer_.empty()) return 0;
    const int32_t kind = frame->EditTargetKind;
    // Tested for the whole buffer before the command opens, so a mismatch is reported once and
    // creates nothing.
    if (!buffer_.IsCompatibleWith(kind)) {
        kv::framework::UiSeam::messageBox(LoadLocalizedString(IDS_THE_FEATURES_CAN_NOT_BE), QString(), kv::framework::MB_OK,
                                          view_);
        return 0;
    }
    ComPtr<IFeatureLayer> target = frame->EditTargetLayer;
    auto featureClass = target ? target->featureClass() : nullptr;
    if (!featureClass.query<IFeatureFactory>()) return 0;
    int created = 0;
    // The lambda counts into a local that is returned below, so RunFeatureEditCommand has to run
    // it before returning.
    RunFeatureEditCommand(view_, [&](FeatureEditCommand& command) {
        command.beginLayer(target.get());
        for (int32_t i = 0; i < buffer_.size(); ++i) {
            // A shape of another kind is turned between line and polygon;
            // points and shapes for a point layer are taken as they are or
            // not at all.
            auto geometry = ConvertGeometryType(buffer_.GetGeometry(i).get(), kind);
            if (!geometry) continue;
            auto source = buffer_.layerAt(i);
            // The same layer: every value; a layer of the same kind: the
            // fields of the same name; a layer of another kind: none.
            const bool sameLayer = kv::com::sameObject(source.get(), target.get());
            const bool sameKind = source && (source->geometryKind() & 0xFF) == (kind & 0xFF);
            // Only a raw pointer is kept, so the buffer must hold on to the feature until
            // createFeature is done.
            IFeature* values = sameLayer || sameKind ? buffer_.GetFeature(i).get() : nullptr;
            command.createFeature(target.get(), geometry.get(), values, sameLayer ? target.get() : source.get());
            ++created;
        }
    });
    return created;
}
