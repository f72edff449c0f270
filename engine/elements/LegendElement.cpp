/*
 * Draws a map legend by collecting rows from the map's visible layers, measuring them and painting
 * them scaled into the element's box. The measuring works on whatever rows_ holds, so collectRows
 * has to run before layOut; naturalSize and draw both keep that order. Measuring is done in tenths
 * of a point and knows nothing of the box, which lets fitInto try column counts through
 * naturalSize and lets draw shrink the finished layout as a whole. The setters store their value
 * and set dirty_; no layout is kept, so nothing else has to be brought up to date.
 */
#include "engine/elements/LegendElement.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include "engine/display/Display.h"

namespace kv::engine {

namespace {

// Sizes in tenths of a point at size factor 1.
constexpr double kMargin = 40;
constexpr double kTitleType = 120;
constexpr double kLayerType = 90;
constexpr double kClassType = 80;
constexpr double kIndent = 60;
constexpr double kGap = 40;
constexpr double kColumnGap = 120;
// Tenths of a point in one pixel of 1/96 inch, the unit symbols draw in.
constexpr double kUnitsPerSymbolPixel = 720.0 / 96.0;
// Page units (millimetres) in a tenth of a point.
constexpr double kPageUnitsPerTenthPoint = 25.4 / 720.0;
// Deeper group nesting than this is drawn at this depth.
constexpr int kMaxDepth = 8;

// The size goes in as pixels because one layout unit is a tenth of a point and the painter is
// scaled afterwards: 120 comes out as 12-point type.
QFont legendFont(double size, bool bold)
{
    QFont f(QStringLiteral("Sans Serif"));
    f.setPixelSize(int(size));
    f.setBold(bold);
    return f;
}

// A text symbol's type in the layout's tenths of a point.
QFont symbolFont(ITextSymbol* symbol)
{
    const TextFont t = symbol->font();
    QFont f(QString::fromStdString(t.name));
    // Points become tenths, so 10.5 gives 105. The clamp keeps an absurd size away from the
    // rounding, and a font never gets a pixel size below 1.
    f.setPixelSize(std::max(1, int(std::lround(std::clamp(t.size, 0.1, 1000.0) * 10))));
    // The integer division drops the weight to a whole hundred before the clamp: 450 becomes 400,
    // and 50 becomes 0 and then 100.
    f.setWeight(QFont::Weight(std::clamp(t.weight / 100 * 100, 100, 900)));
    f.setItalic(t.italic);
    f.setUnderline(t.underline);
    f.setStrikeOut(t.strikethrough);
    return f;
}

QColor symbolColor(ITextSymbol* symbol)
{
    const QColor c = colorFromRef(symbol->color());
    return c.isValid() ? c : QColor(Qt::black);
}

// Each test is written so that NaN fails it, which keeps such a value out of the layout's sums as
// well.
bool validFormat(const LegendFormat& f)
{
    const auto patch = [](double v) { return v >= 1 && v <= kLegendMaxPatch; };
    return f.titleAlign >= 0 && f.titleAlign <= 2 && patch(f.patchWidth) && patch(f.patchHeight) && f.rowGap >= 0 &&
           f.rowGap <= kLegendMaxGap;
}

}  // namespace

void LegendElement::setTitle(const std::string& title)
{
    title_ = title;
    dirty_ = true;
}

// A refused number leaves the present columns alone and does not mark the element as changed.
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

void LegendElement::setFormat(const LegendFormat& format)
{
    // The check comes before the assignment, so a refused format leaves the old one in use.
    if (!validFormat(format)) throw kv::com::ComError(E_INVALIDARG, ILegendFormat::iid, "A legend's format is out of range.");
    format_ = format;
    dirty_ = true;
}

void LegendElement::setTitleSymbol(ITextSymbol* symbol)
{
    // A null symbol brings back the built-in title type that layOut starts from.
    titleSymbol_ = symbol;
    dirty_ = true;
}

void LegendElement::setItemSymbol(ITextSymbol* symbol)
{
    itemSymbol_ = symbol;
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
        bool names;
        void walk(ILayerGroup* group, int depth)
        {
            for (int32_t i = 0; i < group->count(); ++i) {
                auto layer = group->layer(i);
                if (!layer || !layer->visible()) continue;
                // Titles are compared exactly. Leaving out a group layer leaves out its members
                // too, since the walk never enters it, and layers that share a title go together.
                if (std::find(excluded.begin(), excluded.end(), layer->title()) != excluded.end()) continue;
                // Only the stored depth is capped. With names switched off no row is added here,
                // but members of a group still keep their deeper indent.
                if (names) rows.push_back({std::min(depth, kMaxDepth), layer->title(), nullptr});
                // A layer's members are walked only when it answers to both interfaces; one that
                // is merely an ILayerGroup goes on to be asked for its own legend classes.
                if (auto members = layer.query<ILayerGroup>(); members && layer.query<IGroupLayer>()) {
                    walk(members.get(), depth + 1);
                    continue;
                }
                auto legend = layer.query<ILegendGroup>();
                if (!legend) continue;
                const int32_t n = legend->itemCount();
                // Class rows carry the same depth as their layer's name; the further kIndent that
                // sets them in is added when they are measured and drawn.
                for (int32_t k = 0; k < n; ++k) rows.push_back({std::min(depth, kMaxDepth), {}, legend->item(k)});
            }
        }
    };
    Walker{rows_, excluded_, format_.layerNamesShown}.walk(top.get(), 0);
}

