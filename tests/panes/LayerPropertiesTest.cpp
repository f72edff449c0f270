// A layer's property sheet as the user reaches it from the Map pane: a double
// click on the layer's row or Properties on its menu; OK and Apply change the
// layer, redraw and change the document, Cancel changes nothing.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <map>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include "document/CKestrava3Doc.h"
#include "engine/carto/IFeatureLayer.h"
#include "common/controls/CKvPropertySheet.h"
#include "app/FramePanes.h"
#include "common/controls/ObjectProperties.h"
#include "platform/framework/ColorButton.h"
#include "resources/ids/Ids.h"
#include "tests/panes/PropertySheetFixture.h"

using kv::com::ComPtr;
using namespace kv::panes;
using namespace kv::ids;
using kv::framework::IDCANCEL;
using kv::framework::IDOK;

using kv::test::applyButton;
using kv::test::field;
using kv::test::showTab;

TEST_F(LayerPropertiesTest, TheGeneralPageRenamesHidesAndLimitsTheLayerOnOk)
{
    auto world = add("world.shp");
    settle();
    // Cleared after the layer is in place, so a set flag later can come only from what the sheet
    // did.
    program.doc->SetModifiedFlag(false);
    QString title;
    int shown = 0;
    // Runs while the sheet is open. Checks in here are EXPECT, as ASSERT returns without a value
    // and this lambda must return the dialog's answer.
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        ++shown;
        title = d.windowTitle();
        auto* tabs = d.findChild<QTabWidget*>();
        EXPECT_TRUE(tabs && tabs->tabText(0) == QStringLiteral("General"));
        EXPECT_EQ(field<QLineEdit>(d, "layerName")->text().toStdString(), world->title());
        EXPECT_TRUE(field<QRadioButton>(d, "allScales")->isChecked());
        EXPECT_FALSE(applyButton(d)->isEnabled()) << "nothing changed yet";
        field<QLineEdit>(d, "layerName")->setText("Countries");
        // setText does not send textEdited, which Qt keeps for typing by the user, so the test
        // sends it itself.
        Q_EMIT field<QLineEdit>(d, "layerName")->textEdited("Countries");
        field<QCheckBox>(d, "layerVisible")->setChecked(false);
        // Typing a limit must also move the choice from all scales to limited ones. The radio
        // button is not clicked here, only checked below.
        field<QLineEdit>(d, "outBeyond")->setText("1:50000000");
        field<QLineEdit>(d, "inBeyond")->setText("100000");
        EXPECT_TRUE(field<QRadioButton>(d, "limitedScales")->isChecked());
        EXPECT_TRUE(applyButton(d)->isEnabled());
        return IDOK;
    });
    doubleClickRow(world.get());
    EXPECT_EQ(shown, 1);
    // The title was read before OK, so it still has the old name, with two spaces before
    // "Properties".
    EXPECT_EQ(title.toStdString(), "world  Properties");
    EXPECT_EQ(world->title(), "Countries");
    EXPECT_FALSE(world->visible());
    // The "1:" prefix is dropped: "1:50000000" is stored as 50000000.
    EXPECT_EQ(world->maximumScale(), 50000000.0);
    EXPECT_EQ(world->minimumScale(), 100000.0);
    EXPECT_TRUE(program.doc->IsModified());
    EXPECT_EQ(EntryLabel(GetItemObject(node(world.get())).get()), "Countries") << "the row shows the new name";

    // Back to all scales through the menu's Properties.
    program.doc->SetModifiedFlag(false);
    // The menu is built for the marked rows, so the mark has to be set first.
    ClearMarks(tree);
    MarkItem(node(world.get()));
    std::unique_ptr<QMenu> menu(pane->BuildContextMenu());
    ASSERT_TRUE(menu);
    QAction* properties = nullptr;
    for (QAction* a : menu->actions())
        if (a->data().toInt() == ID_LAYER_PROPERTIES) properties = a;
    ASSERT_TRUE(properties);
    EXPECT_TRUE(properties->isEnabled());
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        EXPECT_TRUE(field<QRadioButton>(d, "limitedScales")->isChecked());
        // The box shows the bare number, without the "1:" that was typed earlier.
        EXPECT_EQ(field<QLineEdit>(d, "outBeyond")->text(), QStringLiteral("50000000"));
        field<QRadioButton>(d, "allScales")->setChecked(true);
        return IDOK;
    });
    properties->trigger();
    settle();
    // Zero stands for no limit, on both sides.
    EXPECT_EQ(world->maximumScale(), 0.0);
    EXPECT_EQ(world->minimumScale(), 0.0);
    EXPECT_TRUE(program.doc->IsModified());
}

