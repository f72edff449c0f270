/*
 * Shows a symbol as a button face and lets a click replace it. The click runs chooseSymbol, which
 * asks either the owner's callback or a selector created on the spot. Only a differing choice is
 * stored and announced; setSymbol stores and repaints without announcing.
 */
#include "common/controls/CSymbolButton.h"

#include <QPainter>

#include "common/controls/SymbolSelection.h"
#include "platform/com/ComError.h"
#include "platform/framework/WindowMessages.h"

CSymbolButton::CSymbolButton(QWidget* parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, [this] { chooseSymbol(); });
}

void CSymbolButton::setSymbol(ISymbol* symbol)
{
    symbol_ = symbol;
    update();
}

void CSymbolButton::chooseSymbol()
{
    kv::com::ComPtr<ISymbol> chosen;
    if (chooser) {
        chosen = chooser(parentWidget(), kind, symbol_.get());
    } else {
        auto selector = CreateSymbolSelector();
        if (!selector) throw kv::com::ComError(E_POINTER, ISymbolSelector::iid, "There is no symbol selector.");
        chosen = SelectSymbol(selector.get(), parentWidget(), "", kind, symbol_.get());
    }
    // Cancelling gives a null pointer, which leaves before the comparison.
    if (!chosen || !ObjectsDiffer(chosen.get(), symbol_.get())) return;
    // Stored before the message and the signal, so a handler that calls symbol() gets the new one.
    symbol_ = chosen;
    update();
    if (parentWidget()) kv::framework::sendMessage(parentWidget(), kv::framework::WM_KV_SYMBOL_CHANGED, 0, 0);
    Q_EMIT symbolChanged();
}

void CSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    SymbolButtonState state;
    state.selected = isDown();
    state.disabled = !isEnabled();
    state.focused = hasFocus();
    DrawSymbolPreviewButton(symbol_.get(), &painter, rect(), state, this);
}
