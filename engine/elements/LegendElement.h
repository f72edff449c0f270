#pragma once
// A legend of its frame's map: a title, then for every visible layer, top
// to bottom, the layer's name and its legend classes (swatch and label),
// group layers with their members. The rows are read from the layers at
// each drawing; a legend whose rows do not fit its box is drawn smaller
// (its natural size is the box for its type sizes).
// The rows may flow into several columns, and layers may be left out by
// their title. Its format sets the title's place, the swatches' size and
// the rows' spacing; text symbols give the title and the rows their type.
#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QSizeF>

#include "engine/carto/ILegend.h"
#include "engine/elements/SurroundElement.h"

namespace kv::engine {

class LegendElement : public SurroundElement<CLSID_LegendElement, ILegendElement, ILegendFormat> {
public:
    void draw(IDisplay* display, ICancelTracker* tracker) override;
    // The size (page millimetres) of the legend at its type sizes and size
    // factor, in its columns: the box it takes on paper without shrinking.
    QSizeF naturalSize();
    // Takes the fewest columns in which it fits the room (page units) at its
    // type sizes, and that size from the room's top-left corner; a legend
    // that fits in no number of columns fills the room in the columns that
    // shrink it least.
    void fitInto(const WKSEnvelope& room);

    std::string title() override { return title_; }
    void setTitle(const std::string& title) override;
    int32_t rowCount() override;
    int32_t columns() override { return columns_; }
    bool setColumns(int32_t columns) override;
    std::vector<std::string> excludedLayers() override { return excluded_; }
    void setExcludedLayers(const std::vector<std::string>& names) override;

    LegendFormat format() override { return format_; }
    void setFormat(const LegendFormat& format) override;
    kv::com::ComPtr<ITextSymbol> titleSymbol() override { return titleSymbol_; }
    void setTitleSymbol(ITextSymbol* symbol) override;
    kv::com::ComPtr<ITextSymbol> itemSymbol() override { return itemSymbol_; }
    void setItemSymbol(ITextSymbol* symbol) override;

protected:
    void saveSurround(pugi::xml_node e) override;
    void loadSurround(pugi::xml_node e) override;

private:
    struct Row {
        int depth = 0;                    // group layers indent their members
        std::string text;                 // a layer's name, or empty for a class
        kv::com::ComPtr<ILegendItem> item;  // a class row's item
    };
    // Where the rows go, in tenths of a point at size factor 1.
    struct Layout {
        QFont titleFont, layerFont, classFont;
        QColor titleColor, rowColor;
        double titleHeight = 0, layerRow = 0, classRow = 0, columnWidth = 0, width = 0, height = 0;
        std::vector<double> heights;
        std::vector<size_t> breaks;
    };
    void collectRows();
    Layout layOut() const;
    // The index of the first row of each column after the first.
    std::vector<size_t> columnBreaks(const std::vector<double>& heights) const;

    std::string title_ = "Legend";
    int32_t columns_ = 1;
    std::vector<std::string> excluded_;
    LegendFormat format_;
    kv::com::ComPtr<ITextSymbol> titleSymbol_, itemSymbol_;
    std::vector<Row> rows_;  // kept between drawings so rows reuse their room
};

}  // namespace kv::engine
