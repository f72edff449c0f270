// Gives the table windows Summarize when the program starts, so their
// "Summarize..." entries are live.
#include <QApplication>

#include "platform/framework/UiSeam.h"
#include "tables/CDlgSummarizeEn.h"
#include "tables/TableToolServices.h"

namespace kv::tables {
namespace {

TableToolServices::Summary runSummarize(IUnknown* source, bool selectedOnly)
{
    CDlgSummarizeEn dialog(QApplication::activeWindow());
    dialog.SetSource(source);
    if (selectedOnly) dialog.SetSelectedOnly(true);
    if (dialog.DoModal() != kv::framework::IDOK) return {};
    return {dialog.outputPath(), dialog.fieldAliases()};
}

const bool registered = [] {
    tableToolServices().summarize = &runSummarize;
    return true;
}();

}  // namespace
}  // namespace kv::tables
