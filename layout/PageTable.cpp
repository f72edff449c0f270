// Add to Layout of the attribute tables: the records of a layer (those a
// filter passes) or of a stand-alone table become a table element on the
// page, as one undo step. Before the page is set up the table waits and joins
// the default page when that is built.
#include <cmath>

#include "common/data/FieldList.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/FieldValue.h"
#include "engine/data/IFeature.h"
#include "engine/data/IFields.h"
#include "engine/elements/TableElement.h"
#include "engine/geometry/Geometries.h"
#include "layout/CLayoutView.h"

using kv::com::ComPtr;

namespace {

// The table a page takes: beyond this many records the rest are left off.
constexpr size_t kMaxTableRows = 10000;

bool shownType(int32_t type) { return (type & ~kv::engine::kFieldTypeFlag) != kv::engine::kFieldTypeBinary; }

}  // namespace

bool CLayoutView::AddTableToLayout(IUnknown* source, IFeatureFilter* filter, int32_t columns, const std::vector<int32_t>& widths)
{
    auto layer = kv::com::query<IFeatureLayer>(source);
    auto table = kv::com::query<ITable>(source);
    ComPtr<IFields> fields = layer ? GetLayerFields(source) : table ? table->tableFields() : ComPtr<IFields>();
    if (!fields || (!graphicsLayer_ && pageSetUp())) return false;

    // The columns: every field the page can show, as wide as in the window.
    std::vector<int32_t> shown;
    std::vector<std::string> titles;
    std::vector<double> columnWidths;
    const int32_t n = std::min<int32_t>(fields->count(), columns + 1);
    for (int32_t i = 0; i < n; ++i) {
        auto f = fields->field(i);
        if (!f || !shownType(f->type())) continue;
        shown.push_back(i);
        titles.push_back(f->alias().empty() ? f->name() : f->alias());
        const int32_t w = i < int32_t(widths.size()) ? widths[size_t(i)] : 0;
        columnWidths.push_back(w > 0 ? double(w) : 100.0);
    }
    if (shown.empty()) return false;

    std::vector<std::vector<std::string>> rows;
    auto take = [&](auto&& valueAt) {
        auto& row = rows.emplace_back();
        for (int32_t i : shown) row.push_back(kv::engine::toText(valueAt(i)));
    };
    if (layer) {
        auto featureClass = layer->featureClass();
        auto cursor = featureClass ? featureClass->search(filter) : ComPtr<IFeatureCursor>();
        while (cursor && rows.size() < kMaxTableRows)
            if (auto feature = cursor->next()) take([&](int32_t i) { return feature->value(i); });
            else break;
    } else {
        auto cursor = table->rows(filter);
        while (cursor && rows.size() < kMaxTableRows)
            if (auto row = cursor->nextRow()) take([&](int32_t i) { return row->value(i); });
            else break;
    }

    auto element = kv::com::make<kv::engine::TableElement>();
    element->setTable(titles, columnWidths, rows);
    element->setSizeFactor(GetPageScaleToA4());
    // A white background, so the table stands out over a map.
    auto fill = kv::com::make<kv::engine::SimpleFillSymbol>();
    fill->setColor(0xFFFFFF);
    element->setSymbol(static_cast<ISimpleFillSymbol*>(fill.get()));
    ComPtr<IMapElement> added(static_cast<IMapElement*>(element.get()));
    if (!pageSetUp()) {
        // Left of the sheet until the page is set up; then it joins the page.
        element->setGeometry(kv::engine::makeEnvelope(-100, 50, 0, 200).get());
        pendingElements_.push_back(added);
        return true;
    }
    const double w = std::abs(page_.right - page_.left), h = std::abs(page_.top - page_.bottom);
    const WKSEnvelope box = boxFromCentre(0.85 * w, 0.71 * h);
    element->setGeometry(kv::engine::makeEnvelope(box.minx, box.miny, box.maxx, box.maxy).get());
    BeginPageEdit();
    graphicsLayer_->add(added.get());
    if (auto s = selection()) {
        s->clearSelection();
        s->select(added.get());
    }
    EndPageEdit();
    return true;
}
