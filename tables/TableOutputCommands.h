#pragma once
// The entries of the table windows that hand the records to another tool:
// Statistics, Summarize, Export Data, Add to Layout, Select By Attributes.
#include <QString>

#include "platform/com/ComPtr.h"

namespace kv::tables {
class LayerTableWindow;
class StandaloneTableWindow;
}

bool tableOutputCommandEnabled(kv::tables::LayerTableWindow& window, int id, bool& known);
bool runTableOutputCommand(kv::tables::LayerTableWindow& window, int id);
bool dbTableOutputCommandEnabled(kv::tables::StandaloneTableWindow& window, int id, bool& known);
bool runDBTableOutputCommand(kv::tables::StandaloneTableWindow& window, int id);
// Export Data of a stand-alone table source with the rows marked in its
// window (none: no rows marked): the file written, empty when cancelled.
QString ExportTableSource(IUnknown* source, kv::tables::StandaloneTableWindow* window);
