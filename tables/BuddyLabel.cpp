/*
 * Creates the label as a child of parent, which therefore deletes it.
 */
#include "tables/BuddyLabel.h"

#include <QLabel>

QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}
