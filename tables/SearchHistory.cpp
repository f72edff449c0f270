/*
 * Keeps the combo's rows as the exact reverse of the history, so an index in one gives the other.
 */
#include "tables/SearchHistory.h"

#include <QComboBox>

void PutOnTopOfHistory(QComboBox* combo, QStringList& history, const QString& text)
{
    if (const qsizetype at = history.indexOf(text); at >= 0) {
        // Needs the history's size before the removal: of three texts, index 0 is row 2.
        combo->removeItem(int(history.size() - 1 - at));
        history.removeAt(at);
    }
    history.append(text);
    combo->insertItem(0, text);
    combo->setCurrentIndex(0);
    combo->setEditText(text);
}
