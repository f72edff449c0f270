#include "app/CKvDialog.h"

#include <QApplication>
#include <QDebug>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "common/strings/Localizer.h"
#include "platform/com/ComError.h"

void TranslateWindow(QWidget* window, int templateId)
{
    auto loc = GetLocalizer();
    if (!loc) return;
    try {
        loc->TranslateDialog(window, uint32_t(templateId));
    } catch (const kv::com::ComError& e) {
        qWarning() << "dialog" << templateId << "not translated:" << QString::fromStdString(e.text());
    }
}

void CKvDialog::ShowHelp(QWidget* dialog, int dialogId, QWidget* focus)
{
    const CKestrava3App* app = CKestrava3App::theApp();
    if (CMainFrame* frame = app ? app->mainFrame() : nullptr) frame->ShowControlHelp(dialog, dialogId, focus);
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
