// A map's properties as the user reaches them from the Map pane (a double
// click on the map's row, Properties on its menu or the map's own context
// menu): units, name and reference scale on the General page; fixed scale,
// fixed extent and clipping on the Display page; and the map-frame rows'
// Activate and Remove.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "common/strings/LocalizedStrings.h"
#include "common/values/Units.h"
#include "document/CKestrava3Doc.h"
#include "engine/carto/ISymbol.h"
#include "app/CNumEdit.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/control/IMapCtrl.h"
#include "common/controls/CLayerComboBox.h"
#include "common/controls/CSymbolButton.h"
#include "common/graphics/GraphicElements.h"
#include "engine/data/SpatialFilter.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/SpatialReferences.h"
#include "panes/CDlgSelectExtent.h"
#include "panes/CMapPropSheet.h"
#include "panes/MaskRings.h"
#include "engine/control/CoordinateSystemPicker.h"
#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"
#include "tests/panes/MapContentsFixture.h"

using kv::com::ComPtr;
using namespace kv::panes;
using namespace kv::ids;
using kv::framework::IDCANCEL;
using kv::framework::IDNO;
using kv::framework::IDOK;
using kv::framework::UiSeam;

namespace {
// The search goes through the whole widget tree below d, so a test may pass the dialog itself or
// just one page. A missing name is recorded as a failure with that name and null comes back:
// ASSERT can't be used here, since it needs a function that returns void.
template <class T>
T* field(QWidget& d, const char* name)
{
    T* w = d.findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(w) << name;
    return w;
}

// Shows the tab of that title and gives its page.
QWidget* showTab(QDialog& d, const QString& title)
{
    // The loop condition tests tabs as well, so a dialog without a tab widget runs no pass and
    // ends in the failure below. Titles are compared in full, and the tab becomes the current one
    // before its page is returned, as it would be when a user works on it.
    auto* tabs = d.findChild<QTabWidget*>();
    for (int i = 0; tabs && i < tabs->count(); ++i)
        if (tabs->tabText(i) == title) {
            tabs->setCurrentIndex(i);
            return tabs->widget(i);
        }
    ADD_FAILURE() << "no tab " << title.toStdString();
    return nullptr;
}

// Gives the titles from left to right. A dialog without tabs gives an empty list, so a comparison
// with the expected titles fails cleanly.
QStringList tabTitles(QDialog& d)
{
    QStringList out;
    auto* tabs = d.findChild<QTabWidget*>();
    for (int i = 0; tabs && i < tabs->count(); ++i) out << tabs->tabText(i);
    return out;
}

// QRgb is laid out as 0xAARRGGBB, so this is opaque blue. The symbols' colours are COLORREF, with
// red in the low byte, where the same blue is 0xFF0000.
constexpr QRgb kBlue = 0xFF0000FF;
}  // namespace

// Runs the property sheet without a user. A test installs a dialog responder, which is handed each
// dialog as it opens, fills in or checks its widgets and returns the button pressed; the test then
// reads the result from the frame or the map. The responder has to be set before the sheet is
// opened, and a new one replaces the last. Checks inside a responder use EXPECT, as the lambda
// returns a value.
class MapPropertiesTest : public MapContentsTest {
protected:
    // The marks are cleared first so that the map's row is the only one the command finds. The
    // sheet has been answered and closed when RunCommand returns, so callers can check the frame
    // straight after this.
    void openMapProperties()
    {
        ClearMarks(tree);
        MarkItem(mapNode());
        pane->RunCommand(ID_MAP_PROPERTIES);
        settle();
    }
    // Asked for at each call and not stored, so that after another map is activated or the
    // document reopened the tests read the frame that counts then.
    CMapFrameData* frame() { return program.view->GetMapFrame(-99); }
    // A new, empty document comes between saving and opening, so what the tests find afterwards
    // was read from the file and not left over in memory. Only map is taken anew; layers stays on
    // the map from before, so tests go on through map and frame(). A failed ASSERT leaves this
    // method but not the calling test.
    void reopen(const QString& name)
    {
        const QString path = dir.filePath(name);
        ASSERT_TRUE(program.doc->OnSaveDocument(path));
        ASSERT_TRUE(program.app->OnFileNew());
        ASSERT_TRUE(program.app->OpenDocumentFile(path));
        settle();
        map = program.view->GetActiveMap();
    }
    // Reads the picture the control last drew, in device pixels. Call drawNow() first when the map
    // has changed.
    QRgb pixel(QPoint at) const { return program.view->mapControl()->picture().pixel(at); }
    QTemporaryDir dir;
};