TEST_F(LayerPropertiesTest, CancelChangesNothingButWhatApplyAlreadyChanged)
{
    auto world = add("world.shp");
    settle();
    const std::string before = world->title();
    program.doc->SetModifiedFlag(false);
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        field<QLineEdit>(d, "layerName")->setText("Renamed");
        field<QCheckBox>(d, "layerVisible")->setChecked(false);
        // Both edits are valid, so it is the Cancel alone that drops them.
        return IDCANCEL;
    });
    doubleClickRow(world.get());
    EXPECT_EQ(world->title(), before);
    EXPECT_TRUE(world->visible());
    EXPECT_FALSE(program.doc->IsModified());

    // Apply, then Cancel: the applied change stays and is drawn.
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        field<QCheckBox>(d, "layerVisible")->setChecked(false);
        applyButton(d)->click();
        // Checked inside the responder, before Cancel, to show that Apply does not wait for the
        // sheet to close.
        EXPECT_FALSE(world->visible()) << "Apply changes the layer at once";
        EXPECT_TRUE(program.doc->IsModified());
        EXPECT_FALSE(applyButton(d)->isEnabled());
        // An edit made after Apply. Cancel must drop this one and keep the hidden state applied
        // before it, which the two checks after the sheet tell apart.
        field<QLineEdit>(d, "layerName")->setText("Renamed");
        return IDCANCEL;
    });
    doubleClickRow(world.get());
    EXPECT_FALSE(world->visible());
    EXPECT_EQ(world->title(), before);
}

TEST_F(LayerPropertiesTest, BadScalesOrAnEmptyNameAreRefusedWithAMessageAndTheLayerKeepsThem)
{
    auto world = add("world.shp");
    settle();
    // Gives the layer a limit that a refused sheet could damage: each case must leave 1000000 and
    // 0 in place.
    world->setMaximumScale(1000000);
    const std::string title = world->title();
    struct Case {
        const char* out;
        const char* in;
        // Null leaves the name box alone.
        const char* name = nullptr;
    };
    // In turn: not a number, a negative number, limits the wrong way round (out beyond 10000, in
    // beyond 200000), and a good scale with a blank name. The last shows that the sheet applies
    // all or nothing: 2000000 is valid but must not reach the layer.
    const Case cases[] = {{"abc", ""}, {"-5", ""}, {"10000", "200000"}, {"2000000", "", "  "}};
    for (const Case& c : cases) {
        int messages = 0;
        kv::framework::UiSeam::setMessageResponder([&](const kv::framework::MessageRequest&) {
            ++messages;
            return IDOK;
        });
        kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
            field<QLineEdit>(d, "outBeyond")->setText(QString::fromLatin1(c.out));
            field<QLineEdit>(d, "inBeyond")->setText(QString::fromLatin1(c.in));
            if (c.name) field<QLineEdit>(d, "layerName")->setText(QString::fromLatin1(c.name));
            return IDOK;
        });
        doubleClickRow(world.get());
        // Exactly one message, so the refusal is neither silent nor repeated.
        EXPECT_EQ(messages, 1) << c.out << " " << c.in;
        EXPECT_EQ(world->maximumScale(), 1000000.0) << c.out;
        EXPECT_EQ(world->minimumScale(), 0.0) << c.in;
        EXPECT_EQ(world->title(), title);
    }
}

