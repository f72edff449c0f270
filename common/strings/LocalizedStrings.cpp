/*
 * Finds texts and menus by identifier, asking the translation object first and the built-in string
 * table next. An empty translation counts as a missing one. The loaders differ in what they return
 * when there is no translation object and when it merely lacks the text.
 */
#include "common/strings/LocalizedStrings.h"

#include "common/strings/Localizer.h"
#include "resources/strings/StringTable.h"

namespace {

QString translation(ILocalizer* localizer, uint32_t stringId)
{
    return QString::fromStdString(localizer->GetString(stringId));
}

}  // namespace

namespace kv::strings {
QString tableString(uint32_t stringId)
{
    // The length is passed along, so the table text needs no terminating zero.
    const auto text = kv::resources::findString(stringId);
    return text ? QString::fromUtf8(text->data(), qsizetype(text->size())) : QString();
}
}  // namespace kv::strings

QString LoadStringWithFallback(uint32_t stringId)
{
    QString result;
    if (auto localizer = GetLocalizer()) result = translation(localizer.get(), stringId);
    if (result.isEmpty()) result = kv::strings::tableString(stringId);
    return result;
}

QString LoadLocalizedString(uint32_t stringId, uint32_t fallbackId)
{
    auto localizer = GetLocalizer();
    // fallbackId matters only here, without a translation object; when one exists but lacks the
    // text, the table is asked for stringId.
    if (!localizer) return kv::strings::tableString(fallbackId != 0 ? fallbackId : stringId);
    QString text = translation(localizer.get(), stringId);
    if (!text.isEmpty()) return text;
    return kv::strings::tableString(stringId);
}

QString LoadLocalizedStringWithDefault(uint32_t stringId, const QString& defaultText)
{
    auto localizer = GetLocalizer();
    if (!localizer) return defaultText.isEmpty() ? LoadStringWithFallback(stringId) : defaultText;
    QString text = translation(localizer.get(), stringId);
    // Here an empty default is returned as it is; the table is consulted only in the branch
    // without a translation object.
    return text.isEmpty() ? defaultText : text;
}

std::shared_ptr<const kv::localize::MenuDescription> LoadLocalizedMenu(uint32_t menuId)
{
    auto localizer = GetLocalizer();
    if (!localizer) return nullptr;
    return localizer->GetMenu(menuId);
}
