#pragma once
// The properties of a page element that stands in a box (legend, north
// arrow, scale bar, scale text, picture, map frame): the settings of its
// kind, its size and position on the sheet, and its frame. Changes reach
// the element only when the dialog is accepted.
#include <QDialog>

#include "engine/elements/IElements.h"

class CSymbolButton;
namespace kv::framework {
class ColorButton;
}
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QSpinBox;

class CDlgPageElementProperties : public QDialog {
    Q_OBJECT
public:
    explicit CDlgPageElementProperties(IMapElement* element, QWidget* parent = nullptr);
    // Whether the element is one this dialog shows.
    static bool Handles(IMapElement* element);
    // Writes the fields into the element; true when something changed.
    bool Apply();

private:
    kv::com::ComPtr<IMapElement> element_;
    QLineEdit* title_ = nullptr;
    QSpinBox* columns_ = nullptr;
    // The frame's map's layers by title; a checked one is in the legend.
    QListWidget* items_ = nullptr;
    QCheckBox* titleShown_ = nullptr;
    QCheckBox* layerNames_ = nullptr;
    QDoubleSpinBox* patchWidth_ = nullptr;
    QDoubleSpinBox* patchHeight_ = nullptr;
    QDoubleSpinBox* rowGap_ = nullptr;
    QDoubleSpinBox* arrowSize_ = nullptr;
    QComboBox* style_ = nullptr;
    QComboBox* units_ = nullptr;
    QSpinBox* divisions_ = nullptr;
    QSpinBox* subdivisions_ = nullptr;
    QSpinBox* labelEvery_ = nullptr;
    QComboBox* unitPlace_ = nullptr;
    kv::framework::ColorButton* barColor_ = nullptr;
    QCheckBox* locked_ = nullptr;
    QDoubleSpinBox* x_ = nullptr;
    QDoubleSpinBox* y_ = nullptr;
    QDoubleSpinBox* width_ = nullptr;
    QDoubleSpinBox* height_ = nullptr;
    QCheckBox* framed_ = nullptr;
    CSymbolButton* frame_ = nullptr;
    bool symbolChosen_ = false;
    // The x, y, width and height as the boxes first showed them.
    WKSEnvelope shown_{};
};
