/*
 * Hosts property pages, made by class id from a registry of factories, as tabs of a modal sheet.
 * The sheet offers each page the edited objects, wraps an accepted one in a CKvPropertyPage and
 * records the largest size asked for. The wrapper owns the page, builds its controls when the tab
 * is initialised, passes Apply on to it and turns its dirty status into the tab's modified state.
 * The objects must be set before pages are added, since a page is asked about them at that moment.
 */
#include "common/controls/CKvPropertySheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>

#include "common/strings/LocalizedStrings.h"
#include "resources/ids/Ids.h"

namespace {
// A local static is built on first use, so a factory can be registered even while the globals of
// other files are still being initialised.
std::map<std::string, PropertyPageFactory>& pageFactories()
{
    static std::map<std::string, PropertyPageFactory> factories;
    return factories;
}
}  // namespace

void RegisterPropertyPage(const std::string& classId, PropertyPageFactory factory)
{
    // A second registration under the same id replaces the first.
    pageFactories()[classId] = std::move(factory);
}

CKvPropertyPage::CKvPropertyPage(CKvPropertySheet* sheet, std::unique_ptr<IKvPropertyPage> page)
    : sheet_(sheet), page_(std::move(page))
{
}

// The page is deactivated while its site is still set, then loses the site, so that it keeps no
// pointer to this dying host.
CKvPropertyPage::~CKvPropertyPage()
{
    if (!page_) return;
    page_->Deactivate();
    page_->SetPageSite(nullptr);
}

// Runs before the tab is added: the caption and the size are taken from the page here, while its
// controls are made only in OnInitDialog.
bool CKvPropertyPage::AttachPropertyPage()
{
    page_->SetPageSite(this);
    size_ = page_->Size();
    setCaption(page_->Title());
    return true;
}

bool CKvPropertyPage::OnInitDialog()
{
    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("pageContent"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(holder);
    page_->Activate(holder, QRect(QPoint(0, 0), size_), true);
    return false;
}

bool CKvPropertyPage::OnApply()
{
    // Set before the page writes, so it also holds when the page then refuses.
    sheet_->PropertySheetApplied = true;
    if (!page_->Apply()) return false;
    return kv::framework::PropertyPage::OnApply();
}

void CKvPropertyPage::OnStatusChange(int flags)
{
    // Other status bits are ignored, and a page cannot take its dirty state back this way.
    if (flags & kPageStatusDirty) SetModified(true);
}

CKvPropertySheet::CKvPropertySheet(const QString& title, QWidget* parent) : kv::framework::PropertySheet(title, parent)
{
    setObjectName(QStringLiteral("objectPropertySheet"));
    // The Apply button applies the pages (the base's handler runs first); the
    // edited objects then show the change at once.
    if (auto* box = findChild<QDialogButtonBox*>())
        if (QPushButton* apply = box->button(QDialogButtonBox::Apply))
            connect(apply, &QPushButton::clicked, this, [this, apply] {
                // A button still enabled after the base's handler means that changes are left
                // unapplied, so the callback is held back.
                if (!apply->isEnabled() && afterApply) afterApply();
            });
}

void CKvPropertySheet::AddPropertyPages(const std::vector<std::string>& classIds)
{
    for (const std::string& id : classIds) {
        auto it = pageFactories().find(id);
        // An object may list ids for which no page was registered; they are passed over and the
        // rest keep their order.
        if (it == pageFactories().end()) continue;
        if (std::unique_ptr<IKvPropertyPage> page = it->second()) AddPropertyPage(std::move(page));
    }
}

bool CKvPropertySheet::AddPropertyPage(std::unique_ptr<IKvPropertyPage> page)
{
    if (!page || !page->SetObjects(objects)) return false;
    auto* host = new CKvPropertyPage(this, std::move(page));
    if (!host->AttachPropertyPage()) {
        delete host;
        return false;
    }
    AddPage(host);
    const QSize s = host->olePage()->Size();
    largestPageWidth = std::max(largestPageWidth, s.width());
    largestPageHeight = std::max(largestPageHeight, s.height());
    return true;
}

bool CKvPropertySheet::OnInitDialog()
{
    const bool r = kv::framework::PropertySheet::OnInitDialog();
    // The buttons speak the language package; a text it leaves empty keeps the framework's.
    if (auto* box = findChild<QDialogButtonBox*>()) {
        const std::pair<QDialogButtonBox::StandardButton, uint32_t> texts[] = {
            {QDialogButtonBox::Ok, kv::ids::IDS_BUTTON_OK},
            {QDialogButtonBox::Cancel, kv::ids::IDS_BUTTON_CANCEL},
            {QDialogButtonBox::Apply, kv::ids::IDS_APPLY},
            {QDialogButtonBox::Help, kv::ids::IDS_BUTTON_HELP}};
        for (const auto& [which, id] : texts)
            if (QPushButton* button = box->button(which))
                if (const QString text = LoadLocalizedString(id); !text.isEmpty()) button->setText(text);
    }
    // Every page fits: the sheet is as large as the largest page asks.
    if (largestPageWidth > 0 && largestPageHeight > 0) resize(sizeHint().expandedTo(QSize(largestPageWidth + 40, largestPageHeight + 90)));
    return r;
}

bool CKvPropertySheet::OnOK()
{
    if (!kv::framework::PropertySheet::OnOK()) return false;
    // Reached only when the base accepted OK; a page that refuses keeps the callback from running.
    if (afterApply) afterApply();
    return true;
}
