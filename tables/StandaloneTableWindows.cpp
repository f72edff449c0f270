/*
 * Forwards calls that know a window only as a QWidget to CDlgDBTable, through one checked cast.
 * For null or a widget of another class the getters return an empty pointer and the setters and
 * reload do nothing.
 */
#include "tables/StandaloneTableWindows.h"

#include "tables/CDlgDBTable.h"
#include "tables/TableOutputCommands.h"

using kv::com::ComPtr;

namespace kv::tables {

namespace {
CDlgDBTable* tableWindow(QWidget* w) { return qobject_cast<CDlgDBTable*>(w); }
}  // namespace

QWidget* StandaloneTableWindows::open(IUnknown* source, bool editing, QWidget* parent)
{
    auto* window = new CDlgDBTable(parent);
    window->SetTableSource(source, editing);
    return window;
}

ComPtr<IUnknown> StandaloneTableWindows::sourceOf(QWidget* window)
{
    CDlgDBTable* d = tableWindow(window);
    return d ? d->GetTableSource() : ComPtr<IUnknown>();
}

void StandaloneTableWindows::setEditing(QWidget* window, bool editing)
{
    if (CDlgDBTable* d = tableWindow(window)) d->SetEditing(editing);
}

void StandaloneTableWindows::reload(QWidget* window)
{
    CDlgDBTable* d = tableWindow(window);
    if (!d) return;
    // Only a visible window rebuilds its grid at once; a hidden one is told through
    // reloadPendingOnShow instead.
    if (d->isVisible()) d->ReloadGrid(true);
    else
        d->reloadPendingOnShow();
}

ComPtr<IUnknown> StandaloneTableWindows::datasetOf(QWidget* window)
{
    CDlgDBTable* d = tableWindow(window);
    return d ? d->GetDataset() : ComPtr<IUnknown>();
}

void StandaloneTableWindows::setDataset(QWidget* window, IUnknown* dataset)
{
    if (CDlgDBTable* d = tableWindow(window)) d->SetDataset(dataset);
}

QString StandaloneTableWindows::exportTable(IUnknown* source, QWidget* window)
{
    // A widget that is no CDlgDBTable is passed on as null; the export is still called.
    return ExportTableSource(source, tableWindow(window));
}

}  // namespace kv::tables
