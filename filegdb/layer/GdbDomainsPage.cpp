/*
 * Builds a read-only property page with three lists: the domains of a geodatabase, and the
 * properties and coded values of the domain selected. Activation needs a site; it takes the
 * workspace from the layer group found among the objects, keeps the domain definitions in list
 * order, and selects the first row, which fills the two lower lists. Each later selection parses
 * the kept definition again instead of asking the workspace. Showing and moving need an active
 * page, and deactivation destroys its widgets.
 */
#include "filegdb/layer/GdbDomainsPage.h"

#include <QHeaderView>
#include <algorithm>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/formats/IGdbWorkspace.h"
#include "filegdb/layer/GdbDomainView.h"
#include "filegdb/layer/ModuleLanguage.h"
#include "platform/com/ComError.h"

namespace kv::filegdb {

namespace {

QTreeWidget* domainsPageList(QWidget* parent, const char* name, bool header)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
    // Rows must stay in insertion order, because a row's index in the domain list is also its
    // index in definitions_.
    list->setSortingEnabled(false);
    list->setHeaderHidden(!header);
    list->setColumnCount(2);
    return list;
}

}  // namespace

// Covers a page released while still active, so its widgets do not outlive the object their
// selection handler calls.
GdbDomainsPage::~GdbDomainsPage() { deactivate(); }

// Keeps the low 16 bits of the locale, the language part: 0x10407 gives 0x0407, or 1031. Without a
// site it falls back to 1033, US English.
int32_t GdbDomainsPage::language() { return site_ ? int32_t(site_->localeId() & 0xFFFF) : 1033; }

void GdbDomainsPage::setPageSite(IPropertyPageSite* site)
{
    // A null site is accepted at any time and clears the old one, which is how a page can be given
    // another.
    if (site && site_) throw kv::com::ComError(E_UNEXPECTED, IPropertyPage::iid, "The Domains page has a site already.");
    site_ = site;
}

void GdbDomainsPage::setObjects(const std::vector<IUnknown*>& objects)
{
    if (objects.empty()) {
        objects_.clear();
        return;
    }
    if (!group_)
        for (IUnknown* o : objects)
            if ((group_ = kv::com::query<ILayerGroup>(o))) break;
    if (!group_)
        throw kv::com::ComError(E_INVALIDARG, IPropertyPage::iid, "The Domains page shows the domains of a layer group.");
    // Reached only when a group is known, so a refused call leaves the former objects in place.
    objects_.assign(objects.begin(), objects.end());
}

PropertyPageInfo GdbDomainsPage::pageInfo()
{
    const ModuleLanguageSetup setup = ModuleLanguage::installedSetup(language());
    QString title = ModuleLanguage::instance().text(kGdbStrDomains, setup);
    if (title.isEmpty()) title = ModuleLanguage::ownText(kGdbStrDomains);
    // The page's 270 x 240 dialog units at the usual dialog font.
    return {title.toStdString(), QSize(405, 390)};
}

