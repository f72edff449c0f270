#pragma once
// The callout part of the default styles: how callouts look (a box, a
// rounded box or only the leader), the fill of the box, and the space
// between the text and the edge on each side.
#include <QDialog>

#include "document/tools/CGraphicTool.h"
#include "engine/carto/ISymbol.h"
#include "platform/com/ComPtr.h"

class CSymbolButton;
class QButtonGroup;
class QSpinBox;

class CDlgCalloutStyle : public QDialog {
    Q_OBJECT
public:
    // Starts from type, margins (whole points, 0 to 99 each) and a copy of fill.
    CDlgCalloutStyle(IFillSymbol* fill, int32_t type, const CGraphicTool::Margins& margins, QWidget* parent = nullptr);
    kv::com::ComPtr<IFillSymbol> fill() const;
    int32_t calloutType() const;
    CGraphicTool::Margins margins() const;

private:
    CSymbolButton* fill_ = nullptr;
    QButtonGroup* types_ = nullptr;
    QSpinBox* left_ = nullptr;
    QSpinBox* top_ = nullptr;
    QSpinBox* right_ = nullptr;
    QSpinBox* bottom_ = nullptr;
};
