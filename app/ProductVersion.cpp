/*
 * Looks for a non-empty "Version" value in the machine's registry first and falls back to the
 * version compiled into the program.
 */
#include "app/ProductVersion.h"

#include <QStringList>

#include "platform/registry/RegistryKey.h"
#include "platform/registry/SettingsKeys.h"

QString GetProductVersion(bool shortForm)
{
    using namespace kv::registry;
    if (auto stored = Key::open(HKEY_LOCAL_MACHINE, kv::registry::keys::kProduct).getString("Version"))
        if (!stored->empty()) return QString::fromStdString(*stored);
    // The program's own version stands for the version of its file.
    QStringList parts = QStringLiteral(KV_PRODUCT_VERSION).split(QLatin1Char('.'));
    const qsizetype wanted = shortForm ? 2 : 4;
    while (parts.size() < wanted) parts << QStringLiteral("0");
    return parts.mid(0, wanted).join(QLatin1Char('.'));
}
