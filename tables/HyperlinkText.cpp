#include "tables/HyperlinkText.h"

#include <QRegularExpression>

#include "tables/CDlgAddLink.h"

namespace kv::tables {

QString HyperlinkText(int kind, const QString& url, const QString& file)
{
    if (kind == CDlgAddLink::kFile) return file.trimmed();
    QString text = url.trimmed();
    if (text.isEmpty()) return text;
    // A URL that names its own scheme ("https://...") keeps it: putting
    // "http://" in front of it would store a link that leads nowhere.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (!scheme.match(text).hasMatch()) text.prepend(QStringLiteral("http://"));
    return text;
}

}  // namespace kv::tables
