/*
 * Implements the toolbar commands on top of one shared SampleState. The combo box command hands
 * its list control to that state and fills it; the toggle command then acts on the layer chosen
 * there, and the panel command shows or hides the pane through panelOp. After a click or a new
 * choice, lastAction is set before updatePanel runs, because that call passes the text on to the
 * panel.
 */
#include "extensions/sample/SampleCommands.h"

#include "extensions/sample/SampleIcons.h"
#include "extensions/sample/SamplePanel.h"

using kv::com::ComPtr;

ToggleLayerCommand::ToggleLayerCommand(std::shared_ptr<SampleState> state)
    : SampleCommand(std::move(state), "Hide/Show Layer", "Hides the layer chosen in the list, or shows it again")
{
}

// The chosen layer is looked up in the map on each call, so the button goes grey once that layer
// has left the map.
bool ToggleLayerCommand::enabled() { return state_->enabled && state_->chosenLayer(); }

void ToggleLayerCommand::click(IUnknown*)
{
    ComPtr<IMapLayer> layer = state_->chosenLayer();
    if (!layer || !state_->hook) return;
    layer->setVisible(!layer->visible());
    // visible() is asked again after the change, so the text tells the state the layer really
    // took.
    state_->lastAction = QString::fromStdString(layer->title()) +
                         (layer->visible() ? QStringLiteral(" shown") : QStringLiteral(" hidden"));
    state_->hook->refresh();
    state_->updatePanel();
}

QImage ToggleLayerCommand::GetIcon(int32_t size) { return DrawToggleLayerIcon(size); }

PanelCommand::PanelCommand(std::shared_ptr<SampleState> state)
    : SampleCommand(std::move(state), "Layer Panel", "Shows or hides the panel listing the map's layers")
{
}

QImage PanelCommand::GetIcon(int32_t size) { return DrawLayerPanelIcon(size); }

bool PanelCommand::checked() { return state_->panelOp && state_->panelOp->IsVisible(); }

void PanelCommand::click(IUnknown*)
{
    if (!state_->panelOp) return;
    const bool show = !state_->panelOp->IsVisible();
    // The lines are rebuilt before the bar appears; hiding needs no new ones.
    if (show) state_->updatePanel();
    state_->panelOp->ShowControlBar(show, show);
}

LayerComboCommand::LayerComboCommand(std::shared_ptr<SampleState> state)
    : SampleCommand(std::move(state), "Layer", "The layer the sample toolbar works on")
{
}

bool LayerComboCommand::enabled()
{
    // The extension loads before the document's map is read: the list is
    // filled as soon as the map has layers, so a layer is chosen without
    // dropping the list down first.
    if (state_->combo && state_->combo->count() == 0)
        if (ComPtr<ILayerGroup> group = state_->layers(); group && group->count() > 0) state_->fillCombo();
    return SampleCommand::enabled();
}

void LayerComboCommand::setComboBoxOp(IComboBoxOp* op)
{
    state_->combo = op;
    state_->fillCombo();
}

void LayerComboCommand::onSelChange(int32_t)
{
    // The index passed in is not used: chosenLayer reads the selection from the combo box.
    if (ComPtr<IMapLayer> layer = state_->chosenLayer())
        state_->lastAction = QString::fromStdString(layer->title()) + QStringLiteral(" chosen");
    state_->updatePanel();
}
