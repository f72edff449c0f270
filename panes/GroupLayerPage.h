#pragma once
// The Group page of a group layer's properties: the layers it holds, top to
// bottom, each with its visibility.
#include "engine/carto/IMapLayer.h"
#include "common/controls/CKvPropertySheet.h"

class QListWidget;

inline constexpr const char* kGroupLayerPageId = "{F37D4DE8-D22B-49E3-B318-C409AD261520}";

class GroupLayerPage : public KvPropertyPageBase {
public:
    // Group layers only.
    bool SetObjects(const std::vector<kv::com::ComPtr<IUnknown>>& objects) override;
    QString Title() const override { return QStringLiteral("Group"); }
    void Activate(QWidget* parent, const QRect& rect, bool modal) override;
    bool Apply() override;

private:
    kv::com::ComPtr<ILayerGroup> group_;
    std::vector<kv::com::ComPtr<IMapLayer>> members_;
    QListWidget* list_ = nullptr;
};
