#pragma once
// The Symbology page of a feature layer's properties: one symbol for every
// feature, a symbol for each value of up to three fields, graduated colours
// for classes of a numeric field (normalised by another or not), charts of
// several numeric fields, or dots standing for their values. The page works on
// its own copy of the classes and charts; Apply gives the layer a new renderer
// built from them, Cancel leaves the layer's renderer as it was, and a page
// shown without a change leaves it the very same.
#include <QPointer>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "engine/carto/IChartRenderers.h"
#include "engine/carto/IFeatureLayer.h"
#include "common/controls/CKvPropertySheet.h"

class CSymbolButton;
class ColorRampCombo;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class SymbolFieldList;

inline constexpr const char* kLayerSymbologyPageId = "{1FB1C115-F9AB-4FCD-9D71-D4A7B41B962E}";

class LayerSymbologyPage : public KvPropertyPageBase {
public:
    // The kinds of drawing, in the order of the page's list.
    enum Kind { kSingleSymbol = 0,
                kUniqueValues = 1,
                kGraduatedColours = 2,
                kCharts = 3,
                kDotDensity = 4 };

    // How the page asks for a symbol of a kind ("MarkSymbol", "LineSymbol",
    // "FillSymbol"): the new symbol, current when unchanged, none when
    // cancelled. Without it the page opens the symbol selector itself.
    std::function<kv::com::ComPtr<ISymbol>(QWidget* parent, const std::string& kind, ISymbol* current)> selectSymbol;

    // Feature layers only.
    bool SetObjects(const std::vector<kv::com::ComPtr<IUnknown>>& objects) override;
    QString Title() const override { return QStringLiteral("Symbology"); }
    QSize Size() const override { return {600, 400}; }
    void Activate(QWidget* parent, const QRect& rect, bool modal) override;
    bool Apply() override;

private:
    struct ValueClass {
        std::string value;
        QString label;
        kv::com::ComPtr<ISymbol> symbol;
    };
    struct BreakClass {
        double upper = 0;
        QString label;
        kv::com::ComPtr<ISymbol> symbol;
        bool ownLabel = false;  // typed by the user: kept when the bounds move
    };

    QWidget* buildSinglePage();
    QWidget* buildUniquePage();
    QWidget* buildGraduatedPage();
    QWidget* buildChartPage();
    QWidget* buildDotPage();
    void loadRenderer();
    void changed();
    void setKind(int kind);
    kv::com::ComPtr<ISymbol> chooseSymbol(ISymbol* current);
    kv::com::ComPtr<ISymbol> chooseSymbolOf(const std::string& kind, ISymbol* current);
    CSymbolButton* symbolButton(QWidget* page, const char* name, const std::string& kind);
    kv::com::ComPtr<ISymbol> templateSymbol();

    // Unique values.
    std::string uniqueFields() const;
    void fillValueList();
    void addAllValues();
    void removeValues(bool all);
    void recolourValues();
    void onValueDoubleClicked(QTreeWidgetItem* item, int column);
    void onValueEdited(QTreeWidgetItem* item, int column);

    // Graduated colours.
    bool readNumbers(const std::string& field);
    void classify();
    void relabelClasses();
    void fillClassList();
    void recolourClasses();
    void onClassDoubleClicked(QTreeWidgetItem* item, int column);
    void onClassEdited(QTreeWidgetItem* item, int column);
    bool setUpperBound(int row, const QString& text);
    QString rangeText(int row) const;

    // Charts and dots: the controls show the page's copy of the renderer and
    // every change is written into it.
    void showChart();
    void storeChart();
    void readChartMaximum();
    void showDots();
    void storeDots();

    kv::com::ComPtr<IFeatureLayer> layer_;
    kv::com::ComPtr<IFeatureClass> class_;
    std::string symbolKind_;
    QPointer<QWidget> parent_;
    int kind_ = kSingleSymbol;
    bool changed_ = false;
    bool filling_ = false;  // the page fills its own controls: no change to tell

    QListWidget* kinds_ = nullptr;
    QStackedWidget* stack_ = nullptr;

    CSymbolButton* singleSymbol_ = nullptr;
    QLineEdit* singleLabel_ = nullptr;

    QComboBox* uniqueField_ = nullptr;
    QComboBox* uniqueField2_ = nullptr;
    QComboBox* uniqueField3_ = nullptr;
    ColorRampCombo* uniqueRamp_ = nullptr;
    QTreeWidget* valueList_ = nullptr;
    std::vector<ValueClass> values_;
    ValueClass others_;
    bool useOthers_ = true;

    QComboBox* classField_ = nullptr;
    QComboBox* classNormalization_ = nullptr;
    QComboBox* method_ = nullptr;
    QSpinBox* classCount_ = nullptr;
    ColorRampCombo* classRamp_ = nullptr;
    QTreeWidget* classList_ = nullptr;
    double minimum_ = 0;
    std::vector<BreakClass> breaks_;
    // The numbers of the field last read (field/normalisation), kept while only the method or count changes.
    std::string numbersField_;
    std::vector<double> numbers_;

    kv::com::ComPtr<IChartRenderer> chart_;
    QComboBox* chartKind_ = nullptr;
    SymbolFieldList* chartFields_ = nullptr;
    ColorRampCombo* chartRamp_ = nullptr;
    QDoubleSpinBox* chartSize_ = nullptr;
    QComboBox* chartSizeMode_ = nullptr;
    QComboBox* chartSizeField_ = nullptr;
    QDoubleSpinBox* chartMaximum_ = nullptr;
    QComboBox* chartNormalization_ = nullptr;
    QDoubleSpinBox* barWidth_ = nullptr;
    QDoubleSpinBox* barGap_ = nullptr;
    QDoubleSpinBox* startAngle_ = nullptr;
    QCheckBox* chartOutlineOn_ = nullptr;
    CSymbolButton* chartOutline_ = nullptr;
    QCheckBox* chartBackgroundOn_ = nullptr;
    CSymbolButton* chartBackground_ = nullptr;

    kv::com::ComPtr<IDotDensityRenderer> dots_;
    SymbolFieldList* dotFields_ = nullptr;
    QDoubleSpinBox* dotValue_ = nullptr;
    QDoubleSpinBox* dotSize_ = nullptr;
    QCheckBox* dotBackgroundOn_ = nullptr;
    CSymbolButton* dotBackground_ = nullptr;
};
