/*
 * Decides whether a cell matches and builds its new text. FindReplaceResult expects a cell that
 * FindReplaceMatches accepted: for an empty find text or whole word it returns the replacement
 * without looking at the cell.
 */
#include "tables/FindReplaceRules.h"

namespace {
Qt::CaseSensitivity sensitivity(bool matchCase) { return matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive; }
}  // namespace

bool FindReplaceMatches(const QString& cell, const QString& find, bool wholeWord, bool matchCase)
{
    if (find.isEmpty()) return cell.isEmpty();
    if (wholeWord) return QString::compare(cell, find, sensitivity(matchCase)) == 0;
    return cell.contains(find, sensitivity(matchCase));
}

QString FindReplaceResult(const QString& cell, const QString& find, const QString& replacement, bool wholeWord,
                          bool matchCase)
{
    if (find.isEmpty() || wholeWord) return replacement;
    QString result = cell;
    if (matchCase) return result.replace(find, replacement, Qt::CaseSensitive);
    const qsizetype at = cell.indexOf(find, 0, Qt::CaseInsensitive);
    // Replacing "road" by "St" turns "Road road" into "St road".
    if (at >= 0) result.replace(at, find.size(), replacement);
    return result;
}
