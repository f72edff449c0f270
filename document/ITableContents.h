#pragma once
// The table contents pane (the "Table Source" pane) as the document reaches
// it: its list of stand-alone tables (an ITableSource each) that Add Data
// opened, stored with the document, emptied for a new one, and their edit
// sessions; automation reaches its control through it. The panes implement
// it and install it when the program starts; a program (or a test program)
// without the panes installs WithoutTableContents in their place.
#include <vector>

#include "common/xml/XmlTypes.h"
#include "platform/com/ComPtr.h"
#include "platform/framework/InstalledInterface.h"

class ITableContents {
public:
    virtual ~ITableContents() = default;

    // Whether the pane is there to list tables (not before the frame made it).
    virtual bool available() = 0;
    // Writes the list into the document's element, or reads it back.
    virtual void serializeTableSources(XmlNode element, bool loading) = 0;
    // Lists a stand-alone table; false when a table of that name was listed
    // already (or there is no pane).
    virtual bool insertTableSource(IUnknown* tableSource) = 0;
    // Empties the list (a new document).
    virtual void resetTableContents() = 0;
    // The listed tables, in tree order.
    virtual std::vector<kv::com::ComPtr<IUnknown>> listedTableSources() = 0;
    // The pane's table-source control, as automation clients reach it (none without the pane).
    virtual kv::com::ComPtr<IUnknown> tableSourceControl() = 0;
    // The stand-alone tables' edit sessions (action 2 stops them, asking per
    // table when ask is set); negative when the user cancels.
    virtual int editTables(int action, bool ask) = 0;
};

// Where the implementation is installed, and the installed one (a fault
// that stops the program while none is).
kv::framework::InstalledInterface<ITableContents>& tableContentsSlot();
ITableContents& tableContents();
