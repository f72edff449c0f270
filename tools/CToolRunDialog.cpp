#include "tools/CToolRunDialog.h"

void CToolRunDialog::OnCancel()
{
    if (running_) {
        cancel_ = true;
        return;
    }
    CKvDialog::OnCancel();
}