// Follows one edit of the General page from opening to result: what the lists offer, what OK
// writes to the map and the frame, then the other ways to the same sheet, which are cancelled so
// that the name "Europe" stays for the last check.
TEST_F(MapPropertiesTest, TheGeneralPageListsTheUnitsAndNamesTheMap)
{
    add("world.shp");
    settle();
    // 0 stands for no display unit chosen. The page is expected to replace it with the map's own
    // unit, 11.
    frame()->DisplayUnit = 0;
    // Cleared after the layer was added, so that the modified state checked below comes from the
    // sheet and not from the setup.
    program.doc->SetModifiedFlag(false);
    int shown = 0;
    UiSeam::setDialogResponder([&](QDialog& d) -> int {
        ++shown;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Map Properties"));
        EXPECT_EQ(tabTitles(d), (QStringList{QStringLiteral("General"), QStringLiteral("Coordinate System"),
                                             QStringLiteral("Display")}));
        QWidget* page = showTab(d, QStringLiteral("General"));
        auto* units = field<QComboBox>(*page, "mapUnitList");
        // Thirteen map units: the degree-minute formats are display formats only.
        EXPECT_EQ(units->count(), 13);
        EXPECT_EQ(units->itemText(12), QStringLiteral("Points"));
        // A row of this list is not the unit's code: row 12 carries code 14 as its item data. Code
        // that reads the list has to go through the data.
        EXPECT_EQ(units->itemData(12).toInt(), 14);
        EXPECT_EQ(units->itemText(0), QStringLiteral("Unknown Units"));
        // The map has a geographic system: the unit follows it.
        EXPECT_EQ(units->currentText(), QStringLiteral("Decimal Degrees"));
        EXPECT_FALSE(units->isEnabled());
        auto* display = field<QComboBox>(*page, "displayUnitList");
        EXPECT_EQ(display->count(), 15);
        // In the display list, unlike the map unit list, the row is the unit's code, which is why
        // currentIndex can be compared with frame()->DisplayUnit directly.
        for (int code = 0; code < display->count(); ++code) EXPECT_EQ(display->itemText(code), GetUnitName(code)) << code;
        EXPECT_EQ(display->currentIndex(), 11) << "no display unit yet: the map's";
        EXPECT_EQ(frame()->DisplayUnit, 11) << "taken into the frame before OK";
        display->setCurrentIndex(5);
        field<QLineEdit>(*page, "mapName")->setText(QStringLiteral("Europe"));
        return IDOK;
    });
    // A double click on the map's row, left of its label (the label itself
    // is renamed), opens its properties.
    tree->scrollToItem(mapNode());
    // The row is scrolled into view first, because the rectangle is in viewport coordinates and a
    // click outside the viewport would miss it. Three pixels left of the label and ten below the
    // row's top is still on the row.
    const QRect r = tree->visualItemRect(mapNode());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, QPoint(tree->labelRect(mapNode()).left() - 3, r.top() + 10));
    settle();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(map.query<IMapProperties>()->name(), "Europe");
    // rfind with position 0 is a test for a prefix: it gives 0 only when the label starts with
    // "Europe", whatever text follows the name.
    EXPECT_EQ(EntryLabel(map.get()).rfind("Europe", 0), 0u) << "the row shows the new name";
    EXPECT_EQ(frame()->DisplayUnit, 5);
    EXPECT_EQ(frame()->MapUnit, 11);
    EXPECT_TRUE(program.doc->IsModified());

    // Opened on a page by its index, or on the first.
    for (auto [page, title] : {std::pair{2, "Display"}, {1, "Coordinate System"}, {-1, "General"}}) {
        QString current;
        UiSeam::setDialogResponder([&](QDialog& d) -> int {
            auto* tabs = d.findChild<QTabWidget*>();
            current = tabs ? tabs->tabText(tabs->currentIndex()) : QString();
            return IDCANCEL;
        });
        // The page index counts from 0, so 2 is the third tab, Display. -1 is no valid page and
        // leads to the first one.
        pane->ShowMapProperties(page, map.get());
        EXPECT_EQ(current.toStdString(), title) << page;
    }

    // The map's own context menu reaches the active map's sheet too.
    shown = 0;
    UiSeam::setDialogResponder([&](QDialog& d) -> int {
        ++shown;
        EXPECT_EQ(field<QLineEdit>(d, "mapName")->text(), QStringLiteral("Europe"));
        return IDCANCEL;
    });
    QAction* command = program.frame->router()->action(ID_MAP_PROPERTIES);
    // The action's enabled state is brought up to date by hand, since no menu is opened here to do
    // it. A disabled QAction ignores trigger(), so the state is asserted before it.
    program.frame->router()->updateAction(command);
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    EXPECT_EQ(shown, 1);
}

// Sets name, comment, display unit, background and reference scale in one go, saves and reopens
// the document, and checks each first in the map or the frame and then, for three of them, on the
// page opened again.
TEST_F(MapPropertiesTest, WhatTheGeneralPageSetsComesBackWithTheDocument)
{
    add("world.shp");
    settle();
    auto fill = kv::com::createInstance<ISimpleFillSymbol>(kv::engine::CLSID_SimpleFillSymbol);
    // Green lies in the middle byte, so this value reads the same as a COLORREF and as an RGB
    // value.
    fill->setColor(0x00FF00);
    UiSeam::setDialogResponder([&](QDialog& d) -> int {
        QWidget* page = showTab(d, QStringLiteral("General"));
        field<QLineEdit>(*page, "mapName")->setText(QStringLiteral("Coasts"));
        field<QPlainTextEdit>(*page, "mapComment")->setPlainText(QStringLiteral("two\nlines"));
        field<QComboBox>(*page, "displayUnitList")->setCurrentIndex(13);
        field<CSymbolButton>(*page, "backgroundButton")->setSymbol(fill.query<ISymbol>().get());
        // The text is typed and not picked from the list, so it goes through the page's parsing,
        // thousands separators included.
        field<QComboBox>(*page, "referenceScaleBox")->setEditText(QStringLiteral("1:250,000"));
        return IDOK;
    });
    openMapProperties();
    reopen(QStringLiteral("general.kvd"));
    auto props = map.query<IMapProperties>();
    EXPECT_EQ(props->name(), "Coasts");
    EXPECT_EQ(props->description(), "two\nlines");
    // Asserted before it is used: the next line reads the symbol's colour through this pointer.
    ASSERT_TRUE(props->background());
    EXPECT_EQ(props->background().query<ISimpleFillSymbol>()->color(), 0x00FF00u);
    EXPECT_EQ(frame()->DisplayUnit, 13);
    // The frame keeps the scale as a fraction: 1:250,000 is stored as 1 / 250000 = 0.000004.
    // FixedScale, by contrast, keeps the denominator.
    EXPECT_DOUBLE_EQ(frame()->ReferenceScale, 1.0 / 250000);
    // And the page shows them again.
    UiSeam::setDialogResponder([&](QDialog& d) -> int {
        QWidget* page = showTab(d, QStringLiteral("General"));
        EXPECT_EQ(field<QLineEdit>(*page, "mapName")->text(), QStringLiteral("Coasts"));
        EXPECT_EQ(field<QComboBox>(*page, "displayUnitList")->currentText(), QStringLiteral("Degrees Minutes Seconds"));
        EXPECT_EQ(field<QComboBox>(*page, "referenceScaleBox")->currentText(), QStringLiteral("1:250,000"));
        return IDCANCEL;
    });
    openMapProperties();
}

