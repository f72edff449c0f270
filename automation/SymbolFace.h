#pragma once
// A symbol as clients see it: its kind, colour and size (a marker's size, a
// line's width; 0 for the others). Each face holds its own symbol.
#include "automation/AutomationInterfaces.h"
#include "engine/carto/ISymbol.h"

namespace kv::automation {

class SymbolFace : public kv::com::DispatchObject<SymbolFace, IDispatch, IBusExportable> {
public:
    explicit SymbolFace(kv::com::ComPtr<ISymbol> symbol) : symbol_(std::move(symbol)) {}
    static const kv::com::DispatchTable<SymbolFace>& dispatchTable();

    const kv::com::DispatchTableBase& busTable() override { return dispatchTable(); }
    QString busInterface() override;
    QString busPath() override { return QStringLiteral("/Symbols/"); }
    IUnknown* busIdentity() override { return symbol_.get(); }
    const kv::com::ComPtr<ISymbol>& symbol() const { return symbol_; }

private:
    kv::com::ComPtr<ISymbol> symbol_;
};

}  // namespace kv::automation
