#pragma once
// The shown program with the sample countries in the active map and the
// attribute table windows registered: Open Table from the map contents, the
// window drawn as the screen would draw it, popup menu commands chosen as a
// user chooses them, and the layer's selection.
#include <QApplication>
#include <QMenu>
#include <algorithm>
#include <vector>

#include "engine/data/SpatialFilter.h"
#include "resources/ids/Ids.h"
#include "tables/CDlgTable.h"
#include "tables/RegisterTableWindows.h"
#include "tests/tables/TableTestData.h"
#include "tests/panes/MapContentsFixture.h"

class TableWindowTest : public MapContentsTest {
public:
    // The display position of the column with that heading, -1 when none.
    static int columnOf(CDlgTable* window, const QString& heading)
    {
        CKvgrid* grid = window->grid();
        for (int c = 0; c < grid->GetColumnCount(); ++c)
            if (grid->GetCellText(0, c) == heading) return c;
        return -1;
    }

protected:
    void SetUp() override
    {
        kv::tables::RegisterTableWindows();
        MapContentsTest::SetUp();
        countries = add("world.gpkg");
        ASSERT_TRUE(countries);
        selection = countries.query<IFeatureSelection>();
    }
    // Open Table on the layer's row of the map contents.
    CDlgTable* openTable(IUnknown* layer)
    {
        kv::panes::ClearMarks(tree);
        kv::panes::MarkItem(node(layer));
        EXPECT_TRUE(pane->CommandEnabled(kv::ids::ID_LAYER_OPEN_TABLE));
        pane->RunCommand(kv::ids::ID_LAYER_OPEN_TABLE);
        auto* window = qobject_cast<CDlgTable*>(pane->FindTableWindow(layer));
        if (window) draw(window);
        return window;
    }
    // Draws the window as the screen would, so that its grid fetches the page in view.
    static void draw(CDlgTable* window)
    {
        window->resize(700, 400);
        QApplication::processEvents();
        window->grab();
    }
    // A right click at the cell opens its popup menu; the command is chosen
    // there. False when the menu has no such enabled entry.
    static bool choose(kv::tables::TableWindow* window, int row, int column, int id)
    {
        for (QMenu* old : window->findChildren<QMenu*>()) delete old;
        window->OnGridClick(2, row, column);
        QAction* chosen = nullptr;
        for (QMenu* menu : window->findChildren<QMenu*>())
            for (QAction* a : menu->actions())
                if (!a->isSeparator() && a->data().toInt() == id) chosen = a;
        const bool enabled = chosen && chosen->isEnabled();
        if (enabled) chosen->trigger();
        for (QMenu* menu : window->findChildren<QMenu*>()) delete menu;
        return enabled;
    }
    static std::vector<int32_t> selectedIds(IFeatureSelection* s)
    {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < s->count(); ++i) ids.push_back(s->idAt(i));
        return ids;
    }
    void selectIds(const std::vector<int32_t>& ids)
    {
        auto filter = kv::com::make<kv::engine::SpatialFilter>();
        for (int32_t id : ids) filter->addId(id);
        selection->select(filter.get(), kSelectReplace);
    }
    // The small places layer (NAME, AREA, POP; the second record's AREA and
    // POP empty) written to a fresh folder and added to the map.
    kv::com::ComPtr<IMapLayer> addPlaces()
    {
        static int copies = 0;
        const std::string path = kv::test::writeTableData(
            kv::test::scratchDir() + "/places" + std::to_string(++copies) + ".gpkg", "GPKG");
        EXPECT_FALSE(path.empty());
        QString reason;
        EXPECT_TRUE(program.view->AddDataFileToMap(map.get(), QString::fromStdString(path), false, &reason))
            << reason.toStdString();
        // Added above the countries.
        return layers->layer(0);
    }

    kv::com::ComPtr<IMapLayer> countries;
    kv::com::ComPtr<IFeatureSelection> selection;
};
