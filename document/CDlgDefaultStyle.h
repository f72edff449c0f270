#pragma once
// The Default Graphic Styles dialog: the marker, line, fill, text and
// callout that new graphics take. It edits copies of the symbols; the
// caller takes them on OK.
#include <QDialog>

#include "document/tools/CGraphicTool.h"

class CSymbolButton;
class QWidget;

class CDlgDefaultStyle : public QDialog {
    Q_OBJECT
public:
    CDlgDefaultStyle(const CGraphicTool& styles, QWidget* parent = nullptr);
    // The styles as the dialog leaves them.
    const CGraphicTool& working() const { return working_; }

    // Font... of the callout and Callout...: the callout's text symbol, and
    // its box and margin.
    void OnCalloutFont();
    void OnCallout();

private:
    CSymbolButton* symbolButton(const char* name, const char* kind, ISymbol* symbol);
    void takeSymbols();

    CGraphicTool working_;
    CSymbolButton* marker_ = nullptr;
    CSymbolButton* line_ = nullptr;
    CSymbolButton* fill_ = nullptr;
    CSymbolButton* text_ = nullptr;
    CSymbolButton* calloutText_ = nullptr;
    QWidget* calloutPreview_ = nullptr;
};
