#pragma once
// The entries of the table windows that hand the records to another tool:
// Statistics, Summarize, Export Data, Add to Layout, Select By Attributes.
#include <QString>

#include "platform/com/ComPtr.h"

class CDlgTable;
class CDlgDBTable;

bool tableOutputCommandEnabled(CDlgTable& window, int id, bool& known);
bool runTableOutputCommand(CDlgTable& window, int id);
bool dbTableOutputCommandEnabled(CDlgDBTable& window, int id, bool& known);
bool runDBTableOutputCommand(CDlgDBTable& window, int id);
// Export Data of a stand-alone table source with the rows marked in its
// window (none: no rows marked): the file written, empty when cancelled.
QString ExportTableSource(IUnknown* source, CDlgDBTable* window);
