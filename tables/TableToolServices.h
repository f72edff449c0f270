#pragma once
// The tools that the table windows hand their records to: statistics,
// Summarize, Export Data, the page layout and Select By Attributes. Each is
// filled by the module that builds the tool when the program starts; while a
// hook is empty its menu entry is disabled.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMapLayer.h"
#include "engine/data/IFeatureFilter.h"

struct TableToolServices {
    // Statistics of one field of a layer (selectedOnly: the selected features
    // only), or of a stand-alone table source (rows: the positions of the
    // marked rows; empty: every row). Modal.
    std::function<void(IFeatureLayer* layer, int32_t field, bool selectedOnly)> layerStatistics;
    std::function<void(IUnknown* tableSource, int32_t field, const std::vector<int32_t>& rows)> tableStatistics;

    // Summarize over a layer or a table source (selectedOnly: the dialog's
    // selected-only check starts on). Gives the table it wrote (empty when
    // cancelled) and the aliases of its fields after the first.
    struct Summary {
        QString outputPath;
        QStringList aliases;
    };
    std::function<Summary(IUnknown* layerOrSource, bool selectedOnly)> summarize;

    // Export Data of a layer or a table source (markedRows: the positions of
    // the rows marked in the source's table window; empty: none or no window):
    // the file written, empty when cancelled.
    std::function<QString(IUnknown* layerOrSource, const std::vector<int32_t>& markedRows)> exportData;

    // Places the source's rows (those the filter passes; none: all) on the
    // page with the given column widths by field index, and shows the page.
    // False when nothing could be placed.
    std::function<bool(IUnknown* layerOrTable, IFeatureFilter* filter, int32_t columns, const std::vector<int32_t>& widths)>
        addTableToLayout;

    // Opens (or brings up) Select By Attributes with the layer chosen.
    std::function<void(IMapLayer* layer)> showSelectByAttributes;
};
TableToolServices& tableToolServices();