QWidget* GdbDomainsPage::activate(QWidget* parent, const QRect& rect, bool)
{
    if (!site_) throw kv::com::ComError(E_UNEXPECTED, IPropertyPage::iid, "The Domains page has no site.");
    if (widget_) return widget_;
    const ModuleLanguageSetup setup = ModuleLanguage::installedSetup(language());
    ModuleLanguage& texts = ModuleLanguage::instance();
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("gdbDomainsPage"));
    auto* layout = new QVBoxLayout(page);
    domains_ = domainsPageList(page, "control203", true);
    auto* propertiesLabel = new QLabel(texts.text(kGdbStrDomainProperties, setup), page);
    propertiesLabel->setObjectName(QStringLiteral("control201"));
    properties_ = domainsPageList(page, "control204", false);
    auto* codedLabel = new QLabel(texts.text(kGdbStrCodedValues, setup), page);
    codedLabel->setObjectName(QStringLiteral("control202"));
    codedValues_ = domainsPageList(page, "control205", true);
    // The stretch factors share the height left by the labels: 386 pixels split into about 138,
    // 118 and 130.
    layout->addWidget(domains_, 69);
    layout->addWidget(propertiesLabel);
    layout->addWidget(properties_, 59);
    layout->addWidget(codedLabel);
    layout->addWidget(codedValues_, 65);
    texts.translateDialog(page, kGdbDomainsDialogId, setup);
    page->setGeometry(rect);
    widget_ = page;

    domains_->setHeaderLabels({texts.text(kGdbStrDomainName, setup), texts.text(kGdbStrDescription, setup)});
    codedValues_->setHeaderLabels({texts.text(kGdbStrCode, setup), texts.text(kGdbStrDescription, setup)});
    // About a third of the page, but at least 60 pixels: a width of 405 gives 407 / 3 - 10 = 125,
    // while 200 gives 57 and is raised to 60.
    const int w = (rect.width() + 2) / 3 - 10;
    for (QTreeWidget* list : {domains_, properties_, codedValues_}) list->setColumnWidth(0, std::max(w, 60));

    // The domains of the layer's geodatabase, read once per activation.
    std::vector<std::string> names;
    kv::com::ComPtr<IGDBWorkspace> workspace;
    if (auto gdb = group_.query<IGDBGroupLayer>()) workspace = gdb->workspace();
    if (workspace) names = workspace->domainNames();
    definitions_.assign(names.size(), std::string());
    for (size_t i = 0; i < names.size(); ++i) {
        definitions_[i] = workspace->domainDefinition(names[i]);
        auto* row = new QTreeWidgetItem(domains_);
        row->setText(0, QString::fromStdString(names[i]));
        const GdbDomainView view = describeGdbDomain(definitions_[i]);
        // A definition that cannot be read still keeps its row, with a blank description, so the
        // rows and definitions_ stay aligned.
        if (view.loaded) row->setText(1, QString::fromStdString(view.description));
    }
    // Connected before the first row is made current below, since that change is what fills the
    // lower lists.
    QObject::connect(domains_, &QTreeWidget::currentItemChanged, page, [this](QTreeWidgetItem* now) {
        if (now) showDomain(domains_->indexOfTopLevelItem(now));
    });
    if (!definitions_.empty()) {
        domains_->setCurrentItem(domains_->topLevelItem(0));
        domains_->topLevelItem(0)->setSelected(true);
    }
    return page;
}

void GdbDomainsPage::showDomain(int row)
{
    // Cleared before the range check, so an invalid row leaves both lists empty instead of showing
    // the previous domain.
    properties_->clear();
    codedValues_->clear();
    if (row < 0 || size_t(row) >= definitions_.size()) return;
    const GdbDomainView view = describeGdbDomain(definitions_[size_t(row)]);
    for (const auto& [name, value] : view.properties) {
        auto* item = new QTreeWidgetItem(properties_);
        item->setText(0, QString::fromStdString(name));
        item->setText(1, QString::fromStdString(value));
    }
    for (const auto& [code, name] : view.codedValues) {
        auto* item = new QTreeWidgetItem(codedValues_);
        item->setText(0, QString::fromStdString(code));
        item->setText(1, QString::fromStdString(name));
    }
}

void GdbDomainsPage::deactivate()
{
    // The QPointer turns null if the parent has already destroyed the page, which prevents a
    // second delete.
    if (widget_) delete widget_.data();
    widget_ = nullptr;
    // The lists are children of the page and were destroyed with it.
    domains_ = properties_ = codedValues_ = nullptr;
}

void GdbDomainsPage::show(bool visible)
{
    if (!widget_) throw kv::com::ComError(E_UNEXPECTED, IPropertyPage::iid, "The Domains page is not active.");
    widget_->setVisible(visible);
}

void GdbDomainsPage::move(const QRect& rect)
{
    if (!widget_) throw kv::com::ComError(E_UNEXPECTED, IPropertyPage::iid, "The Domains page is not active.");
    // Only the page is resized; the first columns keep the width computed at activation.
    widget_->setGeometry(rect);
}

void GdbDomainsPage::apply()
{
    // Nothing to write: the page only shows the geodatabase's domains.
    dirty_ = false;
}

}  // namespace kv::filegdb
