/*
 * Wraps a property page created by class id so that a sheet can use it like one of the program's
 * own. SetObjects creates the page on its first call, connects it to the site and reads its title
 * and size; Activate then lets it build its widget in the sheet. Status changes travel the other
 * way, from the page through the site to the sheet.
 */
#include "panes/OutsidePropertyPage.h"

#include <QDebug>
#include <QWidget>

#include "app/CKestrava3App.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"

class OutsidePropertyPage::Site : public kv::com::ComObject<IPropertyPageSite> {
public:
    IKvPropertyPageSite* host = nullptr;
    void onStatusChange(uint32_t status) override
    {
        // Only the dirty flag is passed on; other status bits, and changes that arrive before a
        // host is set, are dropped.
        if (host && (status & kPageStatusDirty)) host->OnStatusChange(kPageStatusDirty);
    }
    // The language the program runs in (its language package's).
    uint32_t localeId() override
    {
        const CKestrava3App* app = CKestrava3App::theApp();
        return app ? app->language : 1033;
    }
};

OutsidePropertyPage::OutsidePropertyPage(const CLSID& clsid) : clsid_(clsid), site_(kv::com::make<Site>()) {}

OutsidePropertyPage::~OutsidePropertyPage()
{
    if (!page_) return;
    // The page lets go of its widget, then its objects, then the site. Exceptions end here because
    // one that leaves a destructor terminates the program.
    try {
        page_->deactivate();
        page_->setObjects({});
        page_->setPageSite(nullptr);
    } catch (const std::exception& e) {
        qWarning().noquote() << "A property page failed to close:" << e.what();
    }
}

void OutsidePropertyPage::SetPageSite(IKvPropertyPageSite* site) { site_->host = site; }

bool OutsidePropertyPage::SetObjects(const std::vector<kv::com::ComPtr<IUnknown>>& objects)
{
    try {
        // The page is made once and kept, so later calls only give it new objects. It has its site
        // before it sees the first of them.
        if (!page_) {
            page_ = kv::com::createInstance<IPropertyPage>(clsid_);
            page_->setPageSite(site_.get());
        }
        // These pointers are borrowed: the caller's list holds the references during the call.
        std::vector<IUnknown*> raw;
        for (const auto& o : objects) raw.push_back(o.get());
        page_->setObjects(raw);
        const PropertyPageInfo info = page_->pageInfo();
        title_ = QString::fromStdString(info.title);
        // A page that reports no usable size keeps the default of 420 by 320.
        if (info.size.isValid() && !info.size.isEmpty()) size_ = info.size;
        return true;
    } catch (const std::exception& e) {
        // A page that cannot show these objects is left out of the sheet.
        qInfo().noquote() << "Property page" << QString::fromStdString(kv::com::toString(clsid_)) << "left out:" << e.what();
        return false;
    }
}

void OutsidePropertyPage::Activate(QWidget* parent, const QRect& rect, bool modal)
{
    if (!page_) return;
    try {
        // The page may return no widget, and then there is nothing to show.
        if (QWidget* w = page_->activate(parent, rect, modal)) w->show();
    } catch (const std::exception& e) {
        qWarning().noquote() << "A property page could not be shown:" << e.what();
    }
}

void OutsidePropertyPage::Deactivate()
{
    if (page_) page_->deactivate();
}

bool OutsidePropertyPage::Apply()
{
    if (!page_) return true;
    page_->apply();
    return true;
}
