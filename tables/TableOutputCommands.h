#pragma once
// The entries of the table windows that hand the records to another tool:
// Statistics, Summarize, Export Data, Add to Layout, Select By Attributes.
class CDlgTable;
class CDlgDBTable;

bool tableOutputCommandEnabled(CDlgTable& window, int id, bool& known);
bool runTableOutputCommand(CDlgTable& window, int id);
bool dbTableOutputCommandEnabled(CDlgDBTable& window, int id, bool& known);
bool runDBTableOutputCommand(CDlgDBTable& window, int id);
