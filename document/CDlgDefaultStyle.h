#pragma once
// The Default Graphic Styles dialog: the marker, line, fill, text and
// callout that new graphics take. It edits copies of the symbols; the
// caller takes them on OK.
#include <QDialog>
#include <QPolygon>

#include "document/tools/CGraphicTool.h"

class CSymbolButton;
class QWidget;

// Where the callout preview of a button (l, t, r, b in pixels) draws for a
// text of tw × th pixels: the box around the text with the margins (taken as
// pixels), its outline with a tail to the button's lower left corner (l, b),
// and where a leader-only callout's line leaves the box.
struct CalloutPreviewShape {
    int left = 0, top = 0, right = 0, bottom = 0;
    QPolygon outline;
    QPoint leaderStart;
    QPoint anchor;
};
CalloutPreviewShape CalloutPreviewGeometry(int l, int t, int r, int b, int tw, int th, int32_t type,
                                           const CGraphicTool::Margins& margins);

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
