#pragma once
// The properties of one graphic element of the map: its name, and as its
// kind has them its text and font size, its point and its marker size.
// Changes reach the element only when the dialog is accepted.
#include <QDialog>

#include "engine/elements/IElements.h"

class QDoubleSpinBox;
class QLineEdit;

class CDlgElementProperties : public QDialog {
    Q_OBJECT
public:
    // The point's x and y take values within reach of 0 each way: the map's
    // default reaches far beyond any map; a page passes the reach of its
    // elements.
    explicit CDlgElementProperties(IMapElement* element, QWidget* parent = nullptr, double reach = 1e12);
    // Writes the fields into the element; true when something changed.
    bool Apply();

private:
    kv::com::ComPtr<IMapElement> element_;
    QLineEdit* name_ = nullptr;
    QLineEdit* text_ = nullptr;
    QDoubleSpinBox* fontSize_ = nullptr;
    QDoubleSpinBox* x_ = nullptr;
    QDoubleSpinBox* y_ = nullptr;
    QDoubleSpinBox* markerSize_ = nullptr;
};
