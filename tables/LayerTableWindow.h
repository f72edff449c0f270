#pragma once
// What the commands of a feature layer's attribute table need of the window
// they work on, beyond the grid and columns every table window has: the
// layer and the map frame showing it, and the features shown as highlighted.
// The layer's window (CDlgTable) is the one implementation; the command
// files take this face, so they never reach back into the window that calls
// them.
#include <cstdint>
#include <vector>

#include "engine/carto/IFeatureLayer.h"
#include "platform/com/ComPtr.h"
#include "tables/TableWindow.h"

namespace kv::tables {

class LayerTableWindow : public TableWindow {
    Q_OBJECT
public:
    explicit LayerTableWindow(QWidget* parent = nullptr);
    ~LayerTableWindow() override;

    // The layer whose features are the rows (none before one is bound).
    virtual kv::com::ComPtr<IFeatureLayer> layer() const = 0;
    // The identifier of the map frame that shows the layer.
    virtual int32_t mapId() const = 0;
    // The features shown as highlighted while only the selected ones are
    // shown (ascending identifiers), and replacing them (their rows are marked).
    virtual const std::vector<int32_t>& highlighted() const = 0;
    virtual void SetHighlighted(std::vector<int32_t> ids) = 0;
};

}  // namespace kv::tables
