#pragma once
// Print setup: the printer with its paper and orientation, and the layout
// page, which may take a size of its own independent of the printer's paper
// (a standard paper or typed width and height in inches, centimetres or
// millimetres, portrait or landscape). Reads the page set-up when it opens
// and writes it, and the printer's settings, only on OK.
#include "app/CKvDialog.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPrinter;
class QRadioButton;

class CDlgPrintSetup : public CKvDialog {
    Q_OBJECT
public:
    explicit CDlgPrintSetup(QPrinter* printer, QWidget* parent = nullptr);

    // The size shown, each in the unit last chosen for its box.
    double paperWidth() const { return width_; }
    double paperHeight() const { return height_; }
    // Unit indexes: 0 inches, 1 centimetres, 2 millimetres.
    int widthUnit() const;
    int heightUnit() const;
    int pageOrientation() const { return orientation_; }

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    void OnStandardPaper(int index);
    void OnUnit(bool widthBox, int unit);
    void ShowBoxes();
    void OnBoxEdited(bool widthBox);
    void OnCustomPage(bool checked);
    void OnOrientation(int orientation);

    QPrinter* printer_;
    QComboBox* printerName_ = nullptr;
    QComboBox* printerPaper_ = nullptr;
    QRadioButton* printerPortrait_ = nullptr;
    QRadioButton* printerLandscape_ = nullptr;
    QCheckBox* useCustom_ = nullptr;
    QComboBox* standardPaper_ = nullptr;
    QLineEdit* widthBox_ = nullptr;
    QLineEdit* heightBox_ = nullptr;
    QComboBox* widthUnitList_ = nullptr;
    QComboBox* heightUnitList_ = nullptr;
    QRadioButton* portrait_ = nullptr;
    QRadioButton* landscape_ = nullptr;
    QCheckBox* showMargin_ = nullptr;
    double width_ = 0;
    double height_ = 0;
    int widthUnitBefore_ = 2;
    int heightUnitBefore_ = 2;
    int orientation_ = 0;
    // Set while the dialog writes a box itself: the box's change is not the user's.
    bool settingText_ = false;
};