TEST_F(LayerPropertiesTest, CurrentScaleButtonsTakeTheMapsScale)
{
    auto world = add("world.shp");
    settle();
    const double scale = tree->currentScaleDenominator();
    // Zero would mean no limit, and the test could not tell a scale that was taken over from one
    // that was not.
    ASSERT_GT(scale, 0);
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        field<QPushButton>(d, "outBeyondCurrent")->click();
        EXPECT_TRUE(field<QRadioButton>(d, "limitedScales")->isChecked());
        return IDOK;
    });
    doubleClickRow(world.get());
    // The tolerance of 1 leaves room for a scale rounded to a whole number on its way through the
    // box.
    EXPECT_NEAR(world->maximumScale(), scale, 1.0);
    EXPECT_EQ(world->minimumScale(), 0.0);
}

TEST_F(LayerPropertiesTest, TheSourcePageTellsWhereTheDataLiesAndWhatItHolds)
{
    auto world = add("world.shp");
    auto relief = add("elev.tif");
    auto group = addGroup("Group");
    settle();
    auto fc = world.query<IFeatureLayer>()->featureClass();
    ASSERT_TRUE(fc);
    struct Case {
        IUnknown* layer;
        QStringList tabs;
        std::map<QString, QString> rows;  // label -> a part of its text
    };
    // The feature count is formatted with the user's locale, so the group separators match those
    // of the page. "hapefile" leaves out the first letter so that either case of it fits. An empty
    // part, as for "Bands:", asks only that the row exists.
    const Case cases[] = {
        {world.get(),
         {"General", "Source", "Symbology", "Labels", "Display", "Definition Query"},
         {{"Data Source:", "world.shp"},
          {"Format:", "hapefile"},
          {"Geometry Type:", "Polygon"},
          {"Features:", QLocale().toString(fc->featureCount(nullptr))},
          {"Extent:", "Top "}}},
        {relief.get(), {"General", "Source", "Symbology", "Display"}, {{"Data Source:", "elev.tif"}, {"Geometry Type:", "Raster"}, {"Bands:", ""}}},
        {group.get(), {"General", "Group"}, {}},
    };
    for (const Case& c : cases) {
        QStringList tabs;
        std::map<QString, QString> shown;
        kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
            auto* t = d.findChild<QTabWidget*>();
            for (int i = 0; i < t->count(); ++i) tabs << t->tabText(i);
            if (t->count() > 1) t->setCurrentIndex(1);
            // The rows are found by object name. The prefix "source:" has 7 characters, so
            // "source:Bands:" is stored under "Bands:".
            for (QLabel* l : d.findChildren<QLabel*>())
                if (l->objectName().startsWith(QStringLiteral("source:"))) shown[l->objectName().mid(7)] = l->text();
            return IDCANCEL;
        });
        doubleClickRow(c.layer);
        EXPECT_EQ(tabs, c.tabs);
        for (const auto& [label, part] : c.rows) {
            // Checked first because shown[label] would quietly add an empty entry for a missing
            // row.
            ASSERT_TRUE(shown.count(label)) << label.toStdString();
            EXPECT_TRUE(shown[label].contains(part)) << label.toStdString() << " " << shown[label].toStdString();
        }
        if (c.layer == world.get()) EXPECT_TRUE(shown.count(QStringLiteral("Coordinate System:")));
    }
}

