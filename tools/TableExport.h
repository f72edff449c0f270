#pragma once
// Writes the records of a feature layer or a stand-alone table source into a
// new table file: dBase, or comma-separated text for any other ending. The
// whole file is written or the old one stays as it was.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/com/ComPtr.h"

namespace kv::tools {

struct TableExportRequest {
    // A feature layer or a table source.
    IUnknown* source = nullptr;
    // Layers: only the selected features.
    bool selectedOnly = false;
    // Table sources: only these row positions, in this order (empty: every row).
    std::vector<int32_t> rows;
    QString path;
    // Called with the records written and their number; false stops the export.
    std::function<bool(int64_t done, int64_t total)> progress;
};

enum class TableExportOutcome { Written, Cancelled, Failed };

// On failure *reason names the file and says why.
TableExportOutcome ExportTableRecords(const TableExportRequest& request, QString* reason);

// True when the path's ending is the dBase format's; every other path gets text.
bool IsDbaseExportPath(const QString& path);

}  // namespace kv::tools