// Fills the columns greedily, block by block. With two columns and six class rows of height 10 the
// first target is 60 / 2 = 30: three rows reach 30, the fourth would need 30 + 5 > 30, so the one
// break is at index 3. heights must run parallel to rows_.
std::vector<size_t> LegendElement::columnBreaks(const std::vector<double>& heights) const
{
    std::vector<size_t> breaks;
    const size_t n = heights.size();
    double remaining = 0;
    for (double h : heights) remaining += h;
    size_t i = 0;
    // The last column gets no turn here, as it takes whatever is left. When the rows run out early
    // there are fewer breaks than columns_ - 1.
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
            // A block stays in the column when at least half of it lies within the target. The i >
            // start test lets every column take one block however tall, without which a block of
            // more than twice the target would never be placed.
            if (i > start && used + block / 2 > target) break;
            used += block;
            i = end;
        }
        remaining -= used;
        // A break is noted only while rows remain, so no column is counted that would stand empty.
        if (i < n) breaks.push_back(i);
    }
    return breaks;
}

int32_t LegendElement::rowCount()
{
    // The layers are read afresh, so the count follows the map as it is now and not as it was last
    // drawn.
    collectRows();
    return static_cast<int32_t>(rows_.size());
}

LegendElement::Layout LegendElement::layOut() const
{
    // In tenths of a point at size factor 1.
    Layout l;
    l.titleFont = legendFont(kTitleType, true);
    l.layerFont = legendFont(kLayerType, false);
    l.classFont = legendFont(kClassType, false);
    l.titleColor = l.rowColor = Qt::black;
    if (titleSymbol_) {
        l.titleFont = symbolFont(titleSymbol_.get());
        l.titleColor = symbolColor(titleSymbol_.get());
    }
    if (itemSymbol_) {
        // One symbol serves layer names and classes alike, so the size difference between the
        // built-in fonts disappears.
        l.layerFont = l.classFont = symbolFont(itemSymbol_.get());
        l.rowColor = symbolColor(itemSymbol_.get());
    }
    const QFontMetricsF titleFm(l.titleFont), layerFm(l.layerFont), classFm(l.classFont);
    const bool titled = format_.titleShown && !title_.empty();
    const double gap = format_.rowGap * 10;
    // A height of 0 also tells draw that there is no title to paint.
    l.titleHeight = titled ? titleFm.height() * 1.3 : 0;
    l.layerRow = layerFm.height() * 1.4 + gap;
    // A row stands a little taller than its swatch.
    l.classRow = std::max(classFm.height(), format_.patchHeight * 10 * 96.0 / 88.0) * 1.3 + gap;
    const double swatchWidth = format_.patchWidth * 10;
    l.heights.reserve(rows_.size());
    for (const Row& r : rows_) {
        const double indent = r.depth * kIndent;
        if (r.item) {
            l.heights.push_back(l.classRow);
            // Room for a swatch is counted for each class row, even one that turns out to have
            // none when drawn, because drawSwatch gives its answer only while painting.
            l.columnWidth = std::max(l.columnWidth, indent + kIndent + swatchWidth + kGap +
                                                        classFm.horizontalAdvance(QString::fromStdString(r.item->label())));
        } else {
            l.heights.push_back(l.layerRow);
            l.columnWidth = std::max(l.columnWidth, indent + layerFm.horizontalAdvance(QString::fromStdString(r.text)));
        }
    }
    // Rows flow down the first column, then the next; columns are equally wide.
    l.breaks = columnBreaks(l.heights);
    // Counted from the breaks and not from columns_, so unused columns add no width.
    const size_t usedColumns = l.breaks.size() + 1;
    double tallest = 0, column = 0;
    for (size_t i = 0, b = 0; i < rows_.size(); ++i) {
        if (b < l.breaks.size() && l.breaks[b] == i) {
            column = 0;
            ++b;
        }
        column += l.heights[i];
        tallest = std::max(tallest, column);
    }
    l.height = 2 * kMargin + l.titleHeight + tallest;
    // Two columns 1000 wide take 2 * 1000 + 120 = 2120, and with the margins of 40 on both sides
    // the legend is 2200 wide, unless the title is wider.
    const double rowsWidth = double(usedColumns) * l.columnWidth + double(usedColumns - 1) * kColumnGap;
    l.width = std::max(titled ? titleFm.horizontalAdvance(QString::fromStdString(title_)) : 0.0, rowsWidth) + 2 * kMargin;
    return l;
}

