#pragma once
// The attribute-table windows of feature layers (CDlgTable) as the tables
// module hands them to the map contents pane. Installed once when the
// program starts (see RegisterTableWindows).
#include "panes/ILayerTableWindows.h"

namespace kv::tables {

class LayerTableWindowsOfTables : public ILayerTableWindows {
public:
    bool offered() override { return true; }
    QWidget* open(IUnknown* layer, int32_t mapId, QWidget* parent) override;
    kv::com::ComPtr<IUnknown> layerOf(QWidget* window) override;
    void reload(QWidget* window, int mode) override;
    void updateCaption(QWidget* window, bool editing) override;
    void saveColumnLayout(QWidget* window) override;
};

}  // namespace kv::tables
