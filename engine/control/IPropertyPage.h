#pragma once
// Property pages of outside objects (the system's property-page protocol): a
// page is told its site and the objects it edits, then activated inside a
// parent widget, where it builds its own widget; the host shows, moves, applies
// and finally deactivates it.
#include <cstdint>
#include <string>
#include <vector>

#include <QRect>
#include <QSize>

#include "platform/com/ComPtr.h"
#include "platform/com/Guid.h"

class QWidget;

struct PropertyPageInfo {
    std::string title;
    // The size the page wants, in pixels.
    QSize size;
};

// Status bits a page reports to its site.
enum PropertyPageStatus : uint32_t {
    kPageStatusDirty = 0x1,
    kPageStatusValidate = 0x2,
};

struct IPropertyPageSite : IUnknown {
    static constexpr IID iid = kv::com::guid("{B196B28C-BAB4-101A-B69C-00AA00341D07}");
    using Base = IUnknown;

    // The page changed (PropertyPageStatus bits): a host enables Apply on dirty.
    virtual void onStatusChange(uint32_t status) = 0;
    // The language the page should speak (a Windows language identifier).
    virtual uint32_t localeId() = 0;
};

struct IPropertyPage : IUnknown {
    static constexpr IID iid = kv::com::guid("{B196B28D-BAB4-101A-B69C-00AA00341D07}");
    using Base = IUnknown;

    // The site, or none to let go of it.
    virtual void setPageSite(IPropertyPageSite* site) = 0;
    // Builds the page's widget as a child of parent at rect; modal when it
    // sits in a modal dialog. Answers the widget (none when it failed).
    virtual QWidget* activate(QWidget* parent, const QRect& rect, bool modal) = 0;
    // Destroys the page's widget; the page may be activated again.
    virtual void deactivate() = 0;
    virtual PropertyPageInfo pageInfo() = 0;
    // The objects the page edits (none: forget them).
    virtual void setObjects(const std::vector<IUnknown*>& objects) = 0;
    virtual void show(bool visible) = 0;
    virtual void move(const QRect& rect) = 0;
    virtual bool isPageDirty() = 0;
    // Writes the page's values into its objects.
    virtual void apply() = 0;
};
