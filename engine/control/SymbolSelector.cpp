/*
 * Runs the symbol selector dialog and turns its outcome into a symbol. The palette and the colour
 * texts are kept in the object, so they must be set before select() and stay in force for later
 * calls.
 */
#include "engine/control/SymbolSelector.h"

#include "engine/carto/StyleFile.h"
#include "engine/carto/SymbolBase.h"
#include "engine/control/SymbolSelectorDialog.h"
#include "platform/com/ComError.h"
#include "platform/framework/UiSeam.h"

namespace kv::engine {

kv::com::ComPtr<ISymbol> SymbolSelector::select(QWidget* parent, const std::string& category,
                                                const std::string& kind, ISymbol* current)
{
    SymbolKind k{};
    // An empty kind is worked out from the current symbol; an unknown one throws before any window
    // opens.
    if (!symbolKindFromText(kind, current, &k))
        throw kv::com::ComError(E_INVALIDARG, ISymbolSelector::iid, "Unknown kind of symbol \"" + kind + "\".");
    // A shipped gallery that cannot be read leaves the selector usable with
    // the current symbol; the reason is told once.
    const std::string problem = ensureGallerySymbols();
    if (!problem.empty())
        kv::framework::UiSeam::messageBox(QString::fromStdString(problem), {}, kv::framework::MB_ICONWARNING, parent);
    std::vector<QColor> colours;
    colours.reserve(palette_.size());
    for (uint32_t c : palette_) colours.push_back(qcolor(c));
    SymbolSelectorDialog dialog(k, current, category, colours, columns_, parent);
    dialog.setColorTexts(QString::fromStdString(noColor_), QString::fromStdString(otherColors_));
    // Cancel gives an empty pointer, unlike OK without a change.
    if (kv::framework::UiSeam::runModal(dialog) != kv::framework::IDOK) return {};
    // OK without a change returns the caller's own object, not the dialog's copy of it.
    if (!dialog.modified() && current) return kv::com::ComPtr<ISymbol>(current);
    return dialog.symbol();
}

void SymbolSelector::setPalette(const std::vector<uint32_t>& colorrefs, int32_t columns)
{
    palette_ = colorrefs;
    columns_ = columns > 0 ? columns : 9;
}

void SymbolSelector::setColorTexts(const std::string& noColor, const std::string& otherColors)
{
    // An empty text keeps the one already set.
    if (!noColor.empty()) noColor_ = noColor;
    if (!otherColors.empty()) otherColors_ = otherColors;
}

}  // namespace kv::engine
