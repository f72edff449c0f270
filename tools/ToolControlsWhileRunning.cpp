/*
 * Disables a dialog's controls for a run and restores them from a property kept on each widget, so
 * calls must alternate, true first.
 */
#include "tools/ToolControlsWhileRunning.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVariant>

#include "platform/framework/ControlId.h"

void SetToolControlsRunning(QWidget* dialog, QWidget* progress, bool running)
{
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (w == progress) continue;
        if (auto* b = qobject_cast<QPushButton*>(w); b && kv::framework::controlId(b) == 2) continue;
        // Disabling a container would disable its children too, Cancel and the progress bar among
        // them.
        if (qobject_cast<QGroupBox*>(w) || qobject_cast<QDialogButtonBox*>(w) || qobject_cast<QLabel*>(w)) continue;
        if (running) {
            w->setProperty("kvEnabledBefore", w->isEnabled());
            w->setEnabled(false);
        } else {
            w->setEnabled(w->property("kvEnabledBefore").toBool());
        }
    }
}