TEST_F(MapPropertiesTest, TheReferenceScaleBoxShowsDenominatorsAndTheFrameKeepsFractions)
{
    add("world.shp");
    settle();
    struct Case {
        QString typed;
        double fraction;
        const char* shownAgain;
    };
    const Case cases[] = {
        {QStringLiteral("1:25,000"), 1.0 / 25000, "1:25,000"},
        {QStringLiteral("50000"), 1.0 / 50000, "1:50,000"},
        {QStringLiteral("1:1000000"), 1e-6, "1:1,000,000"},
        {LoadLocalizedString(IDS_NONE), 0.0, "<None>"},
        {QStringLiteral("not a scale"), 0.0, "<None>"},
    };
    for (const Case& c : cases) {
        UiSeam::setDialogResponder([&](QDialog& d) -> int {
            field<QComboBox>(d, "referenceScaleBox")->setEditText(c.typed);
            return IDOK;
        });
        openMapProperties();
        EXPECT_DOUBLE_EQ(frame()->ReferenceScale, c.fraction) << c.typed.toStdString();
        QString shown;
        UiSeam::setDialogResponder([&](QDialog& d) -> int {
            shown = field<QComboBox>(d, "referenceScaleBox")->currentText();
            // The second opening only looks. Cancel keeps it from writing the box's text back
            // before the next case.
            return IDCANCEL;
        });
        openMapProperties();
        EXPECT_EQ(shown.toStdString(), c.shownAgain) << c.typed.toStdString();
    }
}

// A map without layers or a coordinate system has no unit to follow, so its unit list is enabled
// and the frame's own unit counts. Pressing OK without a change must leave that unit as it was.
TEST_F(MapPropertiesTest, AMapWithoutSystemKeepsPointsAsItsUnit)
{
    auto second = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    second.query<IMapProperties>()->setName("Page");
    program.view->AddMapFrame(second.get(), true);
    program.view->ActivateMapFrame(second.get(), true);
    settle();
    // mapNode() looks up the row of this member, so it has to be the second map for
    // openMapProperties() to mark the right row.
    map = second;
    frame()->MapUnit = 14;
    UiSeam::setDialogResponder([&](QDialog& d) -> int {
        auto* units = field<QComboBox>(d, "mapUnitList");
        EXPECT_TRUE(units->isEnabled());
        // Code 14 sits in row 12. If OK stored the row in place of the row's data, the frame would
        // come back with 12, and the check after the sheet closes would fail.
        EXPECT_EQ(units->currentIndex(), 12);
        EXPECT_EQ(units->currentText(), QStringLiteral("Points"));
        return IDOK;
    });
    openMapProperties();
    EXPECT_EQ(frame()->MapUnit, 14);
}

// A refused OK must be all or nothing: the clip ticked on the same page may not be stored when the
// scale is turned down. The second half gives a good scale, checks its effect on the view, and
// then lets go of both settings.
TEST_F(MapPropertiesTest, AFixedScaleOfZeroIsRefusedAndNothingIsStored)
{
    add("world.shp");
    settle();
    std::vector<QString> messages;
    UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& m) {
        messages.push_back(m.text);
        return IDOK;
    });
    bool stayedOpen = false;
    // Ticks Keep Extent and Clip, types the scale and presses OK on the open sheet. The scale is
    // copied into the responder, because the responder stays installed after this lambda has
    // returned and a reference to its parameter would then dangle.
    auto keepAtScale = [&](const QString& scale) {
        UiSeam::setDialogResponder([&, scale](QDialog& d) -> int {
            QWidget* page = showTab(d, QStringLiteral("Display"));
            field<QCheckBox>(*page, "keepExtent")->setChecked(true);
            // Ticking Keep Extent alone selects the fixed scale, so its box is enabled and the
            // button for a fixed extent is not.
            EXPECT_TRUE(field<QRadioButton>(*page, "fixedScale")->isChecked());
            EXPECT_TRUE(field<QComboBox>(*page, "fixedScaleBox")->isEnabled());
            EXPECT_FALSE(field<QPushButton>(*page, "selectFixedExtent")->isEnabled());
            field<QComboBox>(*page, "fixedScaleBox")->setEditText(scale);
            field<QCheckBox>(*page, "clipDisplay")->setChecked(true);
            // OK refused: the sheet stays open, so the seam reports Cancel.
            d.accept();
            // accept() sets the result to Accepted only if the sheet really closes, so any other
            // value means OK was refused. With a good scale everything is stored by then, and the
            // Cancel returned next does not undo it.
            stayedOpen = d.result() != QDialog::Accepted;
            return IDCANCEL;
        });
        openMapProperties();
    };
    // A zero, a zero after "1:", a negative number and a word: none gives a denominator above 0.
    for (const char* bad : {"0", "1:0", "-500", "none"}) {
        // Cleared for each scale, so that the count of exactly one message belongs to this scale
        // alone.
        messages.clear();
        keepAtScale(QString::fromLatin1(bad));
        EXPECT_TRUE(stayedOpen) << bad;
        ASSERT_EQ(messages.size(), 1u) << bad;
        EXPECT_TRUE(messages[0].contains(QStringLiteral("above 0"))) << messages[0].toStdString();
        EXPECT_EQ(frame()->FixedScale, 0.0) << bad;
        EXPECT_FALSE(frame()->Mask) << "the clip waits with the rest: " << bad;
        EXPECT_TRUE(frame()->MaskPoints.empty());
        EXPECT_TRUE(program.view->IsNavigationEnabled(ID_FULL_EXTENT));
    }

    messages.clear();
    keepAtScale(QStringLiteral("1:5,000,000"));
    EXPECT_FALSE(stayedOpen);
    EXPECT_TRUE(messages.empty());
    // The denominator itself is stored, 5000000 for 1:5,000,000, and 0 means that no scale is
    // kept.
    EXPECT_EQ(frame()->FixedScale, 5000000.0);
    EXPECT_NEAR(program.view->mapControl()->mapScale(), 5000000.0, 1.0);
    EXPECT_FALSE(program.view->IsNavigationEnabled(ID_FULL_EXTENT)) << "a fixed scale stops zooming";
    EXPECT_TRUE(frame()->Mask);
    // A rectangle counts five points: its four corners and the first one again to close the ring.
    EXPECT_EQ(frame()->MaskPointCounts, (std::vector<int32_t>{5})) << "the visible extent as the one clip ring";

    // Opened again it shows the kept scale; unchecking Keep Extent lets go.
    UiSeam::setDialogResponder([&](QDialog& d) -> int {
        QWidget* page = showTab(d, QStringLiteral("Display"));
        EXPECT_TRUE(field<QCheckBox>(*page, "keepExtent")->isChecked());
        EXPECT_EQ(field<QComboBox>(*page, "fixedScaleBox")->currentText(), QStringLiteral("1:5,000,000"));
        field<QCheckBox>(*page, "keepExtent")->setChecked(false);
        field<QCheckBox>(*page, "clipDisplay")->setChecked(false);
        return IDOK;
    });
    openMapProperties();
    EXPECT_EQ(frame()->FixedScale, 0.0);
    EXPECT_FALSE(frame()->Mask);
    EXPECT_TRUE(frame()->MaskPoints.empty());
    EXPECT_TRUE(program.view->IsNavigationEnabled(ID_FULL_EXTENT));
}

