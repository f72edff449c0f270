/*
 * Keeps a table of texts and draws it as a ruled grid under a row of bold titles. setTable() and
 * loadOwn() both pass new contents through check(), which makes sure that titles, widths and every
 * row agree in length. cell(), draw() and saveOwn() index the three vectors on the strength of
 * that, so nothing else should change them. The drawing is scaled afresh from the box on each
 * call.
 */
#include "engine/elements/TableElement.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QPainter>

namespace kv::engine {

namespace {

// A stored table larger than this is refused: a document must not make the
// program allocate without bound.
constexpr size_t kMaxColumns = 1000;
constexpr size_t kMaxRows = 100000;
constexpr double kTypePoints = 8;

// The caller supplies fail, so the same rules raise a ComError from setTable() and a document
// error from loadOwn(). It is expected not to return. A table without columns passes as long as
// its rows are empty too.
void check(const std::vector<std::string>& titles, const std::vector<double>& widths,
           const std::vector<std::vector<std::string>>& rows, const std::function<void(const char*)>& fail)
{
    if (titles.size() != widths.size()) fail("A table needs a width for each column.");
    if (titles.size() > kMaxColumns || rows.size() > kMaxRows) fail("The table is too large.");
    for (double w : widths)
        if (!(w > 0) || !std::isfinite(w)) fail("A table's column widths must be positive.");
    for (const auto& r : rows)
        if (r.size() != titles.size()) fail("Every row of a table needs a cell for each column.");
}

}  // namespace

void TableElement::setTable(const std::vector<std::string>& titles, const std::vector<double>& widths,
                            const std::vector<std::vector<std::string>>& rows)
{
    check(titles, widths, rows, [](const char* why) { throw kv::com::ComError(E_INVALIDARG, ITableElement::iid, why); });
    titles_ = titles;
    widths_ = widths;
    rows_ = rows;
    dirty_ = true;
}

std::string TableElement::cell(int32_t row, int32_t column)
{
    if (column < 0 || column >= columnCount() || row < -1 || row >= rowCount()) return {};
    // Row -1 addresses the titles; positions outside the table were answered with an empty text
    // above.
    return row < 0 ? titles_[size_t(column)] : rows_[size_t(row)][size_t(column)];
}

double TableElement::columnWidth(int32_t column)
{
    return column >= 0 && column < columnCount() ? widths_[size_t(column)] : 0;
}

void TableElement::setSizeFactor(double factor)
{
    if (!(factor > 0) || !std::isfinite(factor))
        throw kv::com::ComError(E_INVALIDARG, ITableElement::iid, "A size factor must be positive.");
    sizeFactor_ = factor;
    dirty_ = true;
}

void TableElement::draw(IDisplay* display, ICancelTracker*)
{
    QPainter* painter = display ? display->painter() : nullptr;
    if (!painter) return;
    drawBackground(display);
    const QRectF device = elements::deviceBox(display, box_);
    if (device.width() < 2 || device.height() < 2 || titles_.empty()) return;
    double total = 0;
    for (double w : widths_) total += w;
    // A row is one and a half times the type; rows that do not fit make it smaller.
    const double pixelsPerMm = device.width() / (box_.maxx - box_.minx);
    // At size factor 1 the type is about 2.82 mm and a row 4.23 mm. With 19 rows and the titles in
    // a box 40 mm high, each row gets 40 / 20 = 2 mm instead, and the type shrinks to 1.33 mm.
    const double natural = kTypePoints * sizeFactor_ * 25.4 / 72.0 * pixelsPerMm * 1.5;
    const double rowHeight = std::min(natural, device.height() / double(rows_.size() + 1));
    // Rows of half a pixel or less cannot be drawn usefully, so just the background remains.
    if (!(rowHeight > 0.5)) return;
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(std::max(1, int(rowHeight / 1.5)));
    QFont bold = font;
    bold.setBold(true);

    painter->save();
    // Long texts are cut at the box; intersecting respects a clip the painter already has.
    painter->setClipRect(device, Qt::IntersectClip);
    // Width 0 is Qt's cosmetic pen, one pixel wide at any scale.
    painter->setPen(QPen(Qt::black, 0));
    std::vector<double> edges{device.left()};
    // One more edge than columns, so that column c lies between edges c and c + 1. Widths 1 and 3
    // over 200 pixels put the edges at 0, 50 and 200 from the left.
    for (double w : widths_) edges.push_back(edges.back() + device.width() * w / total);
    const double bottom = device.top() + rowHeight * double(rows_.size() + 1);
    // Row 0 is the titles, hence the <= and the r - 1. Each pass draws the line above its row,
    // which leaves the last line to be drawn after the loop.
    for (size_t r = 0; r <= rows_.size(); ++r) {
        const double top = device.top() + rowHeight * double(r);
        painter->setFont(r == 0 ? bold : font);
        const auto& texts = r == 0 ? titles_ : rows_[r - 1];
        for (size_t c = 0; c < texts.size(); ++c) {
            const QRectF cellBox(edges[c], top, edges[c + 1] - edges[c], rowHeight);
            painter->drawText(cellBox.adjusted(rowHeight / 4, 0, -rowHeight / 8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              QString::fromStdString(texts[c]));
        }
        painter->drawLine(QPointF(device.left(), top), QPointF(device.right(), top));
    }
    painter->drawLine(QPointF(device.left(), bottom), QPointF(device.right(), bottom));
    for (double x : edges) painter->drawLine(QPointF(x, device.top()), QPointF(x, bottom));
    painter->restore();
}

void TableElement::saveOwn(pugi::xml_node e)
{
    cartoxml::writeDouble(e, "sizeFactor", sizeFactor_);
    auto columns = e.append_child("Columns");
    for (size_t c = 0; c < titles_.size(); ++c) {
        auto column = columns.append_child("Column");
        cartoxml::writeDouble(column, "width", widths_[c]);
        column.text().set(titles_[c].c_str());
    }
    auto rows = e.append_child("Rows");
    for (const auto& r : rows_) {
        // Cells carry no column name and are matched by position, so even empty ones are written.
        auto row = rows.append_child("Row");
        for (const auto& text : r) row.append_child("C").text().set(text.c_str());
    }
}

void TableElement::loadOwn(pugi::xml_node e)
{
    const double factor = cartoxml::readDouble(e, "sizeFactor", 1.0);
    if (!(factor > 0) || !std::isfinite(factor)) cartoxml::fail("A table's size factor must be positive.");
    std::vector<std::string> titles;
    std::vector<double> widths;
    std::vector<std::vector<std::string>> rows;
    for (auto column : e.child("Columns").children("Column")) {
        // The limits are tested while reading, before the vectors grow, and not just in check() at
        // the end.
        if (titles.size() >= kMaxColumns) cartoxml::fail("The table is too large.");
        titles.emplace_back(column.text().get());
        // A missing width reads as 0, which check() refuses.
        widths.push_back(cartoxml::readDouble(column, "width", 0));
    }
    for (auto row : e.child("Rows").children("Row")) {
        if (rows.size() >= kMaxRows) cartoxml::fail("The table is too large.");
        auto& cells = rows.emplace_back();
        for (auto c : row.children("C")) {
            // Reading stops one cell past the number of titles: with 2 titles a third cell is
            // kept, so check() sees 3 against 2 and refuses the row, while a very long row is not
            // read to its end.
            if (cells.size() > titles.size()) break;
            cells.emplace_back(c.text().get());
        }
    }
    check(titles, widths, rows, [](const char* why) { cartoxml::fail(why); });
    // The members change only now, after the factor and the whole table have been checked.
    sizeFactor_ = factor;
    titles_ = std::move(titles);
    widths_ = std::move(widths);
    rows_ = std::move(rows);
}

}  // namespace kv::engine
