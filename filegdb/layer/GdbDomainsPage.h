#pragma once
// The Domains page of a geodatabase's group layer: lists the attribute
// domains of the layer's geodatabase with their descriptions and, for the
// domain chosen, its properties and its coded values. It writes nothing back.
#include <QPointer>
#include <string>
#include <vector>

#include "engine/carto/IMapLayer.h"
#include "engine/control/IPropertyPage.h"
#include "platform/com/ComObject.h"

class QTreeWidget;

namespace kv::filegdb {

class GdbDomainsPage : public kv::com::ComObject<IPropertyPage> {
public:
    ~GdbDomainsPage() override;

    void setPageSite(IPropertyPageSite* site) override;
    QWidget* activate(QWidget* parent, const QRect& rect, bool modal) override;
    void deactivate() override;
    PropertyPageInfo pageInfo() override;
    // Needs a layer group among the objects (E_INVALIDARG otherwise).
    void setObjects(const std::vector<IUnknown*>& objects) override;
    void show(bool visible) override;
    void move(const QRect& rect) override;
    bool isPageDirty() override { return dirty_; }
    void apply() override;

private:
    void showDomain(int row);
    int32_t language();

    kv::com::ComPtr<IPropertyPageSite> site_;
    std::vector<kv::com::ComPtr<IUnknown>> objects_;
    kv::com::ComPtr<ILayerGroup> group_;
    std::vector<std::string> definitions_;
    bool dirty_ = false;
    QPointer<QWidget> widget_;
    QTreeWidget* domains_ = nullptr;
    QTreeWidget* properties_ = nullptr;
    QTreeWidget* codedValues_ = nullptr;
};

}  // namespace kv::filegdb
