#pragma once
// A property page of an outside component (made by class id through the
// class registry) in the program's property sheets: the page builds its own
// widget inside the sheet's tab and reports its status through this site.
#include "common/controls/CKvPropertySheet.h"
#include "engine/control/IPropertyPage.h"

class OutsidePropertyPage : public IKvPropertyPage {
public:
    // The page of clsid; a class that cannot be made leaves the page out.
    explicit OutsidePropertyPage(const CLSID& clsid);
    ~OutsidePropertyPage() override;

    void SetPageSite(IKvPropertyPageSite* site) override;
    // False when the page cannot be made or refuses the objects.
    bool SetObjects(const std::vector<kv::com::ComPtr<IUnknown>>& objects) override;
    QString Title() const override { return title_; }
    QSize Size() const override { return size_; }
    void Activate(QWidget* parent, const QRect& rect, bool modal) override;
    void Deactivate() override;
    bool Apply() override;

private:
    class Site;
    CLSID clsid_;
    kv::com::ComPtr<IPropertyPage> page_;
    kv::com::ComPtr<Site> site_;
    QString title_;
    QSize size_{420, 320};
};
