#pragma once
// The Definition Query page of a feature layer's properties: the clause that
// limits which features the layer draws, counts and selects, typed or made
// with the Query Builder. A clause the engine's parser refuses is reported
// with the parser's words and the layer keeps its query.
#include <QPointer>

#include "common/controls/CKvPropertySheet.h"
#include "engine/carto/IFeatureLayer.h"

class QPlainTextEdit;

inline constexpr const char* kLayerDefinitionQueryPageId = "{8E725F29-7E02-454D-85B4-E307A6B6A7F1}";

class LayerDefinitionQueryPage : public KvPropertyPageBase {
public:
    // Feature layers only.
    bool SetObjects(const std::vector<kv::com::ComPtr<IUnknown>>& objects) override;
    QString Title() const override { return QStringLiteral("Definition Query"); }
    void Activate(QWidget* parent, const QRect& rect, bool modal) override;
    bool Apply() override;

private:
    void openBuilder();

    kv::com::ComPtr<IFeatureLayer> layer_;
    QPointer<QWidget> parent_;
    QPlainTextEdit* text_ = nullptr;
    bool changed_ = false;
};
