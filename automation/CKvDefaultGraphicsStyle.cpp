/*
 * Answers automation clients that read the styles given to new graphics. Each getter asks the
 * document frame for its graphic styles during the call, so nothing is cached here and a later
 * read can give another result. The symbol getters share one template that clones or builds a
 * symbol and wraps it in a SymbolFace, while the callout type and margins go out as plain numbers.
 * The table holds getters only, so no default can be set through it.
 */
#include "automation/CKvDefaultGraphicsStyle.h"

#include "automation/SymbolFace.h"
#include "common/persist/ObjectXml.h"
#include "document/IDocumentFrame.h"
#include "document/tools/CGraphicTool.h"
#include "platform/com/SafeArray.h"

namespace kv::automation {

using kv::com::ComPtr;
using kv::com::DispatchArgs;
using kv::com::Variant;

QString CKvDefaultGraphicsStyle::busInterface()
{
    return QString::fromLatin1(kBusInterfacePrefix) + QStringLiteral("DefaultGraphicsStyle");
}

namespace {
const CGraphicTool* styles() { return documentFrame().graphicStyles(); }

// A copy of the chosen symbol, or a new one in the default look when none
// was chosen; none without styles or when the copy is no such symbol.
template <class Symbol>
Variant copyOf(ComPtr<Symbol> CGraphicTool::*chosen, ComPtr<Symbol> (CGraphicTool::*made)() const)
{
    const CGraphicTool* tool = styles();
    // None is a null object pointer here, not the empty Variant that CalloutMargin gives without
    // styles.
    if (!tool) return Variant(ComPtr<IDispatch>());
    const ComPtr<Symbol>& own = tool->*chosen;
    // The member pointers pick the slot: for LineSymbol a set lineSymbol is cloned, and a null one
    // has makeLineSymbol build the symbol. The clone is queried back to Symbol, so a mismatch
    // leaves copy null and ends in the none answer below.
    ComPtr<Symbol> copy = own ? CloneObject(own).template query<Symbol>() : (tool->*made)();
    auto symbol = copy ? copy.template query<ISymbol>() : ComPtr<ISymbol>();
    if (!symbol) return Variant(ComPtr<IDispatch>());
    return Variant(ComPtr<IDispatch>(kv::com::make<SymbolFace>(symbol)));
}
}  // namespace

const kv::com::DispatchTable<CKvDefaultGraphicsStyle>& CKvDefaultGraphicsStyle::dispatchTable()
{
    using Self = CKvDefaultGraphicsStyle;
    using T = CGraphicTool;
    constexpr DISPID base = 0x60020000;
    static const kv::com::DispatchTable<CKvDefaultGraphicsStyle> table{
        {"MarkerSymbol", base + 0, DISPATCH_PROPERTYGET, {},
         [](Self&, DispatchArgs&) { return copyOf(&T::markerSymbol, &T::makeMarkerSymbol); }, VT_DISPATCH},
        {"LineSymbol", base + 1, DISPATCH_PROPERTYGET, {},
         [](Self&, DispatchArgs&) { return copyOf(&T::lineSymbol, &T::makeLineSymbol); }, VT_DISPATCH},
        {"FillSymbol", base + 2, DISPATCH_PROPERTYGET, {},
         [](Self&, DispatchArgs&) { return copyOf(&T::fillSymbol, &T::makeFillSymbol); }, VT_DISPATCH},
        {"TextSymbol", base + 3, DISPATCH_PROPERTYGET, {},
         [](Self&, DispatchArgs&) { return copyOf(&T::textSymbol, &T::makeTextSymbol); }, VT_DISPATCH},
        {"CalloutTextSymbol", base + 4, DISPATCH_PROPERTYGET, {},
         [](Self&, DispatchArgs&) { return copyOf(&T::calloutTextSymbol, &T::makeCalloutTextSymbol); }, VT_DISPATCH},
        {"CalloutType", base + 5, DISPATCH_PROPERTYGET, {},
         [](Self&, DispatchArgs&) {
             const CGraphicTool* tool = styles();
             return Variant(int(tool ? tool->CalloutType : 0));
         },
         VT_I4},
        {"CalloutFillSymbol", base + 6, DISPATCH_PROPERTYGET, {},
         [](Self&, DispatchArgs&) { return copyOf(&T::calloutFillSymbol, &T::makeCalloutFillSymbol); }, VT_DISPATCH},
        // Left, top, right, bottom in points.
        {"CalloutMargin", base + 7, DISPATCH_PROPERTYGET, {},
         [](Self&, DispatchArgs&) {
             const CGraphicTool* tool = styles();
             // Without styles the client gets an empty value instead of four zeros, which keeps
             // that case apart from margins that really are zero.
             if (!tool) return Variant();
             const CGraphicTool::Margins& m = tool->CalloutMargin;
             return Variant(kv::com::SafeArray::ofVariants(
                 {Variant(int(m.left)), Variant(int(m.top)), Variant(int(m.right)), Variant(int(m.bottom))}));
         },
         VT_VARIANT},
    };
    return table;
}

}  // namespace kv::automation
