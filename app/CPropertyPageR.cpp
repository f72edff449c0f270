/*
 * Gives an option page its caption at construction, falling back to templateCaption when no string
 * is found, and translates its controls in OnInitDialog.
 */
#include "app/CPropertyPageR.h"

#include "app/AppStrings.h"
#include "app/CKvDialog.h"

CPropertyPageR::CPropertyPageR(int templateId, const QString& templateCaption, QWidget* parent)
    : PropertyPage(templateId, parent)
{
    const QString s = kv::app::LoadAppString(uint32_t(templateId));
    setCaption(s.isEmpty() ? templateCaption : s);
}

bool CPropertyPageR::OnInitDialog()
{
    TranslateWindow(this, templateId());
    return true;
}
