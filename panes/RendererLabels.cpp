#include "panes/RendererLabels.h"

#include <QTreeWidgetItem>

#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IFeatureRenderer.h"
#include "panes/TreeFunctions.h"

namespace kv::panes {

using kv::com::ComPtr;

ComPtr<IUnknown> RendererOfRow(QTreeWidgetItem* row)
{
    if (!row || !row->parent()) return {};
    auto legend = GetItemObject(row->parent()).query<IRendererLegend>();
    ComPtr<IUnknown> renderer = legend ? legend->legendRenderer() : ComPtr<IUnknown>();
    if (renderer.query<ISimpleRenderer>() || renderer.query<IUniqueValueRenderer>()) return renderer;
    return {};
}

bool SetRendererClassLabel(IUnknown* renderer, int row, int rowCount, const std::string& text)
{
    if (auto simple = kv::com::query<ISimpleRenderer>(renderer)) {
        simple->setLabel(text);
        return true;
    }
    auto unique = kv::com::query<IUnknown>(renderer).query<IUniqueValueRenderer>();
    if (!unique || row < 0) return false;
    const int values = unique->valueCount();
    // The rows of the values are found from the end of the legend, so a row
    // above them (a heading) is never taken for the first value.
    const int first = rowCount - values;
    if (row >= first && row < rowCount && first >= 0) {
        unique->setValueLabel(row - first, text);
        return true;
    }
    if (row == 0 && unique->useDefaultSymbol()) {
        unique->setDefaultLabel(text);
        return true;
    }
    return false;
}

}  // namespace kv::panes