TEST_F(LayerPropertiesTest, TheDisplayPageGivesSelectedFeaturesTheirColour)
{
    auto world = add("world.shp");
    settle();
    auto selection = world.query<IFeatureSelection>();
    // Keeps the first symbol object alive, so that its colour can be checked after the layer has
    // been given another.
    ComPtr<ISymbol> before = selection->selectionSymbol();
    ASSERT_TRUE(before);
    const uint32_t colour = before->color();
    // Opens the sheet, picks red and closes it with the given answer. It expects the original
    // colour on the button at each call, so the second call also shows that the cancelled first
    // one left nothing behind.
    auto pick = [&](int answer) {
        kv::framework::UiSeam::setDialogResponder([&, answer](QDialog& d) {
            showTab(d, "Display");
            auto* button = field<kv::framework::ColorButton>(d, "selectionColor");
            // Colours are packed with red in the lowest byte, then green, then blue. Pure red is
            // therefore 0x0000FF, the value expected after OK.
            EXPECT_EQ(button->color(), QColor(int(colour & 0xFF), int(colour >> 8 & 0xFF), int(colour >> 16 & 0xFF)));
            button->setColor(QColor(255, 0, 0));
            Q_EMIT button->colorChanged(QColor(255, 0, 0));
            return answer;
        });
        doubleClickRow(world.get());
    };
    pick(IDCANCEL);
    EXPECT_EQ(selection->selectionSymbol()->color(), colour);
    program.doc->SetModifiedFlag(false);
    pick(IDOK);
    EXPECT_EQ(selection->selectionSymbol()->color(), 0x0000FFu);
    EXPECT_EQ(before->color(), colour) << "the old symbol object is left as it was";
    EXPECT_TRUE(program.doc->IsModified());
}

TEST_F(LayerPropertiesTest, TheGroupPageShowsAndHidesTheGroupsLayers)
{
    auto group = addGroup("Group");
    auto world = add("world.shp", group.get());
    auto cities = add("naturalearth_cities.shp", group.get());
    settle();
    QStringList listed;
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        // The Group page is the second tab, after General.
        d.findChild<QTabWidget*>()->setCurrentIndex(1);
        auto* list = field<QListWidget>(d, "groupMembers");
        for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
        list->item(1)->setCheckState(Qt::Unchecked);
        return IDOK;
    });
    doubleClickRow(group.get());
    // The layer added last is listed first: cities at 0 and world at 1. Unchecking item 1
    // therefore hides world.
    EXPECT_EQ(listed, QStringList({QString::fromStdString(cities->title()), QString::fromStdString(world->title())}));
    EXPECT_TRUE(cities->visible());
    EXPECT_FALSE(world->visible());
    EXPECT_TRUE(group->visible());
}

TEST_F(LayerPropertiesTest, ObjectPropertiesOpenedFromElsewhereReportAnAppliedChangeAfterCancel)
{
    auto world = add("world.shp");
    settle();
    // The frame's panes that list layers hear of the change.
    std::vector<IUnknown*> analysed;
    // The listener goes with the test, whatever way it ends.
    struct Listening {
        // The slot writes to the local vector. The vector is declared before this object and so
        // destroyed after it, which means the connection is cut while the vector still exists.
        QMetaObject::Connection connection;
        ~Listening() { QObject::disconnect(connection); }
    } listening{QObject::connect(&framePanes(), &FramePanes::layerChanged,
                                 [&](CMainFrame&, IUnknown* l) { analysed.push_back(l); })};
    program.doc->SetModifiedFlag(false);
    QString title;
    int shown = 0;
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        ++shown;
        title = d.windowTitle();
        return IDCANCEL;
    });
    // Not a legend entry: no sheet.
    auto control = pane->GetContentsControl().query<IUnknown>();
    ShowObjectProperties(control.get(), pane->PropertiesSite(control.get()));
    EXPECT_EQ(shown, 0);
    // Cancel alone reports nothing.
    ShowObjectProperties(world.get(), pane->PropertiesSite(world.get()));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(title.toStdString(), world->title() + "  Properties");
    EXPECT_TRUE(analysed.empty());
    EXPECT_FALSE(program.doc->IsModified());

    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        field<QCheckBox>(d, "layerVisible")->setChecked(false);
        applyButton(d)->click();
        return IDCANCEL;
    });
    ShowObjectProperties(world.get(), pane->PropertiesSite(world.get()));
    EXPECT_FALSE(world->visible());
    EXPECT_TRUE(program.doc->IsModified());
    // One Apply gives one report, although the sheet was then closed with Cancel.
    ASSERT_EQ(analysed.size(), 1u);
    // Compares the objects' identity: two interface pointers to one object may have different
    // addresses.
    EXPECT_TRUE(kv::com::sameObject(analysed[0], world.get()));
}
