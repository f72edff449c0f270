#pragma once
// Writes the records of a feature layer or a stand-alone table source into a
// new table file: dBase, or comma-separated text for any other ending. The
// whole file is written or the old one stays as it was.
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/ComPtr.h"

namespace kv::tools {

// What an export reads on another thread: a reading copy of the source's
// data, and what a layer adds to it (its fields, selection and definition
// query), taken on the interface thread when the copy was made.
struct TableExportCopy {
    kv::com::ComPtr<IUnknown> data;          // a feature class or a table
    kv::com::ComPtr<IFields> layerFields;    // none: the data's own
    kv::com::ComPtr<IFeatureFilter> filter;  // a layer's selection (only the selected)
    std::string where;                       // a layer's definition query
};

struct TableExportRequest {
    // A feature layer or a table source.
    IUnknown* source = nullptr;
    // Layers: only the selected features.
    bool selectedOnly = false;
    // Table sources: only these row positions, in this order (empty: every row).
    std::vector<int32_t> rows;
    QString path;
    // When set, the records are read from here and source is not touched.
    const TableExportCopy* copy = nullptr;
    // Called with the records written and their number; false stops the export.
    std::function<bool(int64_t done, int64_t total)> progress;
};

enum class TableExportOutcome { Written, Cancelled, Failed };

// A copy of the request's source for a job to read, taken here on the
// thread that owns the source; none when its data has no reading copy (made
// in memory, being written): it is read on that thread then.
std::optional<TableExportCopy> TableExportCopyOf(const TableExportRequest& request);

// On failure *reason names the file and says why.
TableExportOutcome ExportTableRecords(const TableExportRequest& request, QString* reason);

// True when the path's ending is the dBase format's; every other path gets text.
bool IsDbaseExportPath(const QString& path);

}  // namespace kv::tools
