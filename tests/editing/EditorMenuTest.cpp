// The Editor menu reaches what the Editor toolbar offers: the edit target,
// the tasks and the tools, so that editing works with the toolbar hidden;
// the sketch menu shows the keys that really run its commands.
#include "document/MapEditState.h"
#include "tests/editing/EditSessionFixture.h"

#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <functional>
#include <set>

#include "platform/framework/UiResources.h"
#include "app/CKvDToolBar.h"
#include "app/CMainFrame.h"
#include "editing/CLayToolbarComboBoxButton.h"
#include "editing/CEditSession.h"

using kv::framework::CommandRouter;
using namespace kv::ids;

namespace {

class EditorMenuTest : public EditSessionTest {
protected:
    QMenu* editorMenu()
    {
        for (QAction* a : program.frame->menuBarWnd()->actions())
            if (a->menu() && a->text().remove(QLatin1Char('&')) == QStringLiteral("Editor")) return a->menu();
        return nullptr;
    }
    // Every command of a menu and its sub-menus, as shown after opening them.
    void collect(QMenu* menu, std::map<int, QAction*>& out)
    {
        program.frame->router()->updateMenu(menu);
        for (QAction* a : menu->actions()) {
            if (a->menu()) collect(a->menu(), out);
            else if (const int id = CommandRouter::commandId(a)) out[id] = a;
        }
    }
};

}  // namespace

TEST_F(EditorMenuTest, ReachesTheTargetTasksAndToolsWithTheEditorToolbarHidden)
{
    auto a = addCopy("nc.gpkg", "alpha");
    auto b = addCopy("nc.shp", "beta");
    for (QToolBar* bar : program.frame->findChildren<QToolBar*>())
        if (bar->windowTitle() == QStringLiteral("Editor")) bar->hide();
    QMenu* menu = editorMenu();
    ASSERT_TRUE(menu);
    std::map<int, QAction*> shown;
    collect(menu, shown);
    for (int id : {ID_EDITOR_START_EDITING, ID_EDITOR_STOP_EDITING, ID_EDITOR_SAVE_EDITS, ID_EDITOR_TARGET_LAYER_FIRST,
                   ID_EDITOR_CREATE_NEW_FEATURE, ID_EDITOR_MODIFY_FEATURE, ID_EDITOR_SELECT_FEATURES, ID_EDITOR_SKETCH_TOOL,
                   ID_EDITOR_TRACE_TOOL, ID_EDITOR_SPLIT_TOOL, ID_EDITOR_ROTATE_FEATURES, ID_EDITOR_SCALE_TOOL,
                   ID_EDITOR_EXTEND_TOOL, ID_EDITOR_TRIM_TOOL, ID_EDITOR_EDIT_ATTRIBUTES, ID_EDITOR_VERTEX_PROPERTIES,
                   ID_EDITOR_SNAP_SETTINGS})
        EXPECT_TRUE(shown.count(id)) << id;
    EXPECT_FALSE(shown.at(ID_EDITOR_TARGET_LAYER_FIRST)->isEnabled()) << "no target outside a session";

    ASSERT_TRUE(shown.at(ID_EDITOR_START_EDITING)->isEnabled());
    shown.at(ID_EDITOR_START_EDITING)->trigger();
    ASSERT_TRUE(frame()->IsEditing);
    shown.clear();
    collect(menu, shown);
    // One entry per editable layer, in map order, the target marked.
    const auto layers = FeatureLayersOfMap(map.get());
    ASSERT_EQ(layers.size(), 2u);
    ASSERT_TRUE(shown.count(ID_EDITOR_TARGET_LAYER_FIRST + 1));
    QAction* firstEntry = shown.at(ID_EDITOR_TARGET_LAYER_FIRST);
    QAction* secondEntry = shown.at(ID_EDITOR_TARGET_LAYER_FIRST + 1);
    EXPECT_TRUE(firstEntry->text().startsWith(QString::fromStdString(layers[0]->name())));
    EXPECT_TRUE(secondEntry->text().startsWith(QString::fromStdString(layers[1]->name())));
    EXPECT_EQ(shown.count(ID_EDITOR_TARGET_LAYER_FIRST + 2), 0u);
    const int current = kv::com::sameObject(frame()->EditTargetLayer.get(), layers[0].get()) ? 0 : 1;
    ASSERT_TRUE(kv::com::sameObject(frame()->EditTargetLayer.get(), layers[current].get()));
    QAction* entries[2] = {firstEntry, secondEntry};
    EXPECT_TRUE(entries[current]->text().endsWith(QStringLiteral("\u2713")));
    EXPECT_FALSE(entries[1 - current]->text().endsWith(QStringLiteral("\u2713")));
    entries[1 - current]->trigger();
    EXPECT_TRUE(kv::com::sameObject(frame()->EditTargetLayer.get(), layers[1 - current].get())) << "the menu sets the target";

    // A task and a tool, chosen from the menu.
    shown.at(ID_EDITOR_MODIFY_FEATURE)->trigger();
    EXPECT_EQ(CEditSession::of(program.view)->currentEditTask(), ID_EDITOR_MODIFY_FEATURE);
    shown.at(ID_EDITOR_CREATE_NEW_FEATURE)->trigger();
    EXPECT_EQ(CEditSession::of(program.view)->currentEditTask(), ID_EDITOR_CREATE_NEW_FEATURE);
    shown.at(ID_EDITOR_SKETCH_TOOL)->trigger();
    EXPECT_EQ(mapViewSettings().currentToolId, ID_EDITOR_SKETCH_TOOL);
}

