#pragma once
// The tables' tools as a test sees them: every call goes on to the program's
// own, except those a test overrides to see what a window hands the tool.
// Put in place for the test's length with kv::framework::ScopedInterface.
#include "tables/ITableTools.h"

class ForwardingTableTools : public ITableTools {
public:
    ForwardingTableTools() : own_(tableTools()) {}
    void layerStatistics(IFeatureLayer* layer, int32_t field, bool selectedOnly) override
    {
        own_.layerStatistics(layer, field, selectedOnly);
    }
    void tableStatistics(IUnknown* source, int32_t field, const std::vector<int32_t>& rows) override
    {
        own_.tableStatistics(source, field, rows);
    }
    TableSummary summarize(IUnknown* source, bool selectedOnly) override { return own_.summarize(source, selectedOnly); }
    bool addTableToLayout(IUnknown* source, IFeatureFilter* filter, int32_t columns,
                          const std::vector<int32_t>& widths) override
    {
        return own_.addTableToLayout(source, filter, columns, widths);
    }
    void showSelectByAttributes(IMapLayer* layer) override { own_.showSelectByAttributes(layer); }

private:
    ITableTools& own_;
};
