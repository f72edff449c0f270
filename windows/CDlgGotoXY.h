#pragma once
// Go To X, Y: a place typed in map units or in one of three degree notations
// is panned to, flashed or marked on the map; the places entered are kept
// (in map units and in degrees, pair by pair) to be picked again. The map view
// keeps one such window, made on first use.
#include <QPointer>
#include <QString>
#include <optional>
#include <vector>

#include "app/CKvDialog.h"

class CKestrava3View;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

class CDlgGotoXY : public CKvDialog {
    Q_OBJECT
public:
    explicit CDlgGotoXY(CKestrava3View* view);

    // The view's window, made (and kept as the view's child) on first use;
    // shown and raised.
    static CDlgGotoXY* Show(CKestrava3View* view);

    void OnPanTo();
    void OnFlash();
    void OnAddMarker();
    void OnRecentQuery();
    void OnChangeUnits();
    void SetUnit(int notation);
    // History entry i (0 the oldest) into the two boxes in the notation.
    void OnHistoryEntry(int index);
    void UpdateLabels();
    void UpdateCaption();

    // The place in map units, recorded in the history; none when unreadable.
    std::optional<std::pair<double, double>> ReadPlace();
    void RecordPlace(double& x, double& y);

    int chosenUnit() const { return unit_; }
    int historySize() const { return static_cast<int>(mapX_.size()); }
    std::pair<double, double> mapEntry(int i) const { return {mapX_[i], mapY_[i]}; }
    std::pair<double, double> degreeEntry(int i) const { return {degX_[i], degY_[i]}; }
    QLineEdit* xEdit() const { return xEdit_; }
    QLineEdit* yEdit() const { return yEdit_; }
    QToolButton* button(int id) const;

protected:
    bool OnInitDialog() override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;

private:
    // The active map's unit code (11 decimal degrees; 0 none).
    int mapUnitCode() const;
    bool activeExtentFixed() const;
    QPoint menuCorner() const;

    QPointer<CKestrava3View> view_;
    int unit_ = -1;
    QString caption_;
    QLabel* xLabel_;
    QLabel* yLabel_;
    QLineEdit* xEdit_;
    QLineEdit* yEdit_;
    QToolButton* panTo_;
    QToolButton* flash_;
    QToolButton* addMarker_;
    QToolButton* recent_;
    QToolButton* units_;
    std::vector<double> mapX_, mapY_, degX_, degY_;
};
