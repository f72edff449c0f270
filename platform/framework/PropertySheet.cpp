/*
 * Sets up the pages of a tabbed dialog lazily: a page's OnInitDialog runs when its tab first
 * becomes current, and Apply, OK and Cancel pass over pages not reached yet. A page has the same
 * index in pages_ as on tabs_, so AddPage must fill both. OK and Apply both go through applyAll,
 * and a refusal there keeps the sheet open.
 */
#include "platform/framework/PropertySheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv::framework {

PropertyPage::PropertyPage(int templateId, QWidget* parent) : QWidget(parent), templateId_(templateId) {}

void PropertyPage::SetModified(bool on)
{
    modified_ = on;
    Q_EMIT modifiedChanged(on);
}

void PropertyPage::ensureInitialised()
{
    if (initialised_) return;
    // Set before the call, so an OnInitDialog that comes back here does not run twice.
    initialised_ = true;
    OnInitDialog();
}

PropertySheet::PropertySheet(const QString& caption, QWidget* parent, int startPage)
    : Dialog(0, parent), tabs_(new QTabWidget(this)), startPage_(startPage)
{
    setWindowTitle(caption);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    apply_ = box->button(QDialogButtonBox::Apply);
    apply_->setEnabled(false);
    connect(box, &QDialogButtonBox::accepted, this, &PropertySheet::accept);
    connect(box, &QDialogButtonBox::rejected, this, &PropertySheet::reject);
    connect(apply_, &QPushButton::clicked, this, [this] {
        if (applyAll()) apply_->setEnabled(false);
    });
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) {
        if (i >= 0 && size_t(i) < pages_.size()) pages_[size_t(i)]->ensureInitialised();
    });
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(tabs_);
    lay->addWidget(box);
}

void PropertySheet::AddPage(PropertyPage* page)
{
    // Must precede addTab: the first tab added becomes current at once, and the currentChanged
    // handler then looks for its page in pages_.
    pages_.push_back(page);
    tabs_->addTab(page, page->caption());
    connect(page, &PropertyPage::modifiedChanged, this, [this](bool on) {
        if (on) apply_->setEnabled(true);
    });
}

int PropertySheet::GetActiveIndex() const { return tabs_->currentIndex(); }

void PropertySheet::SetActivePage(int i)
{
    if (i >= 0 && i < tabs_->count()) tabs_->setCurrentIndex(i);
}

bool PropertySheet::OnInitDialog()
{
    // Picks up captions changed since AddPage.
    for (size_t i = 0; i < pages_.size(); ++i) tabs_->setTabText(int(i), pages_[i]->caption());
    SetActivePage(startPage_);
    // Selecting the tab that is already current emits no currentChanged, so the start page is
    // initialised explicitly.
    if (PropertyPage* p = tabs_->currentIndex() >= 0 ? pages_[size_t(tabs_->currentIndex())] : nullptr)
        p->ensureInitialised();
    return true;
}

bool PropertySheet::applyAll()
{
    // Pages apply in tab order without rollback: if page 1 refuses, page 0 has already applied,
    // tab 1 comes to the front and applied is not emitted.
    for (size_t i = 0; i < pages_.size(); ++i) {
        PropertyPage* p = pages_[i];
        if (p->initialised() && !p->OnApply()) {
            tabs_->setCurrentIndex(int(i));
            return false;
        }
    }
    Q_EMIT applied();
    return true;
}

bool PropertySheet::OnOK() { return applyAll(); }

void PropertySheet::OnCancel()
{
    for (PropertyPage* p : pages_)
        if (p->initialised()) p->OnCancel();
    Dialog::OnCancel();
}

}  // namespace kv::framework
