#pragma once
// Select by Attributes: a modeless tool window of the map view. The user picks
// a feature layer of the active map, composes a where clause from its fields,
// the distinct values of a field and operator buttons, and selects the
// layer's features that satisfy it in one of four modes. Clauses are saved to
// and loaded from expression files. Close hides the window; the view keeps it.
#include <QString>
#include <cstdint>
#include <vector>

#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMap.h"
#include "engine/carto/IMapLayer.h"
#include "tables/MapToolDialog.h"

class CKestrava3View;
class CLayerComboBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace kv::framework {
class WindowTimers;
}

class CDlgSelByAtt : public kv::tables::MapToolDialog {
    Q_OBJECT
public:
    static constexpr int kDefaultListLimit = 300;

    CDlgSelByAtt(IMap* map, CKestrava3View* view, QWidget* parent = nullptr);
    ~CDlgSelByAtt() override;

    // The layer the next refresh chooses (the table window's popup command).
    void SetPresetLayer(IMapLayer* layer) { m_presetLayer = layer; }

    void RefreshLayers();
    void FillLayerList();
    void OnSelChangeLayer();
    void OnFieldSelChange();
    void OnFieldDblClk();
    void OnValueDblClk();
    void ListUniqueValues(int limit);
    void OnListAll();
    void OnClear();
    void OnLoadExpression();
    void OnSaveExpression();
    void OnQuery();
    void OnGoToChanged();
    void UpdateButtons();
    void InsertExpressionText(const QString& text);
    void OnTimer(int id);

    // State the Part names, read by the view and by tests.
    QString m_whereClause;
    int m_onlySelectable = 0;
    int m_lastListedField = -1;
    kv::com::ComPtr<IFeatureLayer> m_currentLayer;
    kv::com::ComPtr<IMapLayer> m_presetLayer;
    std::vector<uint32_t> m_selectableFlags;

protected:
    bool OnInitDialog() override;
    void RefreshLists() override { RefreshLayers(); }
    void OnMapReplaced() override;

private:
    // Reads the controls into the members (the data exchange's reading half).
    void readControls();
    void showWhereClause();

    CLayerComboBox* layerCombo_;
    QComboBox* modeCombo_;
    QCheckBox* onlySelectable_;
    QListWidget* fields_;
    QListWidget* values_;
    QLineEdit* goTo_;
    QPushButton* listAll_;
    QLabel* statement_;
    QPlainTextEdit* where_;
    QLabel* result_;
    QPushButton* clear_;
    QPushButton* load_;
    QPushButton* save_;
    QPushButton* query_;
    kv::framework::WindowTimers* timers_;
};
