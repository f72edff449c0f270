/*
 * Decides when the commands on selected features are offered and runs the work plugged in for
 * them. A snapshot of the active frame is read first, and the rules look at that snapshot alone.
 * The update handler and the run path apply the same rule, each on a fresh snapshot, and both need
 * plugged-in work.
 */
#include "editing/FeatureCommands.h"

#include <algorithm>
#include <map>

#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "editing/EditingFrames.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

namespace {

// A local static is built on first use, so work can be plugged in even while other static objects
// are being initialised.
std::map<int, FeatureCommandWork>& plugged()
{
    static std::map<int, FeatureCommandWork> work;
    return work;
}

bool firstKindIs(const FeatureCommandState& s, int kind) { return !s.selectedKinds.empty() && s.selectedKinds.front() == kind; }

// True for an empty list as well, which is why the rules using it also ask for count > 0.
template <class Test>
bool everyKind(const FeatureCommandState& s, Test test)
{
    return std::all_of(s.selectedKinds.begin(), s.selectedKinds.end(), test);
}

}  // namespace

FeatureCommandState ReadFeatureCommandState(CKestrava3View* view)
{
    FeatureCommandState s;
    // Read before the frame test, so the check marks hold without an active frame.
    s.currentTool = mapViewSettings().currentToolId;
    CMapFrameData* frame = kv::editing::ActiveFrame(view);
    if (!frame) return s;
    s.editing = frame->IsEditing;
    s.targetKind = frame->EditTargetKind;
    std::vector<kv::com::ComPtr<IMapLayer>> layers;
    s.count = frame->CountSelectedFeatures(&layers);
    for (const auto& layer : layers) {
        auto featureLayer = layer.query<IFeatureLayer>();
        // A layer that is no feature layer still gets an entry, 0, so the list's size stays the
        // number of layers holding selected features.
        s.selectedKinds.push_back(featureLayer ? featureLayer->geometryKind() : 0);
    }
    return s;
}

const std::vector<int>& FeatureCommandIds()
{
    static const std::vector<int> ids = {
        ID_EDITOR_SPLIT_TOOL, ID_EDITOR_ROTATE_FEATURES, ID_EDITOR_SEPARATE_PARTS, ID_EDITOR_SPLIT_AT_VERTEX,
        ID_EDITOR_GENERALIZE, ID_EDITOR_SMOOTH,          ID_EDITOR_SPLIT_LINE,     ID_EDITOR_DIVIDE,
        ID_EDITOR_MOVE_TO,    ID_EDITOR_OFFSET,          ID_EDITOR_ROTATE,         ID_EDITOR_BUFFER,
        ID_EDITOR_INTERSECT,  ID_EDITOR_UNION,           ID_EDITOR_COPY_PARALLEL_LINE, ID_EDITOR_MERGE,
        ID_EDITOR_CLIP};
    return ids;
}

bool FeatureCommandAllowed(int id, const FeatureCommandState& s)
{
    if (!s.editing) return false;
    // Drops the flags above the geometry kind: 258 gives 2, a line target.
    const int target = s.targetKind & 0xFF;
    const int layersWithSelection = static_cast<int>(s.selectedKinds.size());
    switch (id) {
    case ID_EDITOR_SPLIT_TOOL:
    case ID_EDITOR_SPLIT_LINE:
    // With one selected feature there is one layer entry, so the first kind is that feature's.
    case ID_EDITOR_DIVIDE: return s.count == 1 && firstKindIs(s, 2);
    case ID_EDITOR_SPLIT_AT_VERTEX: return target == 2 && s.count > 0 && everyKind(s, [](int k) { return k == 2; });
    case ID_EDITOR_GENERALIZE:
    case ID_EDITOR_SMOOTH: return s.count > 0 && everyKind(s, [](int k) { return k == 2 || k == 3; });
    case ID_EDITOR_ROTATE_FEATURES:
    case ID_EDITOR_SEPARATE_PARTS:
    case ID_EDITOR_OFFSET:
    case ID_EDITOR_ROTATE: return s.count > 0;
    case ID_EDITOR_MOVE_TO: return s.count == 1 && firstKindIs(s, 1);
    case ID_EDITOR_BUFFER: return s.count > 0 && (target == 2 || target == 3);
    case ID_EDITOR_COPY_PARALLEL_LINE: return s.count > 0 && target == 2;
    case ID_EDITOR_INTERSECT:
    case ID_EDITOR_UNION: return s.count > 1;
    // Three features of one layer can merge; two spread over two layers cannot, though Intersect
    // and Union accept them.
    case ID_EDITOR_MERGE: return s.count > 1 && layersWithSelection == 1;
    case ID_EDITOR_CLIP: return s.count == 1;
    default: return false;
    }
}

bool FeatureCommandChecked(int id, const FeatureCommandState& s)
{
    return (id == ID_EDITOR_SPLIT_TOOL || id == ID_EDITOR_ROTATE_FEATURES) && s.currentTool == id;
}

void PlugFeatureCommand(int id, FeatureCommandWork work)
{
    // An empty function is erased rather than stored, because HasFeatureCommandWork only looks for
    // the key.
    if (work) plugged()[id] = std::move(work);
    else
        plugged().erase(id);
}

bool HasFeatureCommandWork(int id) { return plugged().count(id) > 0; }

void OnUpdateFeatureCommand(CKestrava3View* view, kv::framework::CmdUI& ui)
{
    const FeatureCommandState state = ReadFeatureCommandState(view);
    ui.SetCheck(FeatureCommandChecked(ui.id(), state) ? 1 : 0);
    // A command whose work is not there is never offered.
    ui.Enable(view && HasFeatureCommandWork(ui.id()) && FeatureCommandAllowed(ui.id(), state));
}

void RunFeatureCommand(CKestrava3View* view, int id)
{
    // find adds nothing; operator[] would insert an empty entry and make the command look plugged
    // in.
    auto work = plugged().find(id);
    if (!view || work == plugged().end()) return;
    // The update handler may be stale (a key, automation): the rule is asked again.
    if (!FeatureCommandAllowed(id, ReadFeatureCommandState(view))) return;
    work->second(*view);
}
