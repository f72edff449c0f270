#pragma once
// Selection Options: a modeless tool window of the map view for which feature
// layers of the active map are selectable, how the map's rectangle selection
// takes features, and the selection tolerance in pixels. Every change takes
// effect at once; Close hides the window.
#include <vector>

#include "engine/carto/IMap.h"
#include "engine/carto/IMapLayer.h"
#include "tables/MapToolDialog.h"

class CKestrava3View;
class QButtonGroup;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

class CDlgSelOption : public kv::tables::MapToolDialog {
    Q_OBJECT
public:
    CDlgSelOption(IMap* map, CKestrava3View* view, QWidget* parent = nullptr);

    void RefreshLayerList();
    // The user checked or cleared the box of one layer.
    void OnLayerCheckChange(QListWidgetItem* item);
    void OnSelectAll();
    void OnClearAll();
    void OnModeChange();
    void OnToleranceChange();

    std::vector<kv::com::ComPtr<IMapLayer>> m_layers;
    int m_tolerance = 0;
    // 0, 1 or 2; -1 when the stored code is none of the three.
    int m_mode = -1;

    // The setting's code of a radio index and back (-1: no radio).
    static int CodeOfMode(int index);
    static int ModeOfCode(int code);

protected:
    bool OnInitDialog() override;
    void RefreshLists() override { RefreshLayerList(); }
    void OnSelectionChanged() override
    {
        if (isVisible()) RefreshLayerList();
    }

private:
    void setAll(bool selectable);

    QListWidget* layers_;
    QButtonGroup* modes_;
    QLineEdit* tolerance_;
};
