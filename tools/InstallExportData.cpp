// Gives the table windows and the table contents their Export Data when the
// program starts.
#include <QApplication>

#include "platform/framework/UiSeam.h"
#include "tables/TableToolServices.h"
#include "tools/CDlgExportTable.h"

namespace {

QString runExportData(IUnknown* source, const std::vector<int32_t>& markedRows)
{
    CDlgExportTable dialog(source, markedRows, QApplication::activeWindow());
    if (dialog.DoModal() != kv::framework::IDOK) return {};
    return dialog.outputPath();
}

const bool exportDataRegistered = [] {
    tableToolServices().exportData = &runExportData;
    return true;
}();

}  // namespace