QSizeF LegendElement::naturalSize()
{
    collectRows();
    const Layout l = layOut();
    // A layout 1440 units wide is 144 points, or 1440 * 25.4 / 720 = 50.8 mm at size factor 1.
    const double perUnit = kPageUnitsPerTenthPoint * sizeFactor_;
    return QSizeF(l.width * perUnit, l.height * perUnit);
}

void LegendElement::fitInto(const WKSEnvelope& room)
{
    const QSizeF space(room.maxx - room.minx, room.maxy - room.miny);
    int32_t best = 1;
    double bestShrink = 0;
    for (int32_t c = kLegendMinColumns; c <= kLegendMaxColumns; ++c) {
        // naturalSize reads columns_, so each trial is written into the member; the best count
        // replaces it after the loop.
        columns_ = c;
        const QSizeF size = naturalSize();
        // 1 means the legend fits as it is, 0.8 that it would have to be drawn at 80 % of its
        // size.
        const double shrink = std::min({1.0, space.width() / size.width(), space.height() / size.height()});
        // The small tolerance keeps rounding noise from choosing more columns for the same shrink.
        if (shrink > bestShrink + 1e-9) {
            best = c;
            bestShrink = shrink;
        }
        if (shrink >= 1) break;
    }
    columns_ = best;
    // At its size from the room's top-left corner, or the whole room when
    // it fits in no columns (it is drawn smaller then).
    QSizeF size = naturalSize();
    if (bestShrink < 1) size = space;
    // Page y grows upwards, so the box hangs down from room.maxy.
    box_ = {room.minx, room.maxy - size.height(), room.minx + size.width(), room.maxy};
    dirty_ = true;
}

void LegendElement::draw(IDisplay* display, ICancelTracker*)
{
    QPainter* painter = display ? display->painter() : nullptr;
    if (!painter) return;
    drawBackground(display);
    const QRectF device = elements::deviceBox(display, box_);
    // A box under two pixels keeps only its background, and the divisions by its size below never
    // meet zero.
    if (device.width() < 2 || device.height() < 2) return;
    collectRows();

    // Laid out in tenths of a point, then scaled onto the box: at its type
    // sizes, smaller only when the box is too small for it.
    const Layout l = layOut();
    const double pixelsPerUnit = device.width() / (box_.maxx - box_.minx);
    const double natural = kPageUnitsPerTenthPoint * sizeFactor_ * pixelsPerUnit;  // pixels per tenth of a point
    // One factor serves both directions, so nothing is distorted. A layout that needs 400 pixels
    // across in a box of 300 is drawn at 0.75 of its natural scale, or less if the height is
    // tighter still.
    const double scale = natural * std::min({1.0, device.width() / (natural * l.width), device.height() / (natural * l.height)});
    if (!(scale > 0)) return;

    painter->save();
    painter->setClipRect(device, Qt::IntersectClip);
    painter->translate(device.topLeft());
    painter->scale(scale, scale);
    double y = kMargin;
    if (l.titleHeight > 0) {
        painter->setPen(l.titleColor);
        painter->setFont(l.titleFont);
        const Qt::Alignment across = format_.titleAlign == 1   ? Qt::AlignHCenter
                                     : format_.titleAlign == 2 ? Qt::AlignRight
                                                               : Qt::AlignLeft;
        painter->drawText(QRectF(kMargin, y, l.width - 2 * kMargin, l.titleHeight), across | Qt::AlignVCenter,
                          QString::fromStdString(title_));
        y += l.titleHeight;
    }
    painter->setPen(l.rowColor);
    const double swatchHeight = format_.patchHeight * 10;
    const double swatchWidth = format_.patchWidth * 10;
    const double gap = format_.rowGap * 10;
    const double top = y;
    double left = kMargin;
    for (size_t i = 0, b = 0; i < rows_.size(); ++i) {
        const Row& r = rows_[i];
        // This walk over the breaks has to match the one in layOut, which sized the legend by the
        // same column changes.
        if (b < l.breaks.size() && l.breaks[b] == i) {
            left += l.columnWidth + kColumnGap;
            y = top;
            ++b;
        }
        const double x = left + r.depth * kIndent;
        if (!r.item) {
            painter->setFont(l.layerFont);
            painter->drawText(QRectF(x, y, l.columnWidth, l.layerRow - gap), Qt::AlignLeft | Qt::AlignVCenter,
                              QString::fromStdString(r.text));
            y += l.layerRow;
            continue;
        }
        // The swatch is centred in the row without its gap, which therefore lies below the row's
        // contents.
        const QRect swatch(int(x + kIndent), int(y + (l.classRow - gap - swatchHeight) / 2), int(swatchWidth), int(swatchHeight));
        // Symbols draw their points as screen pixels of 1/96 inch: in this
        // layout's tenths of a point a marker or a line would come out 7.5
        // times too small.
        painter->save();
        painter->translate(swatch.topLeft());
        painter->scale(kUnitsPerSymbolPixel, kUnitsPerSymbolPixel);
        // The rectangle is given in symbol pixels: a swatch 240 units wide is 240 / 7.5 = 32 of
        // them.
        const bool drawn = r.item->drawSwatch(
            painter, QRect(0, 0, int(std::lround(swatch.width() / kUnitsPerSymbolPixel)),
                           int(std::lround(swatch.height() / kUnitsPerSymbolPixel))));
        painter->restore();
        painter->setPen(l.rowColor);
        // A name row before this one may have left the layer font on the painter, so the class
        // font is set for each row.
        painter->setFont(l.classFont);
        // A heading row (no swatch) starts where the swatches start.
        const double textLeft = drawn ? swatch.right() + kGap : x + kIndent;
        painter->drawText(QRectF(textLeft, y, l.columnWidth, l.classRow - gap), Qt::AlignLeft | Qt::AlignVCenter,
                          QString::fromStdString(r.item->label()));
        y += l.classRow;
    }
    painter->restore();
}