// Chooses a clip rectangle through the nested Select Shape dialog, with a flat rectangle tried
// before and after the good one, then looks at two pixels: one inside the shape and one outside
// it. The same ring and the same pixels are checked again after the document has been reopened.
TEST_F(MapPropertiesTest, AClipShapeClipsTheDrawnMapAndIsKeptInTheDocument)
{
    ASSERT_TRUE(dir.isValid());
    add("world.shp");
    settle();
    auto fill = kv::com::createInstance<ISimpleFillSymbol>(kv::engine::CLSID_SimpleFillSymbol);
    fill->setColor(0xFF0000);  // COLORREF: blue
    map.query<IMapProperties>()->setBackground(fill.get());
    program.view->ZoomToExtent({10, -5, 30, 15}, false);
    auto t = program.view->displayTransformation();
    // The corner point is moved three pixels inward to keep it off the frame's edge, and it lies
    // well outside the small shape in the middle.
    const QPoint centre = t->deviceFrame().center(), corner = t->deviceFrame().topLeft() + QPoint(3, 3);
    // Device y runs downward and map y upward, so adding 50 to y gives the lower edge: a is the
    // bottom left and b the top right of a square 100 pixels wide round the centre.
    const WKSPoint a = t->deviceToMap(centre.x() - 50, centre.y() + 50), b = t->deviceToMap(centre.x() + 50, centre.y() - 50);

    std::vector<QString> messages;
    UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& m) {
        messages.push_back(m.text);
        return IDOK;
    });
    // A flat rectangle first: refused, the dialog stays open.
    bool flat = true;
    QString shapeTitle;
    // One responder serves both dialogs. Clicking Select Shape in the sheet opens the second
    // dialog, which calls the responder again before click() returns, and the object name tells
    // the two apart. That is why the frame can be checked right after each click.
    UiSeam::setDialogResponder([&](QDialog& d) -> int {
        if (d.objectName() == QStringLiteral("selectExtentDialog")) {
            shapeTitle = d.windowTitle();
            EXPECT_TRUE(field<QRadioButton>(d, "displayExtent")->isChecked());
            EXPECT_FALSE(field<QLineEdit>(d, "leftEdit")->isEnabled());
            field<QRadioButton>(d, "customExtent")->setChecked(true);
            SetNumEditValue(field<QLineEdit>(d, "leftEdit"), a.x);
            // While flat is set, right equals left, so the rectangle has a width of 0 and is
            // refused.
            SetNumEditValue(field<QLineEdit>(d, "rightEdit"), flat ? a.x : b.x);
            SetNumEditValue(field<QLineEdit>(d, "bottomEdit"), a.y);
            SetNumEditValue(field<QLineEdit>(d, "topEdit"), b.y);
            return IDOK;
        }
        QWidget* page = showTab(d, QStringLiteral("Display"));
        field<QCheckBox>(*page, "clipDisplay")->setChecked(true);
        EXPECT_TRUE(field<QPushButton>(*page, "selectShape")->isEnabled());
        field<QPushButton>(*page, "selectShape")->click();
        EXPECT_TRUE(frame()->MaskPointCounts.empty()) << "a refused rectangle stores nothing";
        flat = false;
        field<QPushButton>(*page, "selectShape")->click();
        EXPECT_EQ(frame()->MaskPointCounts, (std::vector<int32_t>{5})) << "written at once";
        // Another refused rectangle keeps the shape there is.
        const std::vector<MaskPoint> good = frame()->MaskPoints;
        flat = true;
        field<QPushButton>(*page, "selectShape")->click();
        EXPECT_EQ(frame()->MaskPoints, good);
        flat = false;
        return IDOK;
    });
    openMapProperties();
    EXPECT_EQ(shapeTitle, QStringLiteral("Select Shape"));
    // Three clicks, two messages: the flat rectangles before and after the good one are reported,
    // the good one is not.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], QStringLiteral("Envelope Error."));
    ASSERT_TRUE(frame()->Mask);
    // A copy, because reopening the document replaces the frame this ring belongs to.
    const std::vector<MaskPoint> ring = frame()->MaskPoints;

    program.view->mapControl()->drawNow();
    EXPECT_EQ(pixel(corner), kBlue) << "outside the shape: the background";
    EXPECT_NE(pixel(centre), kBlue) << "inside: the land";

    reopen(QStringLiteral("clipped.kvd"));
    ASSERT_TRUE(frame()->Mask);
    EXPECT_EQ(frame()->MaskPoints, ring);
    EXPECT_EQ(frame()->MaskPointCounts, (std::vector<int32_t>{5}));
    // The blue corner shows that the background came back too, not just the ring.
    program.view->mapControl()->drawNow();
    EXPECT_EQ(pixel(corner), kBlue);
    EXPECT_NE(pixel(centre), kBlue);
}

