// Gives the table windows and the table contents their Export Data when the
// program starts.
#include <QApplication>

#include "platform/framework/UiSeam.h"
#include "tables/ITableExport.h"
#include "tools/CDlgExportTable.h"

namespace {

class TableExport final : public ITableExport {
public:
    QString exportData(IUnknown* source, const std::vector<int32_t>& markedRows) override
    {
        CDlgExportTable dialog(source, markedRows, QApplication::activeWindow());
        if (dialog.DoModal() != kv::framework::IDOK) return {};
        return dialog.outputPath();
    }
};

const bool exportDataRegistered = [] {
    static TableExport exporter;
    tableExportSlot().install(exporter);
    return true;
}();

}  // namespace