void LegendElement::saveSurround(pugi::xml_node e)
{
    e.append_attribute("columns") = columns_;
    e.append_child("Title").text().set(title_.c_str());
    for (const std::string& name : excluded_) e.append_child("Excluded").append_attribute("layer") = name.c_str();
    e.append_attribute("titleShown") = format_.titleShown;
    e.append_attribute("titleAlign") = format_.titleAlign;
    e.append_attribute("layerNamesShown") = format_.layerNamesShown;
    cartoxml::writeDouble(e, "patchWidth", format_.patchWidth);
    cartoxml::writeDouble(e, "patchHeight", format_.patchHeight);
    cartoxml::writeDouble(e, "rowGap", format_.rowGap);
    if (titleSymbol_) cartoxml::saveChild(e, "TitleSymbol", titleSymbol_.get());
    if (itemSymbol_) cartoxml::saveChild(e, "ItemSymbol", itemSymbol_.get());
}

// Everything is read into locals and checked before the first member is assigned, so a legend
// refused on the way keeps the values it had.
void LegendElement::loadSurround(pugi::xml_node e)
{
    // A page stored before columns and left-out layers shows one column of every layer.
    const int32_t columns = cartoxml::readInt(e, "columns", 1);
    if (columns < kLegendMinColumns || columns > kLegendMaxColumns)
        cartoxml::fail("A legend's number of columns is outside 1 to 10.");
    std::vector<std::string> excluded;
    for (pugi::xml_node x : e.children("Excluded")) excluded.emplace_back(x.attribute("layer").as_string());
    // A page stored before legend formats reads with the format it was drawn in.
    LegendFormat format;
    format.titleShown = cartoxml::readBool(e, "titleShown", true);
    format.titleAlign = cartoxml::readInt(e, "titleAlign", 0);
    format.layerNamesShown = cartoxml::readBool(e, "layerNamesShown", true);
    format.patchWidth = cartoxml::readDouble(e, "patchWidth", format.patchWidth);
    format.patchHeight = cartoxml::readDouble(e, "patchHeight", format.patchHeight);
    format.rowGap = cartoxml::readDouble(e, "rowGap", 0);
    if (!validFormat(format)) cartoxml::fail("A legend's format is out of range.");
    kv::com::ComPtr<ITextSymbol> titleSymbol = cartoxml::loadChildAs<ITextSymbol>(e, "TitleSymbol");
    kv::com::ComPtr<ITextSymbol> itemSymbol = cartoxml::loadChildAs<ITextSymbol>(e, "ItemSymbol");
    // A missing Title means the default word, while one that is there but empty stays empty and
    // shows no title.
    title_ = e.child("Title") ? e.child("Title").text().get() : "Legend";
    format_ = format;
    titleSymbol_ = titleSymbol;
    itemSymbol_ = itemSymbol;
    columns_ = columns;
    excluded_ = std::move(excluded);
}

}  // namespace kv::engine
