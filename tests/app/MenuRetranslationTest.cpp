// Re-translation of customised menu bars by vote, and menu texts copied onto
// toolbar buttons, on bars built headless.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "app/CKvDToolBar.h"
#include "app/MenuRetranslation.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/UiResources.h"

using kv::framework::CommandRouter;
using kv::framework::MenuItem;
using kv::framework::MenuResource;

namespace {

// The text goes through fromUtf8 because the captions hold umlauts.
MenuItem cmd(int id, const char* text)
{
    MenuItem m;
    m.id = id;
    m.text = QString::fromUtf8(text);
    return m;
}

// A popup gets no id here, so a test can recognise it only by its caption and its children.
MenuItem popup(const char* text, std::vector<MenuItem> children)
{
    MenuItem m;
    m.popup = true;
    m.text = QString::fromUtf8(text);
    m.children = std::move(children);
    return m;
}

MenuItem separator()
{
    MenuItem m;
    m.separator = true;
    return m;
}

MenuResource menu(std::vector<MenuItem> items)
{
    MenuResource r;
    r.id = 127;
    r.items = std::move(items);
    return r;
}

// The reference: the main menu of the current language.
const MenuResource& reference()
{
    // Built on first use and kept, so the reference and the address passed to RetranslateMenuBar
    // stay valid. The ids show where a command belongs: 100 to 103 under Datei, 200 to 211 under
    // Bearbeiten, 300 and 301 under Ansicht, with 102, 103, 210 and 211 one level deeper.
    static const MenuResource r = menu({
        popup("&Datei", {cmd(100, "&Neu"), cmd(101, "Ö&ffnen"), separator(),
                         popup("&Zuletzt", {cmd(102, "Eins"), cmd(103, "Zwei")})}),
        popup("&Bearbeiten", {cmd(200, "&Rückgängig"), cmd(201, "&Ausschneiden"), cmd(202, "&Kopieren"),
                              popup("Inhalte &einfügen", {cmd(210, "Als Text"), cmd(211, "Als Bild")})}),
        popup("&Ansicht", {cmd(300, "&Karte"), cmd(301, "&Layout")}),
    });
    return r;
}

// "caption(item|item|sub(...))" for each top-level button, joined by blanks.
QString dump(const QList<QAction*>& actions, QLatin1Char sep = QLatin1Char(' '))
{
    QStringList parts;
    for (QAction* a : actions) {
        // Separators are left out, so the expected strings hold captions only.
        if (a->isSeparator()) continue;
        QString s = a->text();
        // Sub-menus are written by recursion with "|" between their items; the blank is used only
        // on the bar itself. A popup without items still gets its brackets, as in "Empty()".
        if (QMenu* m = a->menu<QMenu*>()) s += QLatin1Char('(') + dump(m->actions(), QLatin1Char('|')) + QLatin1Char(')');
        parts << s;
    }
    return parts.join(sep);
}

}  // namespace

