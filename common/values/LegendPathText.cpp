/*
 * Reads blank-separated points into a flat list of x, y pairs, so the result has an even length.
 */
#include "common/values/LegendPathText.h"

#include <QLocale>
#include <QStringList>

std::vector<int32_t> ParseLegendPath(const QString& text)
{
    std::vector<int32_t> points;
    if (text.isEmpty()) return points;
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (int(points.size()) / 2 >= kMaxLegendPathPoints) break;
        const int comma = int(part.indexOf(QLatin1Char(',')));
        bool ok = true;
        // toInt gives 0 on failure, so a bad part still adds a point: "5,a" becomes 5, 0 and "7"
        // becomes 0, 7.
        const int x = comma < 0 ? 0 : QLocale::c().toInt(part.left(comma), &ok);
        const int y = QLocale::c().toInt(comma < 0 ? part : part.mid(comma + 1), &ok);
        points.push_back(x);
        points.push_back(y);
    }
    return points;
}
