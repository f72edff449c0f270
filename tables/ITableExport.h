#pragma once
// Export Data, as the table windows and the table contents hand it a layer or
// a table source. The tools build it (tools/InstallExportData.cpp) and install
// it when the program starts; a program without the tools must not offer it.
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/com/Unknown.h"
#include "platform/framework/InstalledInterface.h"

class ITableExport {
public:
    virtual ~ITableExport() = default;
    // Export Data of a layer or a table source (markedRows: the positions of
    // the rows marked in the source's table window; empty: none or no
    // window): the file written, empty when cancelled.
    virtual QString exportData(IUnknown* layerOrSource, const std::vector<int32_t>& markedRows) = 0;
};

// Where the implementation is installed, and the installed one (a fault that
// stops the program while none is).
kv::framework::InstalledInterface<ITableExport>& tableExportSlot();
ITableExport& tableExport();
