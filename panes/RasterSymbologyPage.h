#pragma once
// The Symbology page of a raster layer's properties: how the cells become
// colours. Three bands as red, green and blue; one band stretched through a
// colour ramp; a colour per distinct value; or a colour per class of values.
// Apply gives the layer a new renderer; opening shows the current one.
#include <limits>
#include <utility>
#include <vector>

#include "common/controls/CKvPropertySheet.h"
#include "engine/carto/IRasterLayer.h"

class ColorRampCombo;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;

inline constexpr const char* kRasterSymbologyPageId = "{D33FEFF4-F057-47D2-B94F-896C98A3460B}";

class RasterSymbologyPage : public KvPropertyPageBase {
public:
    enum Kind { kRgb,
                kStretched,
                kUnique,
                kClassified };
    // Distinct values the unique-value view lists at most.
    static constexpr size_t kMaxUniqueValues = 1024;
    // Cells read (spread over the raster) to find class breaks.
    static constexpr int64_t kClassSampleCells = 250000;

    // Raster layers whose raster could be read only.
    bool SetObjects(const std::vector<kv::com::ComPtr<IUnknown>>& objects) override;
    QString Title() const override { return QStringLiteral("Symbology"); }
    QSize Size() const override { return {480, 400}; }
    void Activate(QWidget* parent, const QRect& rect, bool modal) override;
    bool Apply() override;

private:
    using ValueColors = std::vector<std::pair<double, uint32_t>>;
    QWidget* buildRgb(QWidget* parent);
    QWidget* buildStretched(QWidget* parent);
    QWidget* buildUnique(QWidget* parent);
    QWidget* buildClassified(QWidget* parent);
    QComboBox* bandCombo(QWidget* parent, const char* name);
    void stretchRow(QWidget* parent, class QFormLayout* form, const char* typeName, const char* deviationsName,
                    QComboBox*& type, QDoubleSpinBox*& deviations);
    void showCurrent();
    void changed();
    // Reads the distinct values of the chosen band; false (with a message) when it cannot.
    bool addAllValues();
    bool classify();
    void recolorUnique();
    void recolorClasses();
    void listValues();
    void listClasses();
    kv::com::ComPtr<IRasterRenderer> makeRenderer();
    int currentKind() const;

    kv::com::ComPtr<IRasterLayer> layer_;
    QWidget* parent_ = nullptr;
    QComboBox* kind_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QComboBox* rgbBands_[3] = {};
    QComboBox* rgbStretch_ = nullptr;
    QDoubleSpinBox* rgbDeviations_ = nullptr;
    QComboBox* stretchBand_ = nullptr;
    ColorRampCombo* stretchRamp_ = nullptr;
    QComboBox* stretchType_ = nullptr;
    QDoubleSpinBox* stretchDeviations_ = nullptr;
    QComboBox* uniqueBand_ = nullptr;
    ColorRampCombo* uniqueRamp_ = nullptr;
    QTreeWidget* uniqueList_ = nullptr;
    ValueColors unique_;
    QComboBox* classBand_ = nullptr;
    QComboBox* classMethod_ = nullptr;
    QSpinBox* classCount_ = nullptr;
    ColorRampCombo* classRamp_ = nullptr;
    QTreeWidget* classList_ = nullptr;
    double classMinimum_ = 0;
    // The lowest break of the classes the layer came with; new breaks start
    // open below.
    double classLowest_ = std::numeric_limits<double>::lowest();
    ValueColors classes_;
    bool filling_ = false;
    bool changed_ = false;
};
