#include "app/CKvDialog.h"

#include <QApplication>
#include <QDebug>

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

std::function<void(QWidget*, int, QWidget*)>& CKvDialog::helpHandler()
{
    static std::function<void(QWidget*, int, QWidget*)> handler;
    return handler;
}

bool CKvDialog::OnInitDialog()
{
    TranslateWindow(this, dialogId());
    return true;
}

void CKvDialog::OnHelp()
{
    if (helpHandler()) helpHandler()(this, dialogId(), QApplication::focusWidget());
}
