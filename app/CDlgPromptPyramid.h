#pragma once
// Asks whether to build pyramids for a large raster layer (dialog 3200). The
// title names the layer and the size of its raster.
#include "app/CKvDialog.h"
#include "engine/carto/IMapLayer.h"
#include "platform/com/ComPtr.h"

class QCheckBox;

class CDlgPromptPyramid : public CKvDialog {
    Q_OBJECT
public:
    // setting is the "pyramidask" value; Yes or No with the box checked change it.
    CDlgPromptPyramid(IMapLayer* layer, int* setting, QWidget* parent = nullptr);

    // 1 Yes, -1 No, 0 Cancel.
    int answer() const { return answer_; }
    void OnYes();
    void OnNo();
    QCheckBox* rememberBox() const { return remember_; }

    // Runs the prompt modally; true builds.
    static bool Ask(IMapLayer* layer, int& setting, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;

private:
    kv::com::ComPtr<IMapLayer> layer_;
    QCheckBox* remember_ = nullptr;
    int answer_ = 0;
    int* setting_ = nullptr;
};