// Activate and Remove work on the marked row, not on the active map, so each step clears the marks
// and marks its row anew. The steps build on each other: the second map is activated, removing the
// first is declined, and removing the second leaves one frame, which can't be removed.
TEST_F(MapPropertiesTest, MapFrameRowsActivateAndRemoveTheirFrames)
{
    add("world.shp");
    auto second = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    second.query<IMapProperties>()->setName("Second");
    program.view->AddMapFrame(second.get(), true);
    settle();
    ASSERT_EQ(tree->topLevelItemCount(), 2) << "a row per map frame";
    QTreeWidgetItem* secondRow = FindItemNode(tree, second.get(), nullptr, false);
    ASSERT_TRUE(secondRow);

    ClearMarks(tree);
    MarkItem(secondRow);
    // The caller owns the menu, so it is kept in a unique_ptr. It is built for the row marked just
    // before.
    std::unique_ptr<QMenu> menu(pane->BuildContextMenu());
    ASSERT_TRUE(menu);
    QAction *activate = nullptr, *remove = nullptr;
    for (QAction* a : menu->actions()) {
        // Entries are found by the command id in their data, so the test does not depend on their
        // texts.
        if (a->data().toInt() == ID_MAPFRAME_ACTIVATE) activate = a;
        if (a->data().toInt() == ID_MAPFRAME_REMOVE) remove = a;
    }
    ASSERT_TRUE(activate && remove);
    EXPECT_TRUE(activate->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    activate->trigger();
    settle();
    EXPECT_EQ(program.view->activeIndex(), 1);
    // Compared as objects and not as pointers, since a COM object may hand out a different pointer
    // for each of its interfaces.
    EXPECT_TRUE(kv::com::sameObject(program.view->GetActiveMap(), second));
    EXPECT_TRUE(kv::com::sameObject(program.view->controlMap(), second)) << "the view shows the second map";

    // Removing a map with layers asks first; No keeps it.
    int asked = 0;
    UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& m) {
        ++asked;
        EXPECT_EQ(m.text, QStringLiteral("Are you sure to delete this map frame?"));
        return IDNO;
    });
    ClearMarks(tree);
    // map still holds the first map, which is no longer the active one, so this also checks that
    // the command goes by the mark.
    MarkItem(FindItemNode(tree, map.get(), nullptr, false));
    pane->RunCommand(ID_MAPFRAME_REMOVE);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(program.view->frameCount(), 2);
    // A map without layers goes without a question; the last frame stays.
    ClearMarks(tree);
    MarkItem(FindItemNode(tree, second.get(), nullptr, false));
    pane->RunCommand(ID_MAPFRAME_REMOVE);
    settle();
    // Still 1: removing the empty second map added no question. It was the active one, so the
    // first map takes over.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(program.view->frameCount(), 1);
    EXPECT_TRUE(kv::com::sameObject(program.view->GetActiveMap(), map));
    ClearMarks(tree);
    MarkItem(mapNode());
    EXPECT_FALSE(pane->CommandEnabled(ID_MAPFRAME_REMOVE));
    EXPECT_TRUE(pane->CommandEnabled(ID_MAPFRAME_ACTIVATE));
}

// Points have no outline of their own, so their convex hull becomes the clip ring. The test checks
// that it is one closed, clockwise ring and that no city lies outside it.
TEST_F(MapPropertiesTest, SelectShapeOutlinesPointFeaturesByTheirHull)
{
    auto cities = add("naturalearth_cities.shp");
    add("world.shp");
    settle();
    auto fc = cities.query<IFeatureLayer>()->featureClass();
    const int32_t count = fc->featureCount(nullptr);
    ASSERT_GT(count, 3);
    // Two cities selected: the Features list offers "Selected" and starts on it.
    auto ids = kv::com::make<kv::engine::SpatialFilter>();
    ids->addId(0);
    ids->addId(1);
    cities.query<IFeatureSelection>()->select(ids.get(), 0);
    UiSeam::setDialogResponder([&](QDialog& d) -> int {
        if (qobject_cast<CDlgSelectExtent*>(&d)) {
            field<QRadioButton>(d, "featureOutline")->setChecked(true);
            auto* layers = field<CLayerComboBox>(d, "layerList");
            auto* choice = field<QComboBox>(d, "featureChoice");
            layers->setCurrentIndex(layers->FindLayer(cities.get()));
            // Qt sends activated only when a user picks an entry, not on setCurrentIndex, so it is
            // sent by hand to let the dialog refresh its feature choices for the cities layer.
            Q_EMIT layers->activated(layers->currentIndex());
            EXPECT_EQ(choice->count(), 3);
            EXPECT_EQ(choice->currentText(), QStringLiteral("Selected"));
            // Switched away from "Selected", so that the hull spans all cities and not just the
            // two selected ones.
            choice->setCurrentIndex(CDlgSelectExtent::kAll);
            return IDOK;
        }
        QWidget* page = showTab(d, QStringLiteral("Display"));
        field<QCheckBox>(*page, "clipDisplay")->setChecked(true);
        field<QPushButton>(*page, "selectShape")->click();
        return IDOK;
    });
    openMapProperties();
    ASSERT_TRUE(frame()->Mask);
    ASSERT_EQ(frame()->MaskPointCounts.size(), 1u) << "the points' hull is the one ring";
    const auto& ring = frame()->MaskPoints;
    // The smallest ring with an area has four points: a triangle and its closing point.
    ASSERT_GE(ring.size(), 4u);
    EXPECT_EQ(ring.front(), ring.back()) << "closed";
    double area = 0;
    // Adds the signed area between each edge and the x axis, which comes out positive for a
    // clockwise ring. For (0,0), (0,1), (1,1), (1,0), (0,0) the top edge adds 1 * (1 + 1) / 2 = 1
    // and the others add 0.
    for (size_t i = 1; i < ring.size(); ++i) area += (ring[i].x - ring[i - 1].x) * (ring[i].y + ring[i - 1].y) / 2;
    EXPECT_GT(area, 0) << "clockwise";
    // Every city lies inside or on the hull.
    auto cursor = fc->search(nullptr);
    int inside = 0;
    while (auto f = cursor->next()) {
        const WKSPoint p = f->geometry().query<IPoint>()->coords();
        bool left = false;
        for (size_t i = 1; i < ring.size() && !left; ++i) {
            // The cross product of the edge and the way to the city, positive when the city lies
            // left of the edge. For the edge (0,0) to (0,1) and a city at (-1,0) it is 0 * 0 -
            // (-1) * 1 = 1. A clockwise convex ring has its inside on the right of every edge, so
            // being left of one is enough to be outside.
            const double g = (ring[i].x - ring[i - 1].x) * (p.y - ring[i - 1].y) - (p.x - ring[i - 1].x) * (ring[i].y - ring[i - 1].y);
            // The small tolerance keeps cities that are corners of the hull, or lie on an edge,
            // from counting as outside through rounding.
            left = g > 1e-9;
        }
        inside += left ? 0 : 1;
    }
    EXPECT_EQ(inside, count);
}

