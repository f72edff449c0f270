// The frame's bars in the language of the package: a customised menu bar is
// re-translated, menu texts reach toolbar buttons, restores keep the language.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/CKvDToolBar.h"
#include "app/CMainFrame.h"
#include "app/MenuRetranslation.h"
#include "common/strings/Localizer.h"
#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"
#include "tests/app/AppTestSupport.h"

using namespace kv::framework;
using namespace kv::ids;

namespace {

QStringList topLevelTexts(const QMenuBar* bar)
{
    QStringList out;
    for (QAction* a : bar->actions()) out << a->text();
    return out;
}

}  // namespace

TEST_F(AppTest, GermanPackageReachesCustomisedMenuBarAndToolbarButtons)
{
    custom(true).setDword("language", 1031);
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* f = app.mainFrame();
    CKvDMenuBar* bar = f->menuBarWnd();
    CommandRouter& router = *f->router();

    // The restored bar keeps every popup of the program's menu; popups that the
    // package translates are in German, the others keep their own captions.
    const QStringList restored = topLevelTexts(bar);
    ASSERT_EQ(restored.size(), 9);
    EXPECT_EQ(restored[0], QStringLiteral("&Datei"));
    EXPECT_EQ(restored[1], QStringLiteral("&Bearbeiten"));
    EXPECT_EQ(restored[2], QStringLiteral("&Ansicht"));
    EXPECT_EQ(restored[8], QStringLiteral("&Hilfe"));
    EXPECT_EQ(restored[6], QStringLiteral("&Tools"));

    // A customised bar as saved by an English session.
    bar->clear();
    MenuResource customised;
    MenuItem mine;
    mine.popup = true;
    mine.text = QStringLiteral("My Tools");
    for (auto [id, text] : {std::pair{ID_EDIT_COPY, "&Copy"}, std::pair{ID_EDIT_CUT, "Cu&t"}, std::pair{ID_VIEW_MAP, "&Map View"}}) {
        MenuItem item;
        item.id = id;
        item.text = QString::fromUtf8(text);
        mine.children.push_back(item);
    }
    customised.items.push_back(mine);
    buildMenuBar(bar, customised, router);
    const MenuResource german = app.LoadMenu(IDR_MAINFRAME);
    RetranslateMenuBar(&german, bar);
    EXPECT_EQ(topLevelTexts(bar), QStringList{QStringLiteral("&Bearbeiten")});
    EXPECT_EQ(router.action(ID_EDIT_CUT)->text(), QStringLiteral("&Ausschneiden\tStrg+X"));
    EXPECT_EQ(router.action(ID_VIEW_MAP)->text(), QStringLiteral("&Kartenansicht"));

    // Toolbar buttons of the first popup's commands take its texts.
    CKvDToolBar* standard = f->toolBar(IDR_MAINFRAME);
    ASSERT_NE(standard, nullptr);
    QAction* open = nullptr;
    for (QAction* a : standard->actions())
        if (CommandRouter::commandId(a) == ID_FILE_OPEN) open = a;
    ASSERT_NE(open, nullptr);
    open->setText(QStringLiteral("Open"));
    EXPECT_TRUE(ApplyMenuTextsToButtons(app.LoadMenu(127), f->findChildren<QToolBar*>(), true));
    EXPECT_EQ(open->text(), QStringLiteral("Ö&ffnen...\tStrg+O"));

    // Resetting the bars brings back the whole bar and the German captions.
    EXPECT_EQ(bar->RestoreOriginalstate(), 1);
    EXPECT_EQ(topLevelTexts(bar), restored);
    EXPECT_EQ(standard->RestoreOriginalstate(), 1);
    EXPECT_EQ(standard->windowTitle(), QStringLiteral("Standard"));
    EXPECT_EQ(f->toolBar(IDR_GRAPHICS_TOOLBAR)->RestoreOriginalstate(), 1);
    EXPECT_EQ(f->toolBar(IDR_GRAPHICS_TOOLBAR)->windowTitle(), QStringLiteral("Grafiken"));
    app.ExitInstance();
}
