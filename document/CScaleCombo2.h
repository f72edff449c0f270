#pragma once
// Editable scale box of the map viewer and the map display page: "1:" and the
// denominator; its list comes from "scalelist.txt" each time it drops down.
#include <QComboBox>
#include <QPointer>

class CKestrava3View;

class CScaleCombo2 : public QComboBox {
    Q_OBJECT
public:
    explicit CScaleCombo2(QWidget* parent = nullptr);

    // False: the list starts with "<None>" and "<Current Scale>".
    bool noSpecialEntries = false;
    // The main map view, whose scale "<Current Scale>" shows.
    QPointer<CKestrava3View> mapView;

    void FillScaleList();
    void SetScale(double denominator);
    double GetScale() const;
    void showPopup() override;

private:
    void onActivated(int index);
};