// Two settings that hold an extent, filled in two ways: the fixed extent is left unchosen and
// falls back to the one shown, while the full extent is typed into the dialog. The sheet is then
// opened again to see the kept extent offered, and to clear both.
TEST_F(MapPropertiesTest, AFixedExtentAndAFullExtentAreTheChosenOrTheShownExtent)
{
    add("world.shp");
    settle();
    program.view->ZoomToExtent({-10, 35, 30, 60}, false);
    // Read back from the display, as the visible bounds need not be the very rectangle asked for.
    const WKSEnvelope shown = program.view->displayTransformation()->visibleBounds();
    UiSeam::setDialogResponder([&](QDialog& d) -> int {
        if (d.objectName() == QStringLiteral("selectExtentDialog")) {
            field<QRadioButton>(d, "customExtent")->setChecked(true);
            SetNumEditValue(field<QLineEdit>(d, "leftEdit"), -20);
            SetNumEditValue(field<QLineEdit>(d, "rightEdit"), 50);
            SetNumEditValue(field<QLineEdit>(d, "bottomEdit"), -35);
            SetNumEditValue(field<QLineEdit>(d, "topEdit"), 37);
            return IDOK;
        }
        QWidget* page = showTab(d, QStringLiteral("Display"));
        field<QCheckBox>(*page, "keepExtent")->setChecked(true);
        field<QRadioButton>(*page, "fixedExtent")->setChecked(true);
        EXPECT_TRUE(field<QPushButton>(*page, "selectFixedExtent")->isEnabled());
        field<QCheckBox>(*page, "defineFullExtent")->setChecked(true);
        field<QPushButton>(*page, "selectFullExtent")->click();
        return IDOK;
    });
    openMapProperties();
    CMapFrameData* f = frame();
    // -1 marks that an extent is kept and not a scale. So the field has three states: 0 for
    // nothing kept, above 0 for a scale's denominator, and -1 for FixedEnvelope.
    EXPECT_EQ(f->FixedScale, -1.0);
    ASSERT_TRUE(f->FixedEnvelope);
    // No fixed extent chosen: the one shown is kept.
    const WKSEnvelope kept = f->FixedEnvelope->extent2D();
    EXPECT_NEAR(kept.minx, shown.minx, 1e-9);
    EXPECT_NEAR(kept.maxy, shown.maxy, 1e-9);
    EXPECT_FALSE(program.view->IsNavigationEnabled(ID_PAN)) << "a kept extent stops panning";
    ASSERT_TRUE(f->UserDefinedFullExtent);
    const WKSEnvelope full = f->UserDefinedFullExtent->extent2D();
    EXPECT_EQ(full.minx, -20);
    EXPECT_EQ(full.maxx, 50);
    EXPECT_EQ(full.miny, -35);
    EXPECT_EQ(full.maxy, 37);

    // Opened again, the fixed extent is offered to Select Extent as its start.
    bool offered = false;
    UiSeam::setDialogResponder([&](QDialog& d) -> int {
        if (d.objectName() == QStringLiteral("selectExtentDialog")) {
            offered = field<QRadioButton>(d, "customExtent")->isChecked() &&
                      GetNumEditValue(field<QLineEdit>(d, "leftEdit")) == kept.minx;
            return IDCANCEL;
        }
        QWidget* page = showTab(d, QStringLiteral("Display"));
        EXPECT_TRUE(field<QRadioButton>(*page, "fixedExtent")->isChecked());
        // Clicked before Keep Extent is unchecked, because click() does nothing on a disabled
        // button.
        field<QPushButton>(*page, "selectFixedExtent")->click();
        field<QCheckBox>(*page, "keepExtent")->setChecked(false);
        field<QCheckBox>(*page, "defineFullExtent")->setChecked(false);
        return IDOK;
    });
    openMapProperties();
    EXPECT_TRUE(offered);
    // f is still the same frame: the sheet changes it in place, and the document has not been
    // reopened.
    EXPECT_EQ(f->FixedScale, 0.0);
    EXPECT_FALSE(f->FixedEnvelope);
    EXPECT_FALSE(f->UserDefinedFullExtent);
}

