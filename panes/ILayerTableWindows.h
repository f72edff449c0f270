#pragma once
// The attribute-table windows of feature layers as the map contents pane
// reaches them: it opens one for the marked layer, keeps the open ones and
// has them reload, re-caption and keep their column layouts. The windows are
// the tables module's: it implements this and installs it when the program
// starts (tables/RegisterTableWindows.cpp); a program put together without
// the tables installs WithoutLayerTableWindows, which offers none.
#include <QWidget>
#include <cstdint>

#include "platform/com/ComPtr.h"
#include "platform/com/Unknown.h"
#include "platform/framework/InstalledInterface.h"

class ILayerTableWindows {
public:
    virtual ~ILayerTableWindows() = default;
    // Whether the program has the windows: Open Table of a feature layer is offered only then.
    virtual bool offered() = 0;
    // A new window over the layer shown by the map frame of that identifier
    // (the window asks that frame whether the layer is edited); none when
    // the object is no feature layer.
    virtual QWidget* open(IUnknown* layer, int32_t mapId, QWidget* parent) = 0;
    // The layer a window shows (none for a window that is not one of these).
    virtual kv::com::ComPtr<IUnknown> layerOf(QWidget* window) = 0;
    // Reloads a window's grid (mode 1: after undo or redo; 2: the layer's
    // fields changed, the columns are made anew; 3: after undo or redo, only
    // the rows of the features the step touched; 0 otherwise). A hidden
    // window reads them when it shows again.
    virtual void reload(QWidget* window, int mode) = 0;
    // The caption follows the window's editing state (a session started or ended).
    virtual void updateCaption(QWidget* window, bool editing) = 0;
    // Keeps the window's column layout with its layer (before the document is saved).
    virtual void saveColumnLayout(QWidget* window) = 0;
};

// Where the implementation is installed, and the installed one (a fault that
// stops the program while none is).
kv::framework::InstalledInterface<ILayerTableWindows>& layerTableWindowsSlot();
ILayerTableWindows& layerTableWindows();
