#pragma once
// The windows of stand-alone tables (and of raster layers' attribute tables)
// as the table contents pane reaches them: it opens one per table source,
// binds it to the tables' edit sessions, reloads it, keeps a raster layer
// with it and exports its table. The windows are the tables module's: it
// implements this and installs it when the program starts
// (tables/RegisterTableWindows.cpp); a program put together without the
// tables installs WithoutTableWindows, which offers none.
#include <QString>
#include <QWidget>

#include "platform/com/ComPtr.h"
#include "platform/com/Unknown.h"
#include "platform/framework/InstalledInterface.h"

class ITableWindows {
public:
    virtual ~ITableWindows() = default;
    // Whether the program has the windows: Open, Export Data and a raster
    // layer's Open Table are offered only then.
    virtual bool offered() = 0;
    // A new window over the table source, bound with the editing state.
    virtual QWidget* open(IUnknown* source, bool editing, QWidget* parent) = 0;
    // The table source a window shows (none for a window that is not one of these).
    virtual kv::com::ComPtr<IUnknown> sourceOf(QWidget* window) = 0;
    // The window follows the edit session of its table: editable or read only.
    virtual void setEditing(QWidget* window, bool editing) = 0;
    // Full reload of a window's grid (a window closed by the user is hidden,
    // not gone: it reads its rows when it shows again).
    virtual void reload(QWidget* window) = 0;
    // The data set a window keeps beside its table (a raster layer whose
    // selection follows the window's), and handing one over.
    virtual kv::com::ComPtr<IUnknown> datasetOf(QWidget* window) = 0;
    virtual void setDataset(QWidget* window, IUnknown* dataset) = 0;
    // Export Data of a table source, with the rows marked in its open window
    // (none when it has no window): the file written, empty when cancelled.
    virtual QString exportTable(IUnknown* source, QWidget* window) = 0;
};

// Where the implementation is installed, and the installed one (a fault that
// stops the program while none is).
kv::framework::InstalledInterface<ITableWindows>& tableWindowsSlot();
ITableWindows& tableWindows();
