#pragma once
// Find Features: a tool window of the map view that looks for a text in the
// fields of the map's feature layers and lists every match with its value,
// layer and field. The search runs in short slices on the interface thread,
// so results appear as they are found and Stop, Close and the map stay
// usable; the found features can be blinked, zoomed and panned to, selected,
// unselected and bookmarked.
#include <QDeadlineTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "app/CKvDialog.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMap.h"
#include "engine/carto/IMapLayer.h"
#include "engine/display/IDisplay.h"
#include "engine/data/IFeature.h"
#include "platform/com/ComPtr.h"

class CKestrava3View;
class FindFeaturesSearch;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidget;

// What one row of the results stands for.
struct FindResultItem {
    kv::com::ComPtr<IFeatureLayer> layer;
    kv::com::ComPtr<IFeature> feature;
};

class CDlgFind : public CKvDialog {
    Q_OBJECT
public:
    CDlgFind(IMap* map, IDisplay* display, CKestrava3View* view, QWidget* parent = nullptr);
    ~CDlgFind() override;

    // Control identifiers.
    static constexpr int kFindCombo = 1092;
    static constexpr int kLayerCombo = 1093;
    static constexpr int kFieldCombo = 1011;
    static constexpr int kResultList = 1094;
    static constexpr int kStatus = 1095;
    static constexpr int kGo = 6504;
    static constexpr int kStop = 6505;
    static constexpr int kWholeWord = 6506;

    void OnGo();
    void OnStop();
    void OnLayerChanged();
    void RefreshLayerList();
    void OnFieldDropDown();
    void OnFieldChanged();
    void CheckChosenLayer();
    void OnLayersChanged();
    void OnActiveMapChanged();
    void ClearResults();
    void OnHeaderClick(int column);
    // The result popup's commands on the selected rows.
    bool CommandEnabled(int id);
    void RunCommand(int id);
    QMenu* BuildResultMenu();

    bool searching() const { return search_ != nullptr; }
    kv::com::ComPtr<IMap> map() const { return map_; }
    QComboBox* findCombo() const { return findCombo_; }
    QComboBox* layerCombo() const { return layerCombo_; }
    QComboBox* fieldCombo() const { return fieldCombo_; }
    QCheckBox* wholeWordBox() const { return wholeWord_; }
    QTreeWidget* results() const { return results_; }
    QPushButton* goButton() const { return go_; }
    QPushButton* stopButton() const { return stop_; }
    QString statusText() const;
    // The record behind a row of the list as it is shown now.
    const FindResultItem* resultAt(int row) const;

    // Shared by every Find window for the run of the program.
    static QStringList& findHistory();
    static QString& rememberedField();

protected:
    bool OnInitDialog() override;
    void OnCancel() override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;

private:
    void searchSlice();
    void endSearch(const QString& failure = {});
    void setStatusCount();
    void addFieldNames(IMapLayer* layer, bool withIdentifier);
    std::vector<const FindResultItem*> selectedResults() const;
    void zoomOrPan(bool zoom);
    void selectOrUnselect(bool select);
    void addToBookmarks();

    CKestrava3View* view_;
    kv::com::ComPtr<IMap> map_;
    kv::com::ComPtr<IDisplay> display_;
    QComboBox* findCombo_;
    QComboBox* layerCombo_;
    QComboBox* fieldCombo_;
    QCheckBox* wholeWord_;
    QTreeWidget* results_;
    QLabel* status_;
    QPushButton* go_;
    QPushButton* close_;
    QPushButton* stop_;

    QString findText_;
    bool stopRequest_ = false;
    int sortColumn_ = -1;
    bool sortAscending_ = true;
    std::vector<kv::com::ComPtr<IMapLayer>> listedLayers_;
    kv::com::ComPtr<IFeatureLayer> chosenLayer_;
    std::vector<QString> fieldNames_;
    // Records of the rows; a row keeps its record's index in its data.
    std::vector<FindResultItem> items_;

    std::unique_ptr<FindFeaturesSearch> search_;
    QTimer* slices_;
};
