#pragma once
// The translation object of a language package: texts by string identifier,
// dialogs by resource identifier, menus by menu identifier. An empty text means
// "no translation"; callers then use the program's own string table.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/localize/MenuDescription.h"
#include "platform/com/Unknown.h"

class QWidget;

struct ILocalizer : IUnknown {
    static constexpr IID iid = kv::com::guid("{D530D57B-BB98-460D-9DF1-560AFF1CD151}");
    using Base = IUnknown;

    // The translated text of a string identifier (UTF-8), empty when none.
    virtual std::string GetString(uint32_t stringId) = 0;
    // Loads a translation file; raises ComError when it cannot be read.
    virtual void Load(const std::string& path) = 0;
    // Translates the texts of an open dialog made from the given resource.
    virtual void TranslateDialog(QWidget* dialog, uint32_t dialogId) = 0;
    // The translated menu of a menu identifier, or null when the package has none.
    virtual std::shared_ptr<const kv::localize::MenuDescription> GetMenu(uint32_t menuId) = 0;
};

namespace kv::localize {
// Class identifier of the translation object that language packages create.
inline constexpr CLSID CLSID_Localizer = kv::com::guid("{F9D1C058-7C3A-4E43-990C-0BDB60496A62}");
}  // namespace kv::localize
