/*
 * Tries the user's locale before the C form, so the locale's reading wins; out is overwritten even
 * on failure.
 */
#include "platform/framework/TypedNumber.h"

#include <QLocale>
#include <cmath>

namespace kv::framework {

bool ReadTypedNumber(const QString& text, double& out)
{
    bool ok = false;
    out = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok) out = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(out);
}

}  // namespace kv::framework
