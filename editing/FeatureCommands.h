#pragma once
// The map view's commands that act on whole selected features (split,
// separate, generalize, move, rotate, buffer, overlay, merge, clip...):
// when each is enabled, and where each family plugs in its work. A command
// whose work is not plugged in stays disabled. The work runs inside a
// FeatureEditCommand (FeatureEditCommand.h) so that it is one undo step.
#include <functional>
#include <vector>

class CKestrava3View;
namespace kv::framework {
class CmdUI;
}

// What the enabling rules look at, read from the active map frame.
struct FeatureCommandState {
    bool editing = false;
    // Selected features over every feature layer of the frame.
    int count = 0;
    // The geometry kind (1 point, 2 line, 3 polygon) of each layer that
    // holds selected features, in map order.
    std::vector<int> selectedKinds;
    // The edit target's kind code (its low byte is the geometry kind).
    int targetKind = 0;
    // The current map tool.
    int currentTool = 0;
};
FeatureCommandState ReadFeatureCommandState(CKestrava3View* view);

// Whether the rule of the command allows it in that state (no frame
// editing: never); false for a command that is not of this family.
bool FeatureCommandAllowed(int id, const FeatureCommandState& state);
// The check mark of the tool commands of the family (Split Tool, Rotate
// Features): while they are the current tool.
bool FeatureCommandChecked(int id, const FeatureCommandState& state);
// The commands of the family.
const std::vector<int>& FeatureCommandIds();

// The work of a command, run from the map view's command. Plugging in
// none takes the command's work out again.
using FeatureCommandWork = std::function<void(CKestrava3View& view)>;
void PlugFeatureCommand(int id, FeatureCommandWork work);
bool HasFeatureCommandWork(int id);

// The update handler and the command as the main frame routes them.
void OnUpdateFeatureCommand(CKestrava3View* view, kv::framework::CmdUI& ui);
void RunFeatureCommand(CKestrava3View* view, int id);
