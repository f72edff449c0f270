/*
 * Asks for the password of the customisation lock and remembers that it was given. Both values
 * belong to the caller and are changed in place: lock may be rewritten as a hash even if the
 * dialog is then cancelled.
 */
#include "app/CustomizationLock.h"

#include "app/AppStrings.h"
#include "app/CDlgPassword.h"
#include "common/text/StoredPassword.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::framework::UiSeam;
using namespace kv::ids;

bool CheckCustomizationPassword(QString& lock, int& opened, QWidget* parent)
{
    if (lock.isEmpty() || opened) return true;
    // Only the hash is ever held; a reversible text is converted before comparing.
    if (!kv::text::isProtectedPassword(lock)) lock = kv::text::takeOverStoredPassword(lock);
    // A text that converts to nothing counts as no lock.
    if (lock.isEmpty()) return true;
    CDlgPassword dlg(0, parent);
    if (dlg.DoModal() != kv::framework::IDOK) return false;
    if (!CheckStoredPassword(dlg.m_password, lock)) {
        UiSeam::messageBox(kv::app::LoadAppString(IDS_PASSWORD_CONFIRMATION_ERROR), {}, kv::framework::MB_ICONERROR, parent);
        return false;
    }
    opened = 1;
    lock.clear();
    return true;
}
