#pragma once
// Asks whether to build pyramids for a large raster layer (dialog 3200).
#include <QDialog>

#include "engine/carto/IMapLayer.h"
#include "platform/com/ComPtr.h"

class QCheckBox;

class CDlgPromptPyramid : public QDialog {
    Q_OBJECT
public:
    CDlgPromptPyramid(IMapLayer* layer, int columns, int rows, QWidget* parent = nullptr);

    // 1 Yes, -1 No, 0 Cancel.
    int answer() const { return answer_; }
    void OnYes();
    void OnNo();
    QCheckBox* rememberBox() const { return remember_; }

    // Runs the prompt through the dialog seam; true builds. setting is the
    // "pyramidask" value, changed when the user asked to be remembered.
    static bool Ask(IMapLayer* layer, int columns, int rows, int& setting, QWidget* parent = nullptr);

private:
    kv::com::ComPtr<IMapLayer> layer_;
    QCheckBox* remember_ = nullptr;
    int answer_ = 0;
    int* setting_ = nullptr;
};
