#pragma once
// The edit-session fixture with a layer's attribute table opened from the map
// contents, as a user opens it, drawn as the screen would draw it.
#include "tests/editing/EditSessionFixture.h"

#include <QApplication>

#include "panes/CKvMapContent.h"
#include "panes/CWorkSpaceBar.h"
#include "panes/InstallPanes.h"
#include "tables/CDlgTable.h"

class TableInSessionTest : public EditSessionTest {
protected:
    // Open Table on the layer's row of the map contents; null when none opened.
    CDlgTable* openTable(IUnknown* layer)
    {
        CWorkSpaceBar* pane = kv::panes::MapContentsPane();
        if (!pane) return nullptr;
        kv::panes::ClearMarks(pane->tree());
        kv::panes::MarkItem(kv::panes::FindItemNode(pane->tree(), layer, nullptr, true));
        pane->RunCommand(kv::ids::ID_LAYER_OPEN_TABLE);
        auto* window = qobject_cast<CDlgTable*>(pane->FindTableWindow(layer));
        if (!window) return nullptr;
        window->resize(700, 400);
        QApplication::processEvents();
        window->grab();
        return window;
    }
};
