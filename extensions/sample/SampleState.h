#pragma once
// What the parts of the sample extension share: the map they work on (through
// the program's hook), the layer chosen in the combo box, whether the user
// switched the extension on, and the panel that lists the layers.
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "engine/carto/IMap.h"
#include "engine/carto/IMapLayer.h"
#include "engine/control/ICommands.h"
#include "engine/control/IKvDPanelBar.h"
#include "engine/control/IToolbarControls.h"
#include "platform/com/ComPtr.h"

class SamplePanel;

struct SampleState {
    bool enabled = false;
    kv::com::ComPtr<ICommandTarget> hook;
    kv::com::ComPtr<IComboBoxOp> combo;
    kv::com::ComPtr<IKvDPanelBarOp> panelOp;
    SamplePanel* panel = nullptr;  // held by the extension
    // The last thing the toolbar did, shown in the panel.
    QString lastAction;

    // The layers of the map shown (none without map).
    kv::com::ComPtr<ILayerGroup> layers() const;
    // The layer chosen in the combo box, or none.
    kv::com::ComPtr<IMapLayer> chosenLayer() const;
    // Fills the combo box with the names of the map's layers, keeping the
    // chosen layer when it is still there.
    void fillCombo();
    // The layers listed in the combo box, one per item.
    std::vector<kv::com::ComPtr<IMapLayer>> listed;
    // Shows the layers and the last action in the panel.
    void updatePanel();
};
