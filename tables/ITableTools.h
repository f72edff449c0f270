#pragma once
// The tools that the table windows hand their records to and that the tables
// build themselves: statistics of a field, Summarize, Add to Layout and
// Select By Attributes. The tables install their own (tables/TableTools.cpp)
// when the program starts; a test that wants to see what a window hands a
// tool puts its own in place with kv::framework::ScopedInterface.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMapLayer.h"
#include "engine/data/IFeatureFilter.h"
#include "platform/framework/InstalledInterface.h"

// What Summarize wrote: the table (empty when cancelled) and the aliases of
// its fields after the first.
struct TableSummary {
    QString outputPath;
    QStringList aliases;
};

class ITableTools {
public:
    virtual ~ITableTools() = default;

    // Statistics of one field of a layer (selectedOnly: the selected features
    // only), or of a stand-alone table source (rows: the positions of the
    // marked rows; empty: every row). Modal.
    virtual void layerStatistics(IFeatureLayer* layer, int32_t field, bool selectedOnly) = 0;
    virtual void tableStatistics(IUnknown* tableSource, int32_t field, const std::vector<int32_t>& rows) = 0;

    // Summarize over a layer or a table source (selectedOnly: the dialog's
    // selected-only check starts on).
    virtual TableSummary summarize(IUnknown* layerOrSource, bool selectedOnly) = 0;

    // Places the source's rows (those the filter passes; none: all) on the
    // page with the given column widths by field index, and shows the page.
    // False when nothing could be placed.
    virtual bool addTableToLayout(IUnknown* layerOrTable, IFeatureFilter* filter, int32_t columns,
                                  const std::vector<int32_t>& widths) = 0;

    // Opens (or brings up) Select By Attributes with the layer chosen.
    virtual void showSelectByAttributes(IMapLayer* layer) = 0;
};

// Where the implementation is installed, and the installed one. Both live
// beside the tables' own implementation, so a program that asks for the tools
// always links them.
kv::framework::InstalledInterface<ITableTools>& tableToolsSlot();
ITableTools& tableTools();