// With the visible features chosen, the extent is that of the whole shapes which reach into the
// view, not of the view itself. So it is larger than the view yet smaller than the layer.
TEST_F(MapPropertiesTest, TheVisibleFeaturesOutlineTheirOwnExtent)
{
    auto world = add("world.shp");
    settle();
    // A small window, 20 by 10 degrees, so that a few countries are in view and most are not.
    program.view->ZoomToExtent({0, 40, 20, 50}, false);
    const WKSEnvelope shown = program.view->displayTransformation()->visibleBounds();
    const int32_t all = world.query<IFeatureLayer>()->featureClass()->featureCount(nullptr);
    size_t shapes = 0;
    UiSeam::setDialogResponder([&](QDialog& d) -> int {
        if (auto* select = qobject_cast<CDlgSelectExtent*>(&d)) {
            field<QRadioButton>(d, "featureOutline")->setChecked(true);
            field<QComboBox>(d, "featureChoice")->setCurrentIndex(CDlgSelectExtent::kVisible);
            // Accepted here to count its shapes; the seam's OK then gathers them again.
            select->accept();
            shapes = select->shapes.size();
            return IDOK;
        }
        QWidget* page = showTab(d, QStringLiteral("Display"));
        field<QCheckBox>(*page, "defineFullExtent")->setChecked(true);
        field<QPushButton>(*page, "selectFullExtent")->click();
        return IDOK;
    });
    openMapProperties();
    EXPECT_GT(shapes, 3u);
    EXPECT_LT(int32_t(shapes), all) << "only the countries in view";
    ASSERT_TRUE(frame()->UserDefinedFullExtent);
    const WKSEnvelope e = frame()->UserDefinedFullExtent->extent2D();
    // The countries in view reach beyond it, but not round the world.
    EXPECT_LT(e.minx, shown.minx);
    EXPECT_GT(e.maxy, shown.maxy);
    EXPECT_GT(e.minx, -180);
    EXPECT_LT(e.maxx, 180);
}

// The outlines have to be projected from the layer's degrees to the map's metres. This is checked
// for all features and for the visible ones, where picking the features in view must work across
// the two systems as well.
TEST_F(MapPropertiesTest, FeatureOutlinesAreInTheMapsSystemNotTheLayers)
{
    add("world.shp");
    settle();
    // The map is shown in metres; the countries keep their degrees.
    ComPtr<ISpatialReference> metres = kv::engine::spatialReferenceFromCode(3857);
    map->setSpatialReference(metres.get());
    auto t = program.view->displayTransformation();
    // The map and the display transformation both get the new system before the zoom, whose
    // numbers are metres. They cover roughly 0 to 20 degrees east and 40 to 50 north.
    t->setSpatialReference(metres.get());
    program.view->ZoomToExtent({0, 4.8e6, 2.2e6, 6.4e6}, false);
    settle();
    const WKSEnvelope shown = t->visibleBounds();
    for (int choice : {CDlgSelectExtent::kAll, CDlgSelectExtent::kVisible}) {
        SCOPED_TRACE(choice);
        UiSeam::setDialogResponder([&](QDialog& d) -> int {
            if (qobject_cast<CDlgSelectExtent*>(&d)) {
                field<QRadioButton>(d, "featureOutline")->setChecked(true);
                field<QComboBox>(d, "featureChoice")->setCurrentIndex(choice);
                return IDOK;
            }
            QWidget* page = showTab(d, QStringLiteral("Display"));
            field<QCheckBox>(*page, "defineFullExtent")->setChecked(true);
            field<QPushButton>(*page, "selectFullExtent")->click();
            return IDOK;
        });
        openMapProperties();
        ASSERT_TRUE(frame()->UserDefinedFullExtent);
        const WKSEnvelope e = frame()->UserDefinedFullExtent->extent2D();
        // Cleared after its extent has been copied, so that the second choice can't pass on the
        // result of the first.
        frame()->UserDefinedFullExtent = nullptr;
        // Metres round the view, not degrees near the origin.
        EXPECT_LT(e.minx, shown.minx);
        EXPECT_GT(e.maxx, shown.maxx);
        EXPECT_GT(e.maxy, shown.maxy);
        // In Web Mercator 180 degrees east is about 20,037,508 metres, so the whole world's edge
        // falls between this limit and the 1.9e7 below.
        EXPECT_LT(e.maxx, 2.1e7);
        if (choice == CDlgSelectExtent::kAll) EXPECT_GT(e.maxx, 1.9e7) << "the whole world";
    }
}

