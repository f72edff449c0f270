#include "engine/elements/LegendElement.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

namespace kv::engine {

namespace {

// Sizes in tenths of a point at size factor 1.
constexpr double kMargin = 40;
constexpr double kTitleType = 120;
constexpr double kLayerType = 90;
constexpr double kClassType = 80;
constexpr double kIndent = 60;
constexpr double kSwatchWidth = 200;
constexpr double kGap = 40;
constexpr double kColumnGap = 120;
// Tenths of a point in one pixel of 1/96 inch, the unit symbols draw in.
constexpr double kUnitsPerSymbolPixel = 720.0 / 96.0;
// Deeper group nesting than this is drawn at this depth.
constexpr int kMaxDepth = 8;

QFont legendFont(double size, bool bold)
{
    QFont f(QStringLiteral("Sans Serif"));
    f.setPixelSize(int(size));
    f.setBold(bold);
    return f;
}

}  // namespace

void LegendElement::setTitle(const std::string& title)
{
    title_ = title;
    dirty_ = true;
}

bool LegendElement::setColumns(int32_t columns)
{
    if (columns < kLegendMinColumns || columns > kLegendMaxColumns) return false;
    columns_ = columns;
    dirty_ = true;
    return true;
}

void LegendElement::setExcludedLayers(const std::vector<std::string>& names)
{
    excluded_ = names;
    dirty_ = true;
}

void LegendElement::collectRows()
{
    rows_.clear();
    auto map = frameMap();
    auto top = map.query<ILayerGroup>();
    if (!top) return;
    // Layers top to bottom; a group layer's members follow it, indented.
    struct Walker {
        std::vector<Row>& rows;
        const std::vector<std::string>& excluded;
        void walk(ILayerGroup* group, int depth)
        {
            for (int32_t i = 0; i < group->count(); ++i) {
                auto layer = group->layer(i);
                if (!layer || !layer->visible()) continue;
                if (std::find(excluded.begin(), excluded.end(), layer->title()) != excluded.end()) continue;
                rows.push_back({std::min(depth, kMaxDepth), layer->title(), nullptr});
                if (auto members = layer.query<ILayerGroup>(); members && layer.query<IGroupLayer>()) {
                    walk(members.get(), depth + 1);
                    continue;
                }
                auto legend = layer.query<ILegendGroup>();
                if (!legend) continue;
                const int32_t n = legend->itemCount();
                for (int32_t k = 0; k < n; ++k) rows.push_back({std::min(depth, kMaxDepth), {}, legend->item(k)});
            }
        }
    };
    Walker{rows_, excluded_}.walk(top.get(), 0);
}

std::vector<size_t> LegendElement::columnBreaks(const std::vector<double>& heights) const
{
    std::vector<size_t> breaks;
    const size_t n = heights.size();
    double remaining = 0;
    for (double h : heights) remaining += h;
    size_t i = 0;
    for (int32_t c = 1; c < columns_ && i < n; ++c) {
        // Each column takes about its share of what is left.
        const double target = remaining / double(columns_ - c + 1);
        double used = 0;
        const size_t start = i;
        while (i < n) {
            // A name row goes with the row under it when that row is its
            // class or its group's member, so no heading ends a column alone.
            size_t end = i + 1;
            while (end < n && !rows_[end - 1].item && (rows_[end].item || rows_[end].depth > rows_[end - 1].depth)) ++end;
            double block = 0;
            for (size_t k = i; k < end; ++k) block += heights[k];
            if (i > start && used + block / 2 > target) break;
            used += block;
            i = end;
        }
        remaining -= used;
        if (i < n) breaks.push_back(i);
    }
    return breaks;
}

int32_t LegendElement::rowCount()
{
    collectRows();
    return static_cast<int32_t>(rows_.size());
}

void LegendElement::draw(IDisplay* display, ICancelTracker*)
{
    QPainter* painter = display ? display->painter() : nullptr;
    if (!painter) return;
    drawBackground(display);
    const QRectF device = elements::deviceBox(display, box_);
    if (device.width() < 2 || device.height() < 2) return;
    collectRows();

    // Lay the legend out in tenths of a point, then scale it onto the box.
    const QFont titleFont = legendFont(kTitleType, true), layerFont = legendFont(kLayerType, false),
                classFont = legendFont(kClassType, false);
    const QFontMetricsF titleFm(titleFont), layerFm(layerFont), classFm(classFont);
    const double titleHeight = title_.empty() ? 0 : titleFm.height() * 1.3;
    const double layerRow = layerFm.height() * 1.4, classRow = std::max(classFm.height(), kClassType * 1.2) * 1.3;
    double columnWidth = 0;
    std::vector<double> heights;
    heights.reserve(rows_.size());
    for (const Row& r : rows_) {
        const double indent = r.depth * kIndent;
        if (r.item) {
            heights.push_back(classRow);
            columnWidth = std::max(columnWidth, indent + kIndent + kSwatchWidth + kGap +
                                                    classFm.horizontalAdvance(QString::fromStdString(r.item->label())));
        } else {
            heights.push_back(layerRow);
            columnWidth = std::max(columnWidth, indent + layerFm.horizontalAdvance(QString::fromStdString(r.text)));
        }
    }
    // Rows flow down the first column, then the next; columns are equally wide.
    const std::vector<size_t> breaks = columnBreaks(heights);
    const size_t usedColumns = breaks.size() + 1;
    double tallest = 0, column = 0;
    for (size_t i = 0, b = 0; i < rows_.size(); ++i) {
        if (b < breaks.size() && breaks[b] == i) {
            column = 0;
            ++b;
        }
        column += heights[i];
        tallest = std::max(tallest, column);
    }
    const double height = 2 * kMargin + titleHeight + tallest;
    const double rowsWidth = double(usedColumns) * columnWidth + double(usedColumns - 1) * kColumnGap;
    const double width = std::max(titleFm.horizontalAdvance(QString::fromStdString(title_)), rowsWidth) + 2 * kMargin;
    const double pixelsPerUnit = device.width() / (box_.maxx - box_.minx);
    const double natural = 25.4 / 72.0 / 10.0 * sizeFactor_ * pixelsPerUnit;  // pixels per tenth of a point
    const double scale = natural * std::min({1.0, device.width() / (natural * width), device.height() / (natural * height)});
    if (!(scale > 0)) return;

    painter->save();
    painter->setClipRect(device, Qt::IntersectClip);
    painter->translate(device.topLeft());
    painter->scale(scale, scale);
    painter->setPen(Qt::black);
    double y = kMargin;
    if (!title_.empty()) {
        painter->setFont(titleFont);
        painter->drawText(QRectF(kMargin, y, width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          QString::fromStdString(title_));
        y += titleHeight;
    }
    const double swatchHeight = kClassType * 1.1;
    const double top = y;
    double left = kMargin;
    for (size_t i = 0, b = 0; i < rows_.size(); ++i) {
        const Row& r = rows_[i];
        if (b < breaks.size() && breaks[b] == i) {
            left += columnWidth + kColumnGap;
            y = top;
            ++b;
        }
        const double x = left + r.depth * kIndent;
        if (!r.item) {
            painter->setFont(layerFont);
            painter->drawText(QRectF(x, y, columnWidth, layerRow), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(r.text));
            y += layerRow;
            continue;
        }
        const QRect swatch(int(x + kIndent), int(y + (classRow - swatchHeight) / 2), int(kSwatchWidth), int(swatchHeight));
        // Symbols draw their points as screen pixels of 1/96 inch: in this
        // layout's tenths of a point a marker or a line would come out 7.5
        // times too small.
        painter->save();
        painter->translate(swatch.topLeft());
        painter->scale(kUnitsPerSymbolPixel, kUnitsPerSymbolPixel);
        const bool drawn = r.item->drawSwatch(
            painter, QRect(0, 0, int(std::lround(swatch.width() / kUnitsPerSymbolPixel)),
                           int(std::lround(swatch.height() / kUnitsPerSymbolPixel))));
        painter->restore();
        painter->setPen(Qt::black);
        painter->setFont(classFont);
        // A heading row (no swatch) starts where the swatches start.
        const double textLeft = drawn ? swatch.right() + kGap : x + kIndent;
        painter->drawText(QRectF(textLeft, y, columnWidth, classRow), Qt::AlignLeft | Qt::AlignVCenter,
                          QString::fromStdString(r.item->label()));
        y += classRow;
    }
    painter->restore();
}

void LegendElement::saveSurround(pugi::xml_node e)
{
    e.append_attribute("columns") = columns_;
    e.append_child("Title").text().set(title_.c_str());
    for (const std::string& name : excluded_) e.append_child("Excluded").append_attribute("layer") = name.c_str();
}

void LegendElement::loadSurround(pugi::xml_node e)
{
    // A page stored before columns and left-out layers shows one column of every layer.
    const int32_t columns = cartoxml::readInt(e, "columns", 1);
    if (columns < kLegendMinColumns || columns > kLegendMaxColumns)
        cartoxml::fail("A legend's number of columns is outside 1 to 10.");
    std::vector<std::string> excluded;
    for (pugi::xml_node x : e.children("Excluded")) excluded.emplace_back(x.attribute("layer").as_string());
    title_ = e.child("Title") ? e.child("Title").text().get() : "Legend";
    columns_ = columns;
    excluded_ = std::move(excluded);
}

}  // namespace kv::engine
