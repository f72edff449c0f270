#pragma once
// A modal property sheet hosting pages that objects list by class id: each
// page is a Qt widget behind the page interface, given the edited objects,
// activated in its tab when first shown, applied on OK or Apply, and told
// through its site when it becomes dirty (which enables Apply).
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/control/IPropertyPage.h"
#include "platform/com/ComPtr.h"
#include "platform/framework/PropertySheet.h"

// kPageStatusDirty: the status bit of the page protocol, shared with outside pages.

struct IKvPropertyPageSite {
    virtual ~IKvPropertyPageSite() = default;
    virtual void OnStatusChange(int flags) = 0;
};

class IKvPropertyPage {
public:
    virtual ~IKvPropertyPage() = default;
    virtual void SetPageSite(IKvPropertyPageSite* site) = 0;
    // False when the page cannot edit these objects (it is left out).
    virtual bool SetObjects(const std::vector<kv::com::ComPtr<IUnknown>>& objects) = 0;
    virtual QString Title() const = 0;
    virtual QSize Size() const = 0;
    // Builds the page's controls inside the parent, filled from the objects.
    virtual void Activate(QWidget* parent, const QRect& rect, bool modal) = 0;
    virtual void Deactivate() = 0;
    // Writes the controls to the objects; false (with a message shown) keeps the sheet open.
    virtual bool Apply() = 0;
};

// What most pages share: the site kept for the dirty status, a common size,
// nothing to undo on deactivation.
class KvPropertyPageBase : public IKvPropertyPage {
public:
    void SetPageSite(IKvPropertyPageSite* site) override { site_ = site; }
    QSize Size() const override { return {420, 320}; }
    void Deactivate() override {}

protected:
    void MarkDirty()
    {
        if (site_) site_->OnStatusChange(kPageStatusDirty);
    }

private:
    IKvPropertyPageSite* site_ = nullptr;
};

using PropertyPageFactory = std::function<std::unique_ptr<IKvPropertyPage>()>;
// Pages are made by class id; each page file registers its own.
void RegisterPropertyPage(const std::string& classId, PropertyPageFactory factory);

class CKvPropertySheet;

class CKvPropertyPage : public kv::framework::PropertyPage, private IKvPropertyPageSite {
public:
    CKvPropertyPage(CKvPropertySheet* sheet, std::unique_ptr<IKvPropertyPage> page);
    ~CKvPropertyPage() override;
    bool AttachPropertyPage();
    IKvPropertyPage* olePage() const { return page_.get(); }

    bool OnInitDialog() override;
    bool OnApply() override;

private:
    void OnStatusChange(int flags) override;
    CKvPropertySheet* sheet_;
    std::unique_ptr<IKvPropertyPage> page_;
    QSize size_;
};

class CKvPropertySheet : public kv::framework::PropertySheet {
public:
    explicit CKvPropertySheet(const QString& title, QWidget* parent = nullptr);

    std::vector<kv::com::ComPtr<IUnknown>> objects;
    // Set when any page was applied (OK or Apply).
    bool PropertySheetApplied = false;
    // Called after every successful Apply button or OK.
    std::function<void()> afterApply;
    int largestPageWidth = 0;
    int largestPageHeight = 0;

    // Pages of the class ids in order; ids without a page or pages that
    // refuse the objects are left out.
    void AddPropertyPages(const std::vector<std::string>& classIds);
    bool AddPropertyPage(std::unique_ptr<IKvPropertyPage> page);

protected:
    bool OnInitDialog() override;
    bool OnOK() override;
};