// The fixed extent, the full extent and the clip ring are all stored in map coordinates, so a
// change of system has to project all three. Each is first set to the extent shown by ticking its
// box without choosing anything, and later compared with the same corners projected separately.
TEST_F(MapPropertiesTest, AMapMovedToAnotherSystemTakesItsClipAndExtentsAlong)
{
    add("world.shp");
    settle();
    program.view->ZoomToExtent({-10, 35, 30, 60}, false);
    const WKSEnvelope shown = program.view->displayTransformation()->visibleBounds();
    UiSeam::setDialogResponder([&](QDialog& d) -> int {
        QWidget* page = showTab(d, QStringLiteral("Display"));
        field<QCheckBox>(*page, "keepExtent")->setChecked(true);
        field<QRadioButton>(*page, "fixedExtent")->setChecked(true);
        field<QCheckBox>(*page, "clipDisplay")->setChecked(true);
        field<QCheckBox>(*page, "defineFullExtent")->setChecked(true);
        return IDOK;
    });
    openMapProperties();
    CMapFrameData* f = frame();
    ASSERT_EQ(f->MaskPointCounts, (std::vector<int32_t>{5}));

    // The map is moved into Web Mercator on its coordinate-system page.
    UiSeam::setDialogResponder([&](QDialog& d) -> int {
        if (d.objectName() == QStringLiteral("coordinateSystemPicker")) {
            // The object name has just identified the dialog, which is what the cast relies on.
            auto& picker = static_cast<kv::engine::SpatialReferenceDialog&>(d);
            picker.search(QStringLiteral("3857"));
            EXPECT_TRUE(picker.choose("EPSG:3857"));
            return IDOK;
        }
        // The Display page is looked at too: it keeps what the frame holds then.
        showTab(d, QStringLiteral("Display"));
        // The system is changed after the Display page was shown, so that page was filled while
        // the extents were still in degrees. The OK that follows must not put those numbers back.
        QWidget* page = showTab(d, QStringLiteral("Coordinate System"));
        field<QPushButton>(*page, "selectButton")->click();
        return IDOK;
    });
    openMapProperties();
    ASSERT_EQ(map->spatialReference()->code(), 3857);
    // The same place in metres: 10 degrees west is 1,113 km west, 60 north 8,400 km north.
    auto metres = [&](double lon, double lat) {
        auto p = kv::engine::makePoint(lon, lat, kv::engine::spatialReferenceFromCode(4326).get())
                     ->project(map->spatialReference().get())
                     .query<IPoint>();
        return WKSPoint{p->x(), p->y()};
    };
    // Two corners are enough: in Web Mercator x depends only on longitude and y only on latitude,
    // so a rectangle in degrees stays a rectangle.
    const WKSPoint low = metres(shown.minx, shown.miny), high = metres(shown.maxx, shown.maxy);
    for (const ComPtr<IEnvelope>& e : {f->FixedEnvelope, f->UserDefinedFullExtent}) {
        ASSERT_TRUE(e);
        EXPECT_NEAR(e->xMin(), low.x, 1);
        EXPECT_NEAR(e->yMax(), high.y, 1);
    }
    ASSERT_EQ(f->MaskPointCounts, (std::vector<int32_t>{5}));
    // The ring starts at the lower left and runs clockwise, so point 2 is the opposite corner, the
    // upper right.
    EXPECT_NEAR(f->MaskPoints[0].x, low.x, 1);
    EXPECT_NEAR(f->MaskPoints[0].y, low.y, 1);
    EXPECT_NEAR(f->MaskPoints[2].x, high.x, 1);
    EXPECT_NEAR(f->MaskPoints[2].y, high.y, 1);
    // Still clockwise: the map is drawn inside it, not blanked out.
    std::vector<WKSPoint> ring;
    for (const MaskPoint& p : f->MaskPoints) ring.push_back({p.x, p.y});
    const std::vector<WKSPoint> copy = ring;
    // ValidateMaskRing works on the ring it is given and may change it, so it is compared with a
    // copy taken before.
    ASSERT_TRUE(ValidateMaskRing(ring));
    EXPECT_EQ(ring.front().x, copy.front().x);
    // A closed ring keeps its first point when it is reversed, so the second point has to tell:
    // clockwise it is the upper left, reversed it would be the lower right, with another y.
    EXPECT_EQ(ring[1].y, copy[1].y) << "not turned round";
}

// A clip ring has to run clockwise, but a graphic may be drawn either way. One that runs the other
// way is turned, not refused, and only the selected graphic is used.
TEST_F(MapPropertiesTest, SelectedGraphicsOutlineTheClipWhicheverWayTheirRingsRun)
{
    add("world.shp");
    settle();
    auto graphics = FindGraphicsLayer(map.query<IMapElements>().get());
    ASSERT_TRUE(graphics);
    // A triangle drawn counter-clockwise, as GEOS and OGR write outer rings, and a rectangle.
    kv::engine::GeometryBuffer b;
    b.type = kv::engine::GeometryType::Polygon;
    b.startPart(kv::engine::GeometryType::Polygon);
    // Right along the base, up to the top and back: by the area sum used for the cities' hull this
    // gives -200, so the ring runs counter-clockwise. The first point is repeated to close it.
    for (auto [x, y] : {std::pair{0.0, 0.0}, {20.0, 0.0}, {10.0, 20.0}, {0.0, 0.0}}) b.addVertex(x, y);
    b.endPath();
    b.finish();
    auto triangle = kv::com::createInstance<IMapElement>(kv::engine::CLSID_GeometryElement);
    triangle.query<IGeometryElement>()->setShape(kv::engine::makeGeometry(b).get());
    auto rectangle = kv::com::createInstance<IMapElement>(kv::engine::CLSID_RectangleElement);
    rectangle->setGeometry(kv::engine::makeEnvelope(40, 40, 50, 50).get());
    graphics->add(triangle.get());
    graphics->add(rectangle.get());
    // Only the triangle is selected. If the rectangle were taken along, a second count would show
    // up beside the 4 expected below.
    graphics.query<IElementSelection>()->select(triangle.get());

    UiSeam::setDialogResponder([&](QDialog& d) -> int {
        if (qobject_cast<CDlgSelectExtent*>(&d)) {
            auto* choice = field<QComboBox>(d, "graphicsChoice");
            EXPECT_EQ(choice->count(), 3);
            // With a selection the list starts on "Selected", so the responder leaves it as it is.
            EXPECT_EQ(choice->currentText(), QStringLiteral("Selected"));
            field<QRadioButton>(d, "graphicsOutline")->setChecked(true);
            return IDOK;
        }
        QWidget* page = showTab(d, QStringLiteral("Display"));
        field<QCheckBox>(*page, "clipDisplay")->setChecked(true);
        field<QPushButton>(*page, "selectShape")->click();
        return IDOK;
    });
    openMapProperties();
    ASSERT_EQ(frame()->MaskPointCounts, (std::vector<int32_t>{4})) << "the selected triangle, not refused";
    // The points that were drawn, in reverse order. The ring still starts and ends at (0,0), as
    // that point is both its first and its last.
    const std::vector<MaskPoint> expected = {{0, 0}, {10, 20}, {20, 0}, {0, 0}};
    EXPECT_EQ(frame()->MaskPoints, expected) << "turned clockwise";
}