TEST(MenuRetranslation, CustomisedBarTakesCaptionsByVoteAndCommandTexts)
{
    struct Case {
        const char* name;
        MenuResource customised;  // English texts, as a saved customised bar holds them
        const char* expected;
    };
    // In the first case 200 and 201 each vote for Bearbeiten and 300 votes for Ansicht, so
    // Bearbeiten wins by two to one. In the second it is one to one, and 300 comes first, so
    // Ansicht wins. The order of the commands therefore matters in these menus.
    const Case cases[] = {
        {"two Edit commands outvote one View command",
         menu({popup("Mine", {cmd(200, "Undo"), cmd(201, "Cut"), cmd(300, "Map")})}),
         "&Bearbeiten(&Rückgängig|&Ausschneiden|&Karte)"},
        {"a tie goes to the popup of the first command",
         menu({popup("Mine", {cmd(300, "Map"), cmd(200, "Undo")})}), "&Ansicht(&Karte|&Rückgängig)"},
        {"unknown commands keep their texts and the popup its caption",
         menu({popup("Mine", {cmd(999, "Own"), cmd(998, "Other")})}), "Mine(Own|Other)"},
        {"an unknown command among known ones keeps its text",
         menu({popup("Mine", {cmd(999, "Own"), cmd(101, "Open")})}), "&Datei(Own|Ö&ffnen)"},
        {"a nested popup takes its sub-menu's caption, the outer one the enclosing popup's",
         menu({popup("Outer", {cmd(201, "Cut"), popup("Inner", {cmd(210, "As Text"), cmd(211, "As Picture")})})}),
         "&Bearbeiten(&Ausschneiden|Inhalte &einfügen(Als Text|Als Bild))"},
        {"only the direct commands of a popup vote for its caption",
         menu({popup("Outer", {popup("Inner", {cmd(102, "One")}), cmd(300, "Map")})}),
         "&Ansicht(&Zuletzt(Eins)|&Karte)"},
        {"a command on the bar itself takes its text without voting",
         menu({cmd(301, "Layout"), popup("Mine", {cmd(100, "New")})}), "&Layout &Datei(&Neu)"},
        {"an empty popup keeps its caption", menu({popup("Empty", {})}), "Empty()"},
        {"each top-level popup votes on its own",
         menu({popup("A", {cmd(300, "Map")}), popup("B", {cmd(100, "New")})}), "&Ansicht(&Karte) &Datei(&Neu)"},
    };
    for (const Case& c : cases) {
        // Each case gets its own router and bar, so a text set in one case cannot show up in the
        // next.
        CommandRouter router;
        QMenuBar bar;
        kv::framework::buildMenuBar(&bar, c.customised, router);
        // The bar is changed in place: it holds English texts before this call and the German ones
        // after it.
        EXPECT_TRUE(RetranslateMenuBar(&reference(), &bar));
        EXPECT_EQ(dump(bar.actions()), QString::fromUtf8(c.expected)) << c.name;
        // The vote table is left empty: nothing is carried into the next bar.
        EXPECT_TRUE(TakeWinningMenuText(1).isEmpty()) << c.name;
    }
}

TEST(MenuRetranslation, WinningTextIsTakenOnceAndOnlyFromItsDepth)
{
    // The votes live outside any object the test owns, so they are cleared first, in case an
    // earlier test left some.
    ClearMenuVotes();
    // A vote for a text without a record is refused and does not create one, which is why this
    // call is missing from the count of three below.
    EXPECT_FALSE(VoteMenuText(QStringLiteral("&Bearbeiten"), 3));  // no record yet
    CommandRouter router;
    // A command found in a reference popup votes for it at the depth given;
    // a nested one votes for its sub-menu first and then for the enclosing popup.
    ASSERT_TRUE(RetranslateMenuButton(router.action(201), reference().items, 3));
    // 210 sits in the sub-menu of Bearbeiten, so Bearbeiten now has two votes, one from 201 and
    // one from here, while the sub-menu's caption has one.
    ASSERT_TRUE(RetranslateMenuButton(router.action(210), reference().items, 3));
    // 999 is not in the reference, so the call reports false and the votes stay as they were.
    EXPECT_FALSE(RetranslateMenuButton(router.action(999), reference().items, 3));
    EXPECT_TRUE(VoteMenuText(QStringLiteral("&Bearbeiten"), 3));  // now three votes
    // Nothing was voted at depth 2. Asking there gives an empty text and leaves the votes of depth
    // 3 for the next line.
    EXPECT_TRUE(TakeWinningMenuText(2).isEmpty());
    EXPECT_EQ(TakeWinningMenuText(3), QStringLiteral("&Bearbeiten"));
    EXPECT_TRUE(TakeWinningMenuText(3).isEmpty());  // every record of the depth is used
    // Leaves an empty table for whichever test runs next.
    ClearMenuVotes();
}

TEST(MenuRetranslation, MissingMenuLeavesTextsAndMenuBarFallsBackToItsFirstLoad)
{
    CommandRouter router;
    CKvDMenuBar bar(router);
    const MenuResource english = menu({popup("&File", {cmd(100, "&New")}), popup("&View", {cmd(300, "&Map")})});
    // Without a translation the bar shows the texts of the resource as they are. This first load
    // is also what later calls fall back to.
    ASSERT_EQ(bar.RestoreFrom(english, nullptr), 1);
    EXPECT_EQ(dump(bar.actions()), QStringLiteral("&File(&New) &View(&Map)"));

    // Customised and renamed; without a menu the first-loaded buttons are the reference.
    bar.actions().front()->setText(QStringLiteral("Renamed"));
    // One change is made to a popup caption and one to a command text, because Retranslate has to
    // bring back both.
    router.action(100)->setText(QStringLiteral("changed"));
    bar.Retranslate(nullptr);
    EXPECT_EQ(dump(bar.actions()), QStringLiteral("&File(&New) &View(&Map)"));

    // Restoring with a translation rebuilds the first-loaded bar in that language;
    // a popup that the translation lacks keeps its own caption.
    const MenuResource german = menu({popup("&Datei", {cmd(100, "&Neu")})});
    // The German menu has no View popup, yet the bar still has one: its buttons come from the
    // first load, not from the resource passed here. Command 100 is found and gives &Datei and
    // &Neu; 300 is not found, so &View and &Map stay.
    ASSERT_EQ(bar.RestoreFrom(german, &german), 1);
    EXPECT_EQ(dump(bar.actions()), QStringLiteral("&Datei(&Neu) &View(&Map)"));
}

