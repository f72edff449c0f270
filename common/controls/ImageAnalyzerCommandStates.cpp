#include "common/controls/ImageAnalyzerCommandStates.h"

#include <QAbstractButton>
#include <QVariant>

void SyncImageAnalyzerCommandStates(QWidget* pane, const std::function<void(int id, bool enabled)>& setState)
{
    if (!pane || !setState) return;
    for (QAbstractButton* button : pane->findChildren<QAbstractButton*>()) {
        bool ok = false;
        const int id = button->property(kCommandIdProperty).toInt(&ok);
        if (!ok || id <= 0) continue;
        // Enabled as far as the pane goes: a disabled group box disables its buttons.
        setState(id, button->isEnabledTo(pane));
    }
}
