#pragma once
// The General page of a layer's properties: name, visibility, description and
// the scale range in which the layer draws (with buttons taking the map's
// current scale).
#include <QPointer>
#include <functional>

#include "engine/carto/IMapLayer.h"
#include "common/controls/CKvPropertySheet.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

inline constexpr const char* kLayerGeneralPageId = "{F91D03D1-9115-4BDE-BA0D-CDE9CAEA154E}";

class LayerGeneralPage : public KvPropertyPageBase {
public:
    // The map's current scale denominator (0 when there is no map).
    std::function<double()> currentScale;

    bool SetObjects(const std::vector<kv::com::ComPtr<IUnknown>>& objects) override;
    QString Title() const override;
    void Activate(QWidget* parent, const QRect& rect, bool modal) override;
    bool Apply() override;

private:
    kv::com::ComPtr<IMapLayer> layer_;
    QPointer<QWidget> parent_;
    QLineEdit* name_ = nullptr;
    QCheckBox* visible_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QRadioButton* allScales_ = nullptr;
    QRadioButton* limited_ = nullptr;
    QLineEdit* outBeyond_ = nullptr;
    QLineEdit* inBeyond_ = nullptr;
};
