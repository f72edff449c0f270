#pragma once
// Select By Features: a modeless tool window of the map view. The user checks
// target layers, picks a spatial relation and a source layer (optionally only
// its selected features, optionally widened by a buffer) and presses Apply: in
// every checked layer the features standing in the relation to at least one
// source feature are selected, combined with its selection in one of four
// modes. Close hides the window; the view keeps it.
#include <QString>
#include <cstdint>
#include <vector>

#include "engine/carto/IMap.h"
#include "engine/carto/IMapLayer.h"
#include "tables/MapToolDialog.h"

class CKestrava3View;
class CLayerComboBox;
class CTextProgressCtrl;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kv::framework {
class WindowTimers;
}

class CDlgSelByFtr : public kv::tables::MapToolDialog {
    Q_OBJECT
public:
    CDlgSelByFtr(IMap* map, CKestrava3View* view, QWidget* parent = nullptr);
    ~CDlgSelByFtr() override;

    void RefreshTargetLayers();
    void OnTargetCheckChange();
    void OnSourceLayerChange();
    void OnBufferCheck();
    void OnTimer(int id);
    // Apply; the window stays open.
    bool OnOK() override;

    int m_useBuffer = 0;
    int m_selectedOnly = 0;
    int m_onlySelectable = 0;
    double m_distance = 0;
    int m_mode = 0;
    int m_relation = 0;
    std::vector<uint32_t> m_selectableFlags;
    QString m_countTemplate;
    int m_checkedCount = -1;
    std::vector<kv::com::ComPtr<IMapLayer>> m_targetLayers;
    std::vector<kv::com::ComPtr<IMapLayer>> m_checkedLayers;

protected:
    bool OnInitDialog() override;
    void RefreshLists() override { RefreshTargetLayers(); }
    void OnSelectionChanged() override { OnSourceLayerChange(); }
    void OnMapReplaced() override;

private:
    // Reads the controls into the members; false (after the message) when the
    // distance is no number, which then keeps its last value.
    bool readControls();
    void apply();

    QComboBox* modeCombo_;
    QListWidget* targets_;
    QCheckBox* onlySelectable_;
    QComboBox* relationCombo_;
    CLayerComboBox* sourceCombo_;
    QCheckBox* selectedOnly_;
    QLabel* selectedCount_;
    QCheckBox* useBuffer_;
    QLineEdit* distance_;
    CTextProgressCtrl* progress_;
    QPushButton* apply_;
    kv::framework::WindowTimers* timers_;
};
