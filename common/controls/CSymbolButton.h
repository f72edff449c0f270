#pragma once
// A push button that shows the preview of a symbol (a fill symbol unless told
// another kind); clicking it lets the user pick another symbol through the
// symbol selector. When the user picks a different symbol the button takes it
// and tells its parent with WM_KV_SYMBOL_CHANGED (0x7EE) and symbolChanged;
// Cancel or the same symbol changes nothing.
#include <QPushButton>
#include <functional>
#include <string>

#include "engine/carto/ISymbol.h"
#include "platform/com/ComPtr.h"

class CSymbolButton : public QPushButton {
    Q_OBJECT
public:
    explicit CSymbolButton(QWidget* parent = nullptr);

    kv::com::ComPtr<ISymbol> symbol() const { return symbol_; }
    // The button holds its own reference.
    void setSymbol(ISymbol* symbol);
    // What a click does (also reached by the button's click).
    void chooseSymbol();

    // The kind of symbol offered ("MarkSymbol", "LineSymbol", "FillSymbol").
    std::string kind = "FillSymbol";
    // Asks for the symbol in place of the selector of its own (the owner's road
    // to the selector): the new symbol, current when unchanged, none when cancelled.
    std::function<kv::com::ComPtr<ISymbol>(QWidget* parent, const std::string& kind, ISymbol* current)> chooser;

Q_SIGNALS:
    void symbolChanged();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    kv::com::ComPtr<ISymbol> symbol_;
};
