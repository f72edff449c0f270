/*
 * Translates a dialog as it opens and passes its F1 request, with the focused control, to the
 * current help object; each does nothing when the object it needs is absent.
 */
#include "app/CKvDialog.h"

#include <QApplication>
#include <QDebug>

#include "app/DialogHelp.h"
#include "common/strings/Localizer.h"
#include "platform/com/ComError.h"

void TranslateWindow(QWidget* window, int templateId)
{
    auto loc = GetLocalizer();
    if (!loc) return;
    try {
        loc->TranslateDialog(window, uint32_t(templateId));
    } catch (const kv::com::ComError& e) {
        // Only a ComError ends here as a warning; other exceptions pass on to the caller.
        qWarning() << "dialog" << templateId << "not translated:" << QString::fromStdString(e.text());
    }
}

void CKvDialog::ShowHelp(QWidget* dialog, int dialogId, QWidget* focus)
{
    if (DialogHelp* help = DialogHelp::current()) help->ShowControlHelp(dialog, dialogId, focus);
}

bool CKvDialog::OnInitDialog()
{
    TranslateWindow(this, dialogId());
    return true;
}

void CKvDialog::OnHelp()
{
    ShowHelp(this, dialogId(), QApplication::focusWidget());
}
