/*
 * Lets clients read a symbol's kind and read or change its color and size. Getter and setter share
 * a name and id in the table and differ by their dispatch flag; both work directly on the held
 * symbol, so a put changes the engine object itself.
 */
#include "automation/SymbolFace.h"

namespace kv::automation {

using kv::com::DispatchArgs;
using kv::com::Variant;

QString SymbolFace::busInterface() { return QString::fromLatin1(kBusInterfacePrefix) + QStringLiteral("Symbol"); }

namespace {
// The first matching interface decides, so the order counts for a symbol that offers several; a
// symbol with none of the four gives an empty string.
const char* kindOf(ISymbol* s)
{
    if (kv::com::query<IMarkerSymbol>(s)) return "Marker";
    if (kv::com::query<ILineSymbol>(s)) return "Line";
    if (kv::com::query<IFillSymbol>(s)) return "Fill";
    if (kv::com::query<ITextSymbol>(s)) return "Text";
    return "";
}
}  // namespace

const kv::com::DispatchTable<SymbolFace>& SymbolFace::dispatchTable()
{
    using Self = SymbolFace;
    static const kv::com::DispatchTable<SymbolFace> table{
        {"Kind", 1, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(std::string(kindOf(s.symbol_.get()))); }, VT_BSTR},
        // COLORREF (0x00BBGGRR).
        {"Color", 2, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(static_cast<unsigned int>(s.symbol_->color())); }, VT_UI4},
        {"Color", 2, DISPATCH_PROPERTYPUT, {VT_UI4},
         [](Self& s, DispatchArgs& a) { s.symbol_->setColor(a[0].toUInt32()); return Variant(); }, VT_EMPTY},
        // Points: a marker's size or a line's width.
        {"Size", 3, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) {
             if (auto m = s.symbol_.query<IMarkerSymbol>()) return Variant(m->size());
             if (auto l = s.symbol_.query<ILineSymbol>()) return Variant(l->width());
             // A symbol that is neither marker nor line has no size here and reads 0.
             return Variant(0.0);
         },
         VT_R8},
        {"Size", 3, DISPATCH_PROPERTYPUT, {VT_R8},
         [](Self& s, DispatchArgs& a) {
             // For other kinds the put does nothing and reports no error.
             if (auto m = s.symbol_.query<IMarkerSymbol>()) m->setSize(a[0].toDouble());
             else if (auto l = s.symbol_.query<ILineSymbol>()) l->setWidth(a[0].toDouble());
             return Variant();
         },
         VT_EMPTY},
    };
    return table;
}

}  // namespace kv::automation
