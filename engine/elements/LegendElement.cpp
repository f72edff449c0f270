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

void LegendElement::collectRows()
{
    rows_.clear();
    auto map = frameMap();
    auto top = map.query<ILayerGroup>();
    if (!top) return;
    // Layers top to bottom; a group layer's members follow it, indented.
    struct Walker {
        std::vector<Row>& rows;
        void walk(ILayerGroup* group, int depth)
        {
            for (int32_t i = 0; i < group->count(); ++i) {
                auto layer = group->layer(i);
                if (!layer || !layer->visible()) continue;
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
    Walker{rows_}.walk(top.get(), 0);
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
    double height = 2 * kMargin + titleHeight, width = titleFm.horizontalAdvance(QString::fromStdString(title_));
    for (const Row& r : rows_) {
        const double indent = r.depth * kIndent;
        if (r.item) {
            height += classRow;
            width = std::max(width, indent + kIndent + kSwatchWidth + kGap +
                                        classFm.horizontalAdvance(QString::fromStdString(r.item->label())));
        } else {
            height += layerRow;
            width = std::max(width, indent + layerFm.horizontalAdvance(QString::fromStdString(r.text)));
        }
    }
    width += 2 * kMargin;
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
    for (const Row& r : rows_) {
        const double x = kMargin + r.depth * kIndent;
        if (!r.item) {
            painter->setFont(layerFont);
            painter->drawText(QRectF(x, y, width, layerRow), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(r.text));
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
        painter->drawText(QRectF(textLeft, y, width, classRow), Qt::AlignLeft | Qt::AlignVCenter,
                          QString::fromStdString(r.item->label()));
        y += classRow;
    }
    painter->restore();
}

void LegendElement::saveSurround(pugi::xml_node e) { e.append_child("Title").text().set(title_.c_str()); }

void LegendElement::loadSurround(pugi::xml_node e)
{
    title_ = e.child("Title") ? e.child("Title").text().get() : "Legend";
}

}  // namespace kv::engine
