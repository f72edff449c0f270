#pragma once
// The symbol selector: a modal dialog that lists the style gallery's symbols
// of one kind with previews, edits colour, size, width, outline and angle, and
// hands back the symbol chosen.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/carto/ISymbol.h"
#include "platform/com/ComPtr.h"

class QWidget;

namespace kv::engine {
inline constexpr CLSID CLSID_SymbolSelector = kv::com::guid("{3F0A6B52-9D1E-4C8B-A7D4-6E2C51B9F803}");
}

struct ISymbolSelector : IUnknown {
    static constexpr IID iid = kv::com::guid("{A2C7D1E4-5B83-4F6A-9E0D-7C14B3A8E295}");
    using Base = IUnknown;

    // Shows the dialog over parent (modal, through the UiSeam). kind is
    // "MarkSymbol", "LineSymbol", "FillSymbol" or "TextSymbol" ("" = the kind
    // of current); category names the gallery class to list ("" = the kind's
    // own; "Marker", "Line", "Fill", "Text" the classes of those kinds). The result is a new symbol; current itself when the user took it
    // unchanged; none when the user cancelled. An unknown kind: E_INVALIDARG.
    virtual kv::com::ComPtr<ISymbol> select(QWidget* parent, const std::string& category, const std::string& kind,
                                            ISymbol* current) = 0;
    // Colours (COLORREF) offered by the colour buttons, in rows of columns.
    virtual void setPalette(const std::vector<uint32_t>& colorrefs, int32_t columns) = 0;
    // The texts of the colour buttons' entries for no colour and for the colour
    // dialog, as the program's language gives them.
    virtual void setColorTexts(const std::string& noColor, const std::string& otherColors) = 0;
};
