#pragma once
// Texts and menus by resource identifier: the translation of the selected
// language package when it has one, else the program's own string table.
// Failures of the translation object raise ComError (ILocalizer); they are not
// caught here.
#include <QString>
#include <cstdint>
#include <memory>

#include "engine/localize/MenuDescription.h"

// The translation of stringId; else the table text of fallbackId when it is
// not 0 and there is no translation object, else the table text of stringId.
QString LoadLocalizedString(uint32_t stringId, uint32_t fallbackId = 0);
// The translation when there is one, else the table text (empty when none).
QString LoadStringWithFallback(uint32_t stringId);
// The translation when there is one; else the default text. Without a
// translation object an empty default gives the table text.
QString LoadLocalizedStringWithDefault(uint32_t stringId, const QString& defaultText);
// The translated menu, or null when there is no translation object or it has
// no such menu; the caller then builds its own menu resource.
std::shared_ptr<const kv::localize::MenuDescription> LoadLocalizedMenu(uint32_t menuId);

namespace kv::strings {
// The program's own string-table text of an identifier, empty when none.
QString tableString(uint32_t stringId);
}  // namespace kv::strings