TEST(MenuRetranslation, PopupTextsGoOntoEveryToolbarButtonOfTheCommand)
{
    // The texts must come out the same in both runs; only the palette properties depend on the
    // flag.
    for (bool paletteOff : {true, false}) {
        CommandRouter router;
        QToolBar first, second;
        first.addAction(router.action(100));
        first.addSeparator();
        // A menu button of its own: an action with a popup of commands.
        QAction shapes;
        // These actions do not come from the router, so this property is what ties them to a
        // command id.
        shapes.setProperty("kvCommandId", 500);
        shapes.setProperty(kMenuButtonPaletteProperty, true);
        shapes.setProperty(kMenuButtonPaletteRowsProperty, 3);
        QMenu shapeMenu;
        QAction rect(QStringLiteral("Rectangle")), circle(QStringLiteral("Circle"));
        rect.setProperty("kvCommandId", 501);
        circle.setProperty("kvCommandId", 502);
        shapeMenu.addAction(&rect);
        shapeMenu.addAction(&circle);
        shapes.setMenu(&shapeMenu);
        second.addAction(&shapes);
        QAction other(QStringLiteral("Other"));
        // It shares its id with the router's action on the first bar, so both must receive "&Neu"
        // although they are different objects on different bars.
        other.setProperty("kvCommandId", 100);  // a second button of command 100
        second.addAction(&other);
        QAction untouched(QStringLiteral("Keep"));
        untouched.setProperty("kvCommandId", 777);
        second.addAction(&untouched);

        // 501 and 502 are not on a toolbar directly but in the drop-down of the 500 button, so the
        // search has to go into button menus too. The separator has no command and must be passed
        // over.
        const MenuResource drop = menu({popup("Formen", {cmd(100, "&Neu"), separator(), cmd(500, "Formen"),
                                                         cmd(501, "Rechteck"), cmd(502, "")})});
        EXPECT_TRUE(ApplyMenuTextsToButtons(drop, {&first, &second}, paletteOff));
        EXPECT_EQ(router.action(100)->text(), QStringLiteral("&Neu"));
        EXPECT_EQ(other.text(), QStringLiteral("&Neu"));
        EXPECT_EQ(shapes.text(), QStringLiteral("Formen"));
        EXPECT_EQ(rect.text(), QStringLiteral("Rechteck"));
        EXPECT_EQ(circle.text(), QStringLiteral("Circle"));  // empty item text: unchanged
        EXPECT_EQ(untouched.text(), QStringLiteral("Keep"));
        // With the flag set the palette mark reads false and the row count is removed altogether;
        // without it both keep the values given above.
        EXPECT_EQ(shapes.property(kMenuButtonPaletteProperty).toBool(), !paletteOff);
        EXPECT_EQ(shapes.property(kMenuButtonPaletteRowsProperty).isValid(), !paletteOff);
    }
}

TEST(MenuRetranslation, MenusWithoutAPopupChangeNothing)
{
    CommandRouter router;
    QToolBar bar;
    QAction* a = router.action(100);
    a->setText(QStringLiteral("New"));
    bar.addAction(a);
    // Having nothing to copy counts as success, not as failure.
    EXPECT_TRUE(ApplyMenuTextsToButtons(MenuResource{}, {&bar}, true));
    // Command 100 is in this menu and on the bar, but it stands at the top level and not in a
    // popup, so its text is not taken and the button keeps "New".
    EXPECT_TRUE(ApplyMenuTextsToButtons(menu({cmd(100, "&Neu")}), {&bar}, true));
    EXPECT_EQ(a->text(), QStringLiteral("New"));
}
