#pragma once
// Choosing a symbol through the engine's symbol selector, and the preview of a
// symbol on a push button.
//
// The one way the program asks the user for a symbol:
//   auto selector = CreateSymbolSelector();
//   ComPtr<ISymbol> chosen = SelectSymbol(selector.get(), parentWidget, "", "FillSymbol", current);
// chosen is none when the user cancelled, current itself when taken unchanged,
// else a new symbol. The dialog runs through the UiSeam, so tests answer it
// (the dialog is a kv::engine::SymbolSelectorDialog).
#include <string>

#include <QRect>

#include "engine/carto/ISymbol.h"
#include "engine/control/ISymbolSelector.h"
#include "platform/com/ComPtr.h"

class QPainter;
class QWidget;

// Creates the selector (class SymbolSelector) with the program's palette.
// The failure code is returned and *out left empty.
HRESULT CreateSymbolSelectorInstance(kv::com::ComPtr<ISymbolSelector>* out);
// The same raising every failure as a COM error, except that a class without
// the interface gives none.
kv::com::ComPtr<ISymbolSelector> CreateSymbolSelector();

// Shows the selector for a symbol of kind ("MarkSymbol", "LineSymbol",
// "FillSymbol", "TextSymbol"; "" = the kind of current) in the gallery class
// category ("" = the kind's own). A failure is raised as a COM error of
// ISymbolSelector; no selector raises E_POINTER.
kv::com::ComPtr<ISymbol> SelectSymbol(ISymbolSelector* selector, QWidget* parent, const std::string& category,
                                      const std::string& kind, ISymbol* current);

// True when the two pointers differ and so do their IUnknown identities.
bool ObjectsDiffer(IUnknown* a, IUnknown* b);

// What an owner-drawn push button is drawn as.
struct SymbolButtonState {
    bool selected = false;  // pressed
    bool disabled = false;
    bool focused = false;
};
// A push-button frame over rect with the symbol's preview inside; false when
// nothing but the frame was drawn (disabled, or no symbol).
bool DrawSymbolPreviewButton(ISymbol* symbol, QPainter* painter, const QRect& rect, const SymbolButtonState& state,
                             QWidget* widget = nullptr);
