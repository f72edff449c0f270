/*
 * Loads menus, toolbars and accelerators from one XML text and builds Qt widgets from them. The
 * CommandRouter ties the parts together: it holds one QAction per command id, which menu, toolbar
 * and shortcut then share.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenuBar>
#include <QToolBar>

#include "platform/framework/CommandRouter.h"
#include "platform/framework/UiResources.h"
#include "resources/ids/Ids.h"

using namespace kv::framework;
using namespace kv::ids;

TEST(UiResources, ReadsMenusToolbarsAndAcceleratorsAndBuildsWidgets)
{
    UiResources res;
    ASSERT_TRUE(res.load(R"(<Resources>
      <Menu id="127"><Popup text="&amp;File"><Item id="57600" text="&amp;New"/><Separator/>
        <Popup text="Sub"><Item id="5" text="Five"/></Popup></Popup></Menu>
      <Toolbar id="128"><Button id="57600" name="New"/><Separator/><Button id="9" name="Nine"/></Toolbar>
      <Accelerators id="127"><Key key="Ctrl+N" id="57600"/><Key key="" id="1"/></Accelerators>
    </Resources>)"));
    ASSERT_NE(res.menu(127), nullptr);
    EXPECT_EQ(res.menu(999), nullptr);
    // A separator is stored as id 0 between the buttons.
    EXPECT_EQ(res.toolbar(128)->buttons, (std::vector<int>{ID_FILE_NEW, 0, 9}));
    EXPECT_EQ(res.menuTextOf(5), QStringLiteral("Five"));
    EXPECT_EQ(res.buttonNameOf(9), QStringLiteral("Nine"));
    ASSERT_EQ(res.accelerators(127).size(), 1u);  // the empty key is dropped

    CommandRouter router;
    QMenuBar bar;
    buildMenuBar(&bar, *res.menu(127), router);
    QToolBar tb;
    buildToolBar(&tb, *res.toolbar(128), router);
    // Shortcuts go onto the router's actions, so the menu item built above gets Ctrl+N without
    // being touched itself.
    applyAccelerators(res.accelerators(127), router);
    QAction* nw = router.action(ID_FILE_NEW);
    EXPECT_EQ(nw->text(), QStringLiteral("&New"));
    EXPECT_EQ(nw->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_TRUE(tb.actions().contains(nw));  // the menu item and the button share one action
    // New, the separator and Nine: Qt counts a separator as an action too.
    EXPECT_EQ(tb.actions().size(), 3);
}

TEST(UiResources, BrokenScriptIsRefusedWithAReason)
{
    UiResources res;
    QString error;
    EXPECT_FALSE(res.load("<Resources><Menu id=\"1\">", &error));
    EXPECT_FALSE(error.isEmpty());
    // Well-formed XML is not enough; the root element must be the expected one.
    EXPECT_FALSE(res.load("<Other/>", &error));
}
