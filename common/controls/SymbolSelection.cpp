/*
 * Creates the engine's symbol selector with the program's palette and colour texts, runs it to let
 * the user choose a symbol, and paints a symbol on a push button. CreateSymbolSelector wraps
 * CreateSymbolSelectorInstance and turns its failure codes into COM errors, and SelectSymbol then
 * works on the selector obtained. The comparison of objects and the button painting hold no state
 * and can be used alone.
 */
#include "common/controls/SymbolSelection.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

#include "common/controls/ColorButtons.h"
#include "common/strings/LocalizedStrings.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

HRESULT CreateSymbolSelectorInstance(ComPtr<ISymbolSelector>* out)
{
    if (!out) return E_POINTER;
    *out = {};
    void* pv = nullptr;
    HRESULT hr = kv::com::createInstance(kv::engine::CLSID_SymbolSelector, IUnknown::iid, &pv);
    if (FAILED(hr)) return hr;
    // attach takes over the reference that createInstance handed out, so each return below
    // releases it.
    auto unknown = ComPtr<IUnknown>::attach(static_cast<IUnknown*>(pv));
    auto selector = unknown.query<ISymbolSelector>();
    if (!selector) return E_NOINTERFACE;
    const auto& entries = ColorPaletteEntries();
    selector->setPalette(std::vector<uint32_t>(entries.begin(), entries.end()), kColorPaletteColumns);
    selector->setColorTexts(LoadLocalizedStringWithDefault(IDS_NO_COLOR, {}).toStdString(),
                            LoadLocalizedStringWithDefault(IDS_OTHER_COLORS, {}).toStdString());
    *out = selector;
    return S_OK;
}

ComPtr<ISymbolSelector> CreateSymbolSelector()
{
    ComPtr<ISymbolSelector> selector;
    const HRESULT hr = CreateSymbolSelectorInstance(&selector);
    // An E_NOINTERFACE from createInstance itself ends here too, so callers must be ready for an
    // empty pointer without an exception.
    if (hr == E_NOINTERFACE) return {};
    if (FAILED(hr)) kv::com::raiseCreationFailure(hr, ISymbolSelector::iid, "Cannot create the symbol selector");
    return selector;
}

ComPtr<ISymbol> SelectSymbol(ISymbolSelector* selector, QWidget* parent, const std::string& category,
                             const std::string& kind, ISymbol* current)
{
    if (!selector) throw kv::com::ComError(E_POINTER, ISymbolSelector::iid, "There is no symbol selector.");
    return selector->select(parent, category, kind, current);
}

bool ObjectsDiffer(IUnknown* a, IUnknown* b)
{
    if (a == b) return false;
    // COM promises a stable pointer only for IUnknown, so two interfaces of one object compare
    // equal only after this query. A null stays null and so differs from an object.
    ComPtr<IUnknown> ia = a ? kv::com::query<IUnknown>(a) : ComPtr<IUnknown>();
    ComPtr<IUnknown> ib = b ? kv::com::query<IUnknown>(b) : ComPtr<IUnknown>();
    return ia.get() != ib.get();
}

bool DrawSymbolPreviewButton(ISymbol* symbol, QPainter* painter, const QRect& rect, const SymbolButtonState& state,
                             QWidget* widget)
{
    if (!painter) return false;
    QStyle* style = widget ? widget->style() : QApplication::style();
    QStyleOptionButton frame;
    if (widget) frame.initFrom(widget);
    frame.rect = rect;
    // initFrom has copied the widget's own state; it is cleared so that only the state passed in
    // decides the look.
    frame.state = QStyle::State_None;
    if (state.disabled) {
        frame.features = QStyleOptionButton::Flat;
        style->drawControl(QStyle::CE_PushButtonBevel, &frame, painter, widget);
        return false;
    }
    frame.state |= QStyle::State_Enabled;
    frame.state |= state.selected ? QStyle::State_Sunken : QStyle::State_Raised;
    style->drawControl(QStyle::CE_PushButtonBevel, &frame, painter, widget);
    QRect content = rect;
    if (state.selected) content.translate(1, 1);
    if (state.focused) {
        QStyleOptionFocusRect focus;
        if (widget) focus.initFrom(widget);
        focus.rect = content.adjusted(4, 4, -4, -4);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    if (!symbol) return false;
    // The margin takes 10 pixels off each dimension: a 30 by 20 button leaves 20 by 10 for the
    // preview, and one of 10 pixels or less either way leaves nothing.
    const QRect inner = content.adjusted(5, 5, -5, -5);
    if (inner.isEmpty()) return false;
    // Saved and restored so that the clip and the antialiasing do not stay on the caller's
    // painter.
    painter->save();
    painter->setClipRect(inner);
    painter->setRenderHint(QPainter::Antialiasing);
    symbol->drawPreview(painter, QRectF(inner));
    painter->restore();
    return true;
}
