/*
 * Stores the palette, column count and colour texts that select() passes to its dialog; the
 * setters replace them, and until then the defaults below apply.
 */
#pragma once
// The selector object (class SymbolSelector) behind ISymbolSelector.
#include "engine/control/ISymbolSelector.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

class SymbolSelector : public kv::com::ComObject<ISymbolSelector> {
public:
    kv::com::ComPtr<ISymbol> select(QWidget* parent, const std::string& category, const std::string& kind,
                                    ISymbol* current) override;
    void setPalette(const std::vector<uint32_t>& colorrefs, int32_t columns) override;
    void setColorTexts(const std::string& noColor, const std::string& otherColors) override;

private:
    // Kept as colorrefs and turned into QColor anew on each select().
    std::vector<uint32_t> palette_;
    int32_t columns_ = 9;
    std::string noColor_ = "No Color";
    std::string otherColors_ = "Other Colors...";
};

}  // namespace kv::engine
