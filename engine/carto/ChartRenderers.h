/*
 * Declares two renderers whose symbol for a feature depends on that feature's attribute values.
 * Both hold their fields in a SymbolFields list, which also handles index checks, the joined names
 * and the XML form. FeatureDrawer calls prepare with the feature class first, then requiredFields
 * to decide what to read, then symbols to set up drawing, and finally symbolFor as features
 * arrive.
 */
#pragma once
// Chart and dot-density renderers. Each hands out one drawing mark of its own
// that it fills with the values of the feature being drawn, so that drawing
// allocates nothing per feature.
#include <vector>

#include "engine/carto/FeatureRenderers.h"
#include "engine/carto/IChartRenderers.h"

namespace kv::engine {

// Incomplete in this header, as is DotMark. Keep the renderers' constructors and destructors out
// of line, where the full types can be seen, because releasing a ComPtr member needs them.
class ChartMark;
class DotMark;

// The fields a chart or dot renderer draws, each with its symbol.
template <class Symbol>
struct SymbolFields {
    struct Field {
        std::string name;
        kv::com::ComPtr<Symbol> symbol;
    };
    // A field's position here is the index callers pass. at() returns references into this vector,
    // so adding or replacing fields invalidates them.
    std::vector<Field> fields;

    int32_t count() const { return static_cast<int32_t>(fields.size()); }
    // Out of range: E_INVALIDARG with the renderer's interface.
    Field& at(int32_t index, const IID& iid);
    // The names separated by commas.
    std::string names() const;
    void save(pugi::xml_node e) const;
    // Read whole before anything is kept.
    static std::vector<Field> load(pugi::xml_node e);
};

class ChartRenderer : public RendererBase<CLSID_ChartRenderer, IChartRenderer> {
public:
    ChartRenderer();
    ~ChartRenderer() override;

    void prepare(IFeatureClass* featureClass) override;
    // The one mark is refilled on the next call, so draw the result before asking for another
    // feature's symbol.
    ISymbol* symbolFor(IFeature* feature) override;
    // FeatureDrawer calls setupDraw on what this returns and resetDraw at the end. When exactly
    // one symbol comes back, it also skips single points that fall on a pixel already taken.
    std::vector<kv::com::ComPtr<ISymbol>> symbols() override;
    // FeatureDrawer adds these names to the shape field to choose what is read. If the text is
    // empty, it asks symbolFor once for streamed features and reuses that symbol for the rest.
    std::string requiredFields() override;

    int32_t chartKind() override { return kind_; }
    void setChartKind(int32_t kind) override;
    int32_t fieldCount() override { return fields_.count(); }
    std::string fieldName(int32_t index) override { return fields_.at(index, IChartRenderer::iid).name; }
    // The returned ComPtr holds its own reference, so the symbol outlives its removal from the
    // list.
    kv::com::ComPtr<IFillSymbol> fieldSymbol(int32_t index) override { return fields_.at(index, IChartRenderer::iid).symbol; }
    void setFieldSymbol(int32_t index, IFillSymbol* symbol) override;
    void addField(const std::string& name, IFillSymbol* symbol) override;
    void removeAllFields() override;
    double chartSize() override { return size_; }
    void setChartSize(double points) override;
    int32_t sizeMode() override { return sizeMode_; }
    void setSizeMode(int32_t mode) override;
    double maximumValue() override { return maximum_; }
    void setMaximumValue(double value) override;
    std::string sizeField() override { return sizeField_; }
    void setSizeField(const std::string& name) override;
    std::string normalizationField() override { return normalization_; }
    void setNormalizationField(const std::string& name) override;
    double barWidth() override { return barWidth_; }
    void setBarWidth(double points) override;
    double barGap() override { return barGap_; }
    void setBarGap(double points) override;
    double startAngle() override { return startAngle_; }
    void setStartAngle(double degrees) override;
    kv::com::ComPtr<ILineSymbol> chartOutline() override { return outline_; }
    void setChartOutline(ILineSymbol* line) override;
    kv::com::ComPtr<IFillSymbol> backgroundSymbol() override { return background_; }
    void setBackgroundSymbol(IFillSymbol* fill) override;

    void Load(pugi::xml_node e) override;
    void Save(pugi::xml_node e) override;

private:
    // Until changed, a renderer is a pie of fixed size 32 with no fields.
    int32_t kind_ = kChartPie;
    SymbolFields<IFillSymbol> fields_;
    double size_ = 32;
    int32_t sizeMode_ = kChartSizeFixed;
    double maximum_ = 0;
    std::string sizeField_, normalization_;
    double barWidth_ = 6, barGap_ = 0;
    double startAngle_ = 90;
    kv::com::ComPtr<ILineSymbol> outline_;
    kv::com::ComPtr<IFillSymbol> background_;

    std::vector<int32_t> fieldIndexes_;
    // No zero-based position equals -1, so an unset index cannot be mistaken for the first field.
    int32_t sizeIndex_ = -1, normalizationIndex_ = -1;
    kv::com::ComPtr<ChartMark> mark_;
};

// Shares the field list and call order of ChartRenderer, but its entries carry marker symbols, and
// a dot value takes the place of the size and bar settings.
class DotDensityRenderer : public RendererBase<CLSID_DotDensityRenderer, IDotDensityRenderer> {
public:
    DotDensityRenderer();
    ~DotDensityRenderer() override;

    void prepare(IFeatureClass* featureClass) override;
    ISymbol* symbolFor(IFeature* feature) override;
    std::vector<kv::com::ComPtr<ISymbol>> symbols() override;
    std::string requiredFields() override;

    int32_t fieldCount() override { return fields_.count(); }
    std::string fieldName(int32_t index) override { return fields_.at(index, IDotDensityRenderer::iid).name; }
    kv::com::ComPtr<IMarkerSymbol> dotSymbol(int32_t index) override
    {
        return fields_.at(index, IDotDensityRenderer::iid).symbol;
    }
    void setDotSymbol(int32_t index, IMarkerSymbol* symbol) override;
    void addField(const std::string& name, IMarkerSymbol* symbol) override;
    void removeAllFields() override;
    double dotValue() override { return dotValue_; }
    void setDotValue(double value) override;
    kv::com::ComPtr<IFillSymbol> backgroundSymbol() override { return background_; }
    void setBackgroundSymbol(IFillSymbol* fill) override;

    void Load(pugi::xml_node e) override;
    void Save(pugi::xml_node e) override;

private:
    SymbolFields<IMarkerSymbol> fields_;
    double dotValue_ = 1;
    kv::com::ComPtr<IFillSymbol> background_;

    std::vector<int32_t> fieldIndexes_;
    // Holds a reference of its own, since symbolFor gives callers only a raw pointer.
    kv::com::ComPtr<DotMark> mark_;
};

}  // namespace kv::engine
