#pragma once
// The callout part of the default styles: the fill of the callout box and
// the space between its text and its edge.
#include <QDialog>

#include "engine/carto/ISymbol.h"
#include "platform/com/ComPtr.h"

class CSymbolButton;
class QSpinBox;

class CDlgCalloutStyle : public QDialog {
    Q_OBJECT
public:
    // Starts from a copy of fill; margin in whole points (0 to 99).
    CDlgCalloutStyle(IFillSymbol* fill, int margin, QWidget* parent = nullptr);
    kv::com::ComPtr<IFillSymbol> fill() const;
    int margin() const;

private:
    CSymbolButton* fill_ = nullptr;
    QSpinBox* margin_ = nullptr;
};
