/*
 * Lays a grid of equal rectangles over an extent and writes it as a polygon layer. GridByCount
 * derives the cell size from given counts, GridBySize the counts from a given size; both end in
 * PlaceGrid, which needs sizes and counts already set to find the corner. BuildGridLayer takes the
 * finished plan, refuses one that is not usable, and stores the cells one by one, naming their
 * columns through GridColumnName.
 */
#include "tools/GridMaker.h"

#include <QFileInfo>
#include <cmath>

#include "common/data/OutputFeatureClass.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/Fields.h"
#include "engine/data/IFeature.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/ComError.h"
#include "tools/NewOutputFiles.h"

using kv::com::ComPtr;

namespace kv::tools {

QString GridColumnName(uint32_t column)
{
    // Bijective base 26: digits A = 1 ... Z = 26.
    QString name;
    // Widened before adding 1, since the largest uint32_t would wrap to 0 and give an empty name.
    uint64_t n = uint64_t(column) + 1;
    while (n > 0) {
        // The n - 1 is there because no digit stands for zero. Column 27 starts as n = 28: 27 % 26
        // = 1 gives "B", n becomes 27 / 26 = 1, which puts "A" in front: "AB".
        const uint64_t digit = (n - 1) % 26;
        name.prepend(QChar(char16_t(u'A' + digit)));
        n = (n - 1) / 26;
    }
    return name;
}

GridPlan GridByCount(double left, double top, double right, double bottom, uint32_t columns, uint32_t rows)
{
    GridPlan plan;
    plan.columns = columns;
    plan.rows = rows;
    // An empty, reversed or NaN extent fails the comparison, so the size stays 0 and usable()
    // turns the plan down later.
    if (rows > 0 && bottom < top) plan.cellHeight = (top - bottom) / rows;
    if (columns > 0 && left < right) plan.cellWidth = (right - left) / columns;
    PlaceGrid(plan, left, top, right, bottom);
    return plan;
}

GridPlan GridBySize(double left, double top, double right, double bottom, double width, double height)
{
    GridPlan plan;
    plan.cellWidth = width;
    plan.cellHeight = height;
    // Counts beyond what a layer can hold are no grid.
    auto count = [](double extent, double size) -> uint32_t {
        const double n = std::ceil(extent / size);
        // The bound lies below 2^32, so the cast cannot overflow; an infinite or NaN quotient also
        // gives 0. An extent of 10 with cells of 3 gives ceil(3.33) = 4.
        return std::isfinite(n) && n >= 1 && n < 4.0e9 ? static_cast<uint32_t>(n) : 0;
    };
    if (height > 0 && bottom < top) plan.rows = count(top - bottom, height);
    if (width > 0 && left < right) plan.columns = count(right - left, width);
    PlaceGrid(plan, left, top, right, bottom);
    return plan;
}

void PlaceGrid(GridPlan& plan, double left, double top, double right, double bottom)
{
    // Four columns of 3 over an extent of 10 are 2 too wide, so x0 lies 1 left of the extent. y
    // grows upwards, hence the plus for y0.
    plan.x0 = left - std::fabs(plan.columns * plan.cellWidth - (right - left)) * 0.5;
    plan.y0 = top + std::fabs(plan.rows * plan.cellHeight - (top - bottom)) * 0.5;
}

GridOutcome BuildGridLayer(const GridPlan& plan, const QString& path, ISpatialReference* sr,
                           const std::function<void(int)>& progress, const std::atomic<bool>* cancel)
{
    GridOutcome outcome;
    const QString name = QFileInfo(path).fileName();
    if (!plan.usable()) {
        outcome.message = QStringLiteral("The grid for %1 has no cells.").arg(name);
        return outcome;
    }
    const NewOutputFiles newFiles(path);
    auto fields = kv::com::make<kv::engine::FieldsEdit>();
    // Ten characters hold every name: the highest uint32_t column takes seven letters, the highest
    // row number ten digits.
    fields->add(kv::com::make<kv::engine::FieldDefinition>("Col_Name", kv::engine::kFieldTypeText, 10).query<IField>());
    fields->add(kv::com::make<kv::engine::FieldDefinition>("Row_Name", kv::engine::kFieldTypeText, 10).query<IField>());
    QString reason;
    ComPtr<IFeatureClass> out = CreateOutputFeatureClass(false, nullptr, path, kGeometryPolygon, fields.get(), sr,
                                                         65001, 2, &reason);
    if (!out) {
        outcome.message = newFiles.withKeptWords(QStringLiteral("%1 could not be created: %2").arg(name, reason));
        return outcome;
    }
    auto edit = kv::com::query<IFeatureClassEdit>(out);
    const int32_t colField = out->fields()->find("Col_Name");
    const int32_t rowField = out->fields()->find("Row_Name");

    kv::engine::GeometryBuffer cell;
    // One buffer serves all cells: a single part with a single closed ring of five points, so only
    // the ten coordinates change.
    cell.type = kv::engine::GeometryType::Polygon;
    cell.xy.resize(10);
    cell.pathStart = {0, 5};
    cell.partStart = {0, 1};
    cell.partType = {kv::engine::GeometryType::Polygon};
    const uint64_t total = uint64_t(plan.columns) * plan.rows;
    int shown = 0;
    if (progress) progress(0);
    try {
        // Edges accumulate by repeated subtraction (rows) and addition (columns).
        double top = plan.y0;
        for (uint32_t row = 0; row < plan.rows; ++row) {
            // Neighbours share edges exactly, because each bottom and right is computed once and
            // handed on as the next top and left.
            const double bottom = top - plan.cellHeight;
            const std::string rowName = std::to_string(row + 1);
            double left = plan.x0;
            for (uint32_t col = 0; col < plan.columns; ++col) {
                if (cancel && cancel->load(std::memory_order_relaxed)) {
                    // Both references to the class are let go before the new files are removed.
                    out = nullptr;
                    edit = nullptr;
                    newFiles.removeNew();
                    outcome.result = GridOutcome::Cancelled;
                    return outcome;
                }
                const double right = left + plan.cellWidth;
                // The ring clockwise from the top-left corner.
                const double ring[10] = {left, top, right, top, right, bottom, left, bottom, left, top};
                std::copy(std::begin(ring), std::end(ring), cell.xy.begin());
                ComPtr<IFeature> f = out->newFeature();
                if (f) {
                    f->setGeometry(kv::engine::makeGeometry(cell).get());  // in the output's system already
                    f->setValue(colField, GridColumnName(col).toStdString());
                    f->setValue(rowField, rowName);
                    f->store();
                    ++outcome.cells;
                }
                left = right;
            }
            top = bottom;
            // Whole percents, reported only when they rise: with 3 rows of 4 columns, 33, 66 and
            // 100. total is not 0 for a usable plan.
            const int now = static_cast<int>(100 * (uint64_t(row) + 1) * plan.columns / total);
            if (now > shown && progress) progress(shown = now);
        }
        // Flushed inside the try, so an exception while flushing also removes the output and
        // reports Failed.
        if (edit) edit->flush();
    } catch (const std::exception& e) {
        out = nullptr;
        edit = nullptr;
        newFiles.removeNew();
        outcome.result = GridOutcome::Failed;
        outcome.message = newFiles.withKeptWords(
            QStringLiteral("Writing %1 failed: %2").arg(name, QString::fromStdString(kv::com::errorText(e))));
        return outcome;
    }
    if (progress) progress(100);
    outcome.result = GridOutcome::Written;
    return outcome;
}

}  // namespace kv::tools
