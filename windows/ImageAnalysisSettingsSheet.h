#pragma once
// The image analysis settings sheet: NDVI bands, pan-sharpening method and
// weights, band stacking method. The pages hold their values in fields that
// the caller fills before and reads after the sheet runs.
#include "platform/framework/PropertySheet.h"

class QComboBox;
class QLineEdit;
class QSpinBox;

class CIAPropNDVI : public kv::framework::PropertyPage {
    Q_OBJECT
public:
    explicit CIAPropNDVI(QWidget* parent = nullptr);
    int32_t redBand = 3;
    int32_t infraredBand = 4;
    bool OnInitDialog() override;
    bool OnApply() override;

private:
    QSpinBox* red_;
    QSpinBox* infrared_;
};

class CIAPropPanSharpen : public kv::framework::PropertyPage {
    Q_OBJECT
public:
    explicit CIAPropPanSharpen(QWidget* parent = nullptr);
    int32_t method = 2;
    double weights[4] = {0.334, 0.333, 0.333, 1.0};
    bool OnInitDialog() override;
    bool OnApply() override;

private:
    QComboBox* type_;
    QLineEdit* weightEdits_[4];
};

class CIAPropStackBands : public kv::framework::PropertyPage {
    Q_OBJECT
public:
    explicit CIAPropStackBands(QWidget* parent = nullptr);
    int32_t method = 0;
    bool OnInitDialog() override;
    bool OnApply() override;

private:
    QComboBox* method_;
};

class CIAPropSheet : public kv::framework::PropertySheet {
    Q_OBJECT
public:
    explicit CIAPropSheet(QWidget* parent = nullptr);
    ~CIAPropSheet() override;

    CIAPropNDVI ndvi;
    CIAPropPanSharpen panSharpen;
    CIAPropStackBands stackBands;

    // The page that was active when a sheet last closed (0 at start).
    static int& rememberedPage();

protected:
    bool OnInitDialog() override;
};