// A layer added while the session runs is outside it (its edits would go
// straight to its file): neither the menu nor the box offers it as target.
TEST_F(EditorMenuTest, ALayerAddedDuringTheSessionIsNoTarget)
{
    addCopy("nc.gpkg", "alpha");
    QMenu* menu = editorMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    // A sketch begun for the target is not thrown away when the map's
    // layers change and the target stays.
    IGeometryEditTool* sketch = program.view->editState().geometryEditTool().get();
    ASSERT_TRUE(sketch);
    sketch->insertVertex(-1, -1, SketchVertex{-80, 35, 0, 0});
    sketch->insertVertex(-1, -1, SketchVertex{-79, 35.5, 0, 0});
    auto late = addCopy("nc.shp", "late");
    ASSERT_TRUE(frame()->IsEditing);
    // The view takes the change of its layers in after a pause.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return !program.view->timers().IsActive(CKestrava3View::kLayerChangeTimer); }, 5000));
    ASSERT_EQ(sketch->partCount(), 1);
    EXPECT_EQ(sketch->vertexCount(0), 2);
    std::map<int, QAction*> shown;
    collect(menu, shown);
    ASSERT_TRUE(shown.count(ID_EDITOR_TARGET_LAYER_FIRST));
    EXPECT_TRUE(shown.at(ID_EDITOR_TARGET_LAYER_FIRST)->text().startsWith(QStringLiteral("alpha")));
    EXPECT_EQ(shown.count(ID_EDITOR_TARGET_LAYER_FIRST + 1), 0u) << "the late layer is not listed";
    EXPECT_FALSE(CLayToolbarComboBoxButton::IsTargetCandidate(late.get()));
}

// The sketch menus name the keys of the accelerator table, not the keys of
// Open, Find and New.
TEST_F(EditorMenuTest, TheSketchMenusShowTheKeysThatRunTheirCommands)
{
    const kv::framework::UiResources& resources = program.app->resources();
    const auto accelerators = resources.accelerators(IDR_MAINFRAME);
    std::function<const kv::framework::MenuItem*(const std::vector<kv::framework::MenuItem>&, int)> find =
        [&find](const std::vector<kv::framework::MenuItem>& items, int id) -> const kv::framework::MenuItem* {
        for (const auto& i : items) {
            if (!i.popup && i.id == id) return &i;
            if (const auto* inner = find(i.children, id)) return inner;
        }
        return nullptr;
    };
    struct Case {
        int menu, id;
        const char* key;
    };
    const Case cases[] = {{IDR_SKETCH_POPUP, ID_SKETCH_OFFSET, "Ctrl+T"},
                          {IDR_SKETCH_POPUP, ID_SKETCH_DEFLECTION, "Ctrl+I"},
                          {IDR_SKETCH_POPUP, ID_SKETCH_PERPENDICULAR, "Ctrl+E"},
                          {IDR_SKETCH_TOOL_POPUP, ID_SKETCH_OFFSET, "Ctrl+T"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.menu) + " " + c.key);
        ASSERT_TRUE(resources.menu(c.menu));
        const kv::framework::MenuItem* item = find(resources.menu(c.menu)->items, c.id);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->text.section(QLatin1Char('\t'), 1).toStdString(), c.key);
        bool bound = false;
        for (const auto& a : accelerators) bound = bound || (a.command == c.id && a.key == QKeySequence(QString::fromLatin1(c.key)));
        EXPECT_TRUE(bound);
    }
}
