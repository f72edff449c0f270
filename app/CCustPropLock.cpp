/*
 * Shows whether a customisation lock is set and lets the user set or remove it. An empty stored
 * string means no lock, and no other flag on the page repeats that state. Both handlers change the
 * shared lock object, mark the document as modified and then call showState to bring the text and
 * the button up to date.
 */
#include "app/CCustPropLock.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AppStrings.h"
#include "app/CDlgPassword.h"
#include "app/CustomizationLock.h"
#include "common/text/StoredPassword.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/Document.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::framework::setControlId;
using namespace kv::ids;

CCustPropLock::CCustPropLock(CustomizationLock& programLock, kv::framework::Document& document, QWidget* parent)
    : CPropertyPageR(IDD_CUST_LOCK, QStringLiteral("Lock"), parent), lock_(programLock), document_(document), text_(new QLabel(this)),
      remove_(new QPushButton(kv::app::LoadAppString(IDS_REMOVE_LOCK), this))
{
    // Needs no member, because this button stays enabled in both states; only remove_ is switched.
    auto* lock = new QPushButton(kv::app::LoadAppString(IDS_LOCK_CUSTOMIZATION_BUTTON), this);
    setControlId(lock, 5601);
    setControlId(text_, 5602);
    text_->setWordWrap(true);
    connect(lock, &QPushButton::clicked, this, [this] { OnLockCustomization(); });
    connect(remove_, &QPushButton::clicked, this, [this] { OnRemoveLock(); });
    auto* box = new QVBoxLayout(this);
    box->addWidget(text_);
    box->addWidget(lock, 0, Qt::AlignLeft);
    box->addWidget(remove_, 0, Qt::AlignLeft);
    box->addStretch();
}

bool CCustPropLock::OnInitDialog()
{
    CPropertyPageR::OnInitDialog();
    showState();
    return true;
}

void CCustPropLock::showState()
{
    const bool locked = !lock_.stored.isEmpty();
    text_->setText(kv::app::LoadAppString(locked ? IDS_LOCK_PAGE_LOCKED : IDS_LOCK_PAGE_UNLOCKED));
    remove_->setEnabled(locked);
}

void CCustPropLock::OnLockCustomization()
{
    CDlgPassword dlg(1, this);
    // Any result other than OK leaves the lock and the document's modified flag as they were.
    if (dlg.DoModal() != kv::framework::IDOK) return;
    lock_.stored = EncodeStoredPassword(dlg.m_password);
    // Left set, the flag would carry over from the previous lock to the new password.
    lock_.opened = 0;
    document_.SetModifiedFlag(true);
    showState();
}

void CCustPropLock::OnRemoveLock()
{
    // Emptying the string is the whole removal; showState then reads the lock as absent and
    // disables Remove.
    lock_.stored.clear();
    document_.SetModifiedFlag(true);
    showState();
}
