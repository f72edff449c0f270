#pragma once
// The shown program with a copy of the countries (a GeoPackage that the
// test may change) added to the map, its attribute table opened from the map
// contents, and the window's menus chosen from as a user chooses.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>

#include "resources/ids/Ids.h"
#include "tables/CDlgTable.h"
#include "tables/RegisterTableWindows.h"
#include "tests/panes/MapContentsFixture.h"

class CountriesTableTest : public MapContentsTest {
protected:
    void SetUp() override
    {
        kv::tables::RegisterTableWindows();
        MapContentsTest::SetUp();
        folder = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/countries-%1").arg(++serial);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString copy = folder + QStringLiteral("/world.gpkg");
        ASSERT_TRUE(QFile::copy(QString::fromStdString(kv::test::samplePath("world.gpkg")), copy));
        QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(program.view->AddDataFileToMap(map.get(), copy, false));
        countries = layers->layer(0);
        ASSERT_TRUE(countries);
        window = openTable();
        ASSERT_TRUE(window);
    }
    void TearDown() override
    {
        // A menu belongs to its window, which may be gone already.
        delete menu;
        MapContentsTest::TearDown();
    }
    // Open Table on the layer's row of the map contents, drawn as on screen.
    CDlgTable* openTable()
    {
        kv::panes::ClearMarks(tree);
        kv::panes::MarkItem(node(countries.get()));
        pane->RunCommand(kv::ids::ID_LAYER_OPEN_TABLE);
        auto* w = qobject_cast<CDlgTable*>(pane->FindTableWindow(countries.get()));
        if (w) {
            w->resize(700, 400);
            QApplication::processEvents();
            w->grab();
        }
        return w;
    }
    // The entry of a menu as the window builds it: the heading menu (141)
    // after the last right click, or the Options menu (135). Null when absent.
    QAction* entry(int menuId, int id)
    {
        delete menu;
        menu = window->BuildPopupMenu(menuId);
        for (QAction* a : menu ? menu->actions() : QList<QAction*>())
            if (a->data().toInt() == id) return a;
        return nullptr;
    }
    bool enabledIn(int menuId, int id)
    {
        QAction* a = entry(menuId, id);
        EXPECT_TRUE(a) << "no entry " << id << " in menu " << menuId;
        return a && a->isEnabled();
    }
    // Chooses an entry; false (and nothing runs) when it is disabled.
    bool choose(int menuId, int id)
    {
        QAction* a = entry(menuId, id);
        if (!a || !a->isEnabled()) return false;
        a->trigger();
        return true;
    }
    // Right-clicks a heading, then chooses from its menu.
    bool chooseOnHeading(int column, int id)
    {
        window->OnGridClick(2, 0, column);
        return choose(141, id);
    }
    // The display position of a shown heading, -1 when none shows it.
    int columnOf(const QString& heading) const
    {
        CKvgrid* grid = window->grid();
        for (int c = 0; c < grid->GetColumnCount(); ++c)
            if (grid->GetColumnWidth(c) != -1 && grid->GetCellText(0, c) == heading) return c;
        return -1;
    }

    static inline int serial = 0;
    QString folder;
    kv::com::ComPtr<IMapLayer> countries;
    CDlgTable* window = nullptr;
    QPointer<QMenu> menu;
};
