/*
 * Gives a path button its icon and tip, falling back to three dots without one.
 */
#include "tools/BrowseButton.h"

#include <QPushButton>

#include "app/DialogIconSet.h"

void ShowAsBrowseButton(QPushButton* button)
{
    button->setIcon(LoadIconFromIconSet(kBrowseIcon));
    if (button->icon().isNull()) button->setText(QStringLiteral("..."));
    button->setToolTip(QStringLiteral("Browse"));
}
