// The attributes pane in an edit session: the selected features listed by
// layer, values typed into its in-place list written as one undo step each
// (trimmed, or refused with the old value back), and copy and paste of
// values by field name.
#include "tests/editing/EditSessionFixture.h"

#include <QDir>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "common/strings/LocalizedStrings.h"
#include "editing/CAttWnd.h"
#include "editing/CEditList.h"
#include "document/IFrameEditing.h"
#include "editing/EditPanes.h"
#include "engine/data/SpatialFilter.h"
#include "engine/data/ITableSource.h"
#include "engine/display/IDisplay.h"
#include "tests/support/ModalMessageBox.h"

using namespace kv::ids;
using kv::engine::FieldValue;

namespace {

class AttributesPaneTest : public EditSessionTest {
protected:
    static std::vector<int32_t> oids(const Layer& l, size_t n)
    {
        std::vector<int32_t> out;
        auto cursor = l.query<IFeatureLayer>()->featureClass()->search(nullptr);
        while (auto f = cursor->next())
            if (out.size() < n) out.push_back(f->oid());
        return out;
    }
    static void select(const Layer& l, const std::vector<int32_t>& ids)
    {
        auto filter = kv::com::make<kv::engine::SpatialFilter>();
        for (int32_t id : ids) filter->addId(id);
        l.query<IFeatureSelection>()->select(filter.query<IFeatureFilter>().get(), 0);
    }
    // Opens the pane on the selection and chooses the feature's item.
    CAttWnd* pane(int32_t oid = -1)
    {
        // Edit Attributes of the Editor toolbar.
        EXPECT_TRUE(run(ID_EDITOR_EDIT_ATTRIBUTES));
        CAttWnd* p = kv::editing::AttributePane();
        if (p && oid >= 0) chooseFeature(p, oid);
        return p;
    }
    static void chooseFeature(CAttWnd* p, int32_t oid)
    {
        QTreeWidget* tree = p->tree();
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            for (int c = 0; c < tree->topLevelItem(i)->childCount(); ++c)
                if (tree->topLevelItem(i)->child(c)->data(0, Qt::UserRole).toInt() == oid)
                    tree->setCurrentItem(tree->topLevelItem(i)->child(c));
    }
    static int rowOf(CEditList* list, const QString& field)
    {
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            if (list->CellText(r, 0) == field) return r;
        return -1;
    }
    // Types into the value cell of a row and ends with the key.
    static void type(CEditList* list, int row, const QString& text, Qt::Key end = Qt::Key_Return)
    {
        gxEditCell* box = list->EditSubItem(row, 1);
        ASSERT_TRUE(box);
        box->setText(text);
        QTest::keyClick(box, end);
        QApplication::processEvents();
    }
    // A copy of the countries in an edit session, its first feature
    // selected and chosen in the pane.
    struct OneCountry {
        Layer layer;
        int32_t oid;
        CAttWnd* pane;
    };
    OneCountry oneCountry()
    {
        auto countries = addCopy("world.gpkg", "countries");
        EXPECT_TRUE(run(ID_EDITOR_START_EDITING));
        const int32_t oid = oids(countries, 1)[0];
        select(countries, {oid});
        return {countries, oid, pane(oid)};
    }
    int steps() { return frame()->UndoRedo ? frame()->UndoRedo->stepCount() : 0; }
    static bool exists(const Layer& l, int32_t oid)
    {
        auto cursor = l.query<IFeatureLayer>()->featureClass()->search(nullptr);
        while (auto f = cursor->next())
            if (f->oid() == oid) return true;
        return false;
    }
    // A shapefile of two points whose text field NAME_2 holds 32
    // characters, named "Alpha" and "Beta", added to the map.
    Layer addDistricts()
    {
        const std::string folder = kv::test::scratchDir() + "/districts" + std::to_string(++copies);
        QDir().mkpath(QString::fromStdString(folder));
        const std::string path = folder + "/districts.shp";
        GDALAllRegister();
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
        {
            GDALDatasetUniquePtr ds(driver ? driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr);
            if (!ds) return nullptr;
            OGRLayer* layer = ds->CreateLayer("districts", nullptr, wkbPoint, nullptr);
            OGRFieldDefn name("NAME_2", OFTString);
            name.SetWidth(32);
            layer->CreateField(&name);
            double x = 0;
            for (const char* n : {"Alpha", "Beta"}) {
                OGRFeature f(layer->GetLayerDefn());
                f.SetField("NAME_2", n);
                x += 1;
                OGRPoint p(x, x);
                f.SetGeometry(&p);
                EXPECT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
            }
        }
        return addFile(path, "districts");
    }
    // A press on the value cell of the row, as a user opens the box.
    static gxEditCell* clickValue(CEditList* list, int row)
    {
        const QRect cell = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          QPoint(list->header()->sectionViewportPosition(1) + 5, cell.center().y()));
        return list->editor();
    }
    // A right click on the chosen item, its menu closed unused.
    static void rightClick(CAttWnd* p)
    {
        QTimer::singleShot(0, [] {
            if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
        });
        Q_EMIT p->tree()->customContextMenuRequested(p->tree()->visualItemRect(p->tree()->currentItem()).center());
    }
};

}  // namespace

TEST_F(AttributesPaneTest, ListsSelectedFeaturesByLayerWithTheirCount)
{
    auto countries = addCopy("world.gpkg", "countries");
    auto counties = addCopy("nc.gpkg", "counties");
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    select(countries, oids(countries, 2));
    select(counties, oids(counties, 3));
    CAttWnd* p = pane();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->parentWidget()->isVisible());
    QTreeWidget* tree = p->tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    std::map<QString, int> children;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        children[tree->topLevelItem(i)->text(0)] = tree->topLevelItem(i)->childCount();
    EXPECT_EQ(children, (std::map<QString, int>{{"countries", 2}, {"counties", 3}}));
    EXPECT_EQ(p->listedCount(), 5);
    EXPECT_EQ(p->countLabel()->text(), LoadLocalizedString(IDS_FEATURE_COUNT).replace("%d", "5"));
    // The chosen feature's row 0 is its identifier and is never edited.
    CEditList* list = p->fieldList();
    ASSERT_GT(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->CellText(0, 1), QString::number(tree->currentItem()->data(0, Qt::UserRole).toInt()));
    EXPECT_EQ(list->EditSubItem(0, 1), nullptr);
    EXPECT_FALSE(list->IsEditableColumn(0));
    EXPECT_NE(list->EditSubItem(1, 1), nullptr);
    list->DeleteEditor();
    // Ending the session hides the pane and empties it.
    answers["countries"] = kv::framework::IDNO;
    answers["counties"] = kv::framework::IDNO;
    ASSERT_TRUE(run(ID_EDITOR_STOP_EDITING));
    EXPECT_FALSE(p->parentWidget()->isVisible());
    EXPECT_EQ(p->tree()->topLevelItemCount(), 0);
}

TEST_F(AttributesPaneTest, TypedValuesAreCommittedOnceCancelledOrRefused)
{
    auto [countries, oid, p] = oneCountry();
    ASSERT_TRUE(p);
    CEditList* list = p->fieldList();
    const int pop = rowOf(list, "pop");
    const int name = rowOf(list, "name_long");
    ASSERT_GT(pop, 0);
    ASSERT_GT(name, 0);
    const FieldValue popBefore = valueOf(countries, oid, "pop");
    const QString shownBefore = list->CellText(pop, 1);
    const std::string failed = LoadLocalizedString(IDS_WRITING_FIELD_VALUE_FAILED_POSSIBLY).toStdString();

    struct Case {
        const char* what;
        int row;
        QString typed;
        Qt::Key end;
        FieldValue stored;  // pop's or name_long's value afterwards
        const char* field;
        QString shown;
        int newSteps;
        bool refused;
    };
    const Case cases[] = {
        // Escape drops the text; nothing is written.
        {"escape", pop, "77", Qt::Key_Escape, popBefore, "pop", shownBefore, 0, false},
        // Blanks around a number go: the field gets the number. Enter ends the
        // box twice (the key, then the focus going back to the list): one write.
        {"trimmed", pop, "  12 ", Qt::Key_Return, FieldValue(12.0), "pop", "12", 1, false},
        // Letters in a number field are refused: the user is told, the old
        // value shows again in the cell, and the box keeps the letters for
        // correction.
        {"letters", pop, "twelve", Qt::Key_Return, FieldValue(12.0), "pop", "12", 0, true},
        // The same text again changes nothing.
        {"unchanged", pop, "12", Qt::Key_Return, FieldValue(12.0), "pop", "12", 0, false},
        {"text", name, " Atlantis ", Qt::Key_Return, FieldValue(std::string("Atlantis")), "name_long", "Atlantis", 1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        const int before = steps();
        type(list, c.row, c.typed, c.end);
        EXPECT_EQ(valueOf(countries, oid, c.field), c.stored);
        EXPECT_EQ(list->CellText(c.row, 1), c.shown);
        EXPECT_EQ(steps() - before, c.newSteps);
        EXPECT_EQ(std::count(messages.begin(), messages.end(), failed), c.refused ? 1 : 0);
        if (c.refused) {
            ASSERT_NE(list->editor(), nullptr);
            EXPECT_EQ(list->editor()->text(), c.typed);
            QTest::keyClick(list->editor(), Qt::Key_Escape);
            QApplication::processEvents();
            EXPECT_EQ(valueOf(countries, oid, c.field), c.stored);
        }
        EXPECT_EQ(list->editor(), nullptr);
    }
    // Each write is its own undo step.
    frame()->UndoRedo->Undo();
    EXPECT_EQ(valueOf(countries, oid, "pop"), FieldValue(12.0));
    EXPECT_NE(valueOf(countries, oid, "name_long"), FieldValue(std::string("Atlantis")));
    frame()->UndoRedo->Undo();
    EXPECT_EQ(valueOf(countries, oid, "pop"), popBefore);
}

TEST_F(AttributesPaneTest, ScrollingDiscardsTheTypedValue)
{
    auto [countries, oid, p] = oneCountry();
    ASSERT_TRUE(p);
    CEditList* list = p->fieldList();
    const int name = rowOf(list, "name_long");
    const FieldValue before = valueOf(countries, oid, "name_long");
    gxEditCell* box = list->EditSubItem(name, 1);
    ASSERT_TRUE(box);
    box->setText("Lemuria");
    QWheelEvent wheel(QPointF(5, 5), list->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &wheel);
    QApplication::processEvents();
    EXPECT_EQ(list->editor(), nullptr);
    EXPECT_EQ(valueOf(countries, oid, "name_long"), before);
    EXPECT_EQ(steps(), 0);
}

TEST_F(AttributesPaneTest, AnEditWritesTheFieldItsRowShowsWhenFieldsAreHidden)
{
    auto countries = addCopy("world.gpkg", "countries");
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    // Hiding the first fields moves every other field up in the list.
    auto infos = countries.query<IFieldInfos>();
    ASSERT_TRUE(infos);
    infos->entryByName("iso_a2")->setHidden(true);
    infos->entryByName("name_long")->setHidden(true);
    const int32_t oid = oids(countries, 1)[0];
    select(countries, {oid});
    CAttWnd* p = pane(oid);
    CEditList* list = p->fieldList();
    EXPECT_EQ(rowOf(list, "name_long"), -1);
    const int region = rowOf(list, "region_un");
    ASSERT_GT(region, 0);
    const FieldValue nameBefore = valueOf(countries, oid, "name_long");
    const FieldValue isoBefore = valueOf(countries, oid, "iso_a2");
    type(list, region, "Nowhere");
    EXPECT_EQ(valueOf(countries, oid, "region_un"), FieldValue(std::string("Nowhere")));
    EXPECT_EQ(valueOf(countries, oid, "name_long"), nameBefore);
    EXPECT_EQ(valueOf(countries, oid, "iso_a2"), isoBefore);
    EXPECT_EQ(list->CellText(region, 1), "Nowhere");
}

TEST_F(AttributesPaneTest, PasteFillsSameNamedFieldsAndAsksBeforeEveryFeatureOfALayer)
{
    auto countries = addCopy("world.gpkg", "countries");
    auto other = addCopy("world.gpkg", "others");
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    // The pasted layer lacks a field of the copied one and has one of its own.
    const auto source = oids(countries, 1)[0];
    const auto targets = oids(other, 3);
    select(countries, {source});
    select(other, {targets[0]});
    CAttWnd* p = pane(source);
    type(p->fieldList(), rowOf(p->fieldList(), "continent"), "Mu");
    EXPECT_FALSE(p->IsCommandEnabled(CAttWnd::kPaste));
    // Copy from the feature (as after a right click on it).
    p->copyBuffer.clear();
    p->RunCommand(CAttWnd::kCopy);  // refused: no right click hit a feature item yet
    EXPECT_TRUE(p->copyBuffer.empty());
    rightClick(p);
    p->RunCommand(CAttWnd::kCopy);
    ASSERT_FALSE(p->copyBuffer.empty());
    // Keep only two of the copied values, one named as the target names it
    // in other letter case, one the target lacks.
    std::vector<CAttWnd::CopiedValue> kept;
    for (const auto& v : p->copyBuffer)
        if (v.name == "continent") kept.push_back({"CONTINENT", v.value});
    kept.push_back({"no_such_field", FieldValue(std::string("x"))});
    p->copyBuffer = kept;
    const FieldValue nameBefore = valueOf(other, targets[0], "name_long");

    // Onto one feature: only the same-named field, one undo step.
    chooseFeature(p, targets[0]);
    int before = steps();
    p->RunCommand(CAttWnd::kPaste);
    EXPECT_EQ(valueOf(other, targets[0], "continent"), FieldValue(std::string("Mu")));
    EXPECT_EQ(valueOf(other, targets[0], "name_long"), nameBefore);
    EXPECT_EQ(steps() - before, 1);
    EXPECT_NE(valueOf(other, targets[1], "continent"), FieldValue(std::string("Mu")));

    // Onto the layer item: every feature of the layer, so the user is asked;
    // No leaves them all as they were.
    QTreeWidgetItem* layerItem = nullptr;
    for (int i = 0; i < p->tree()->topLevelItemCount(); ++i)
        if (p->tree()->topLevelItem(i)->text(0) == "others") layerItem = p->tree()->topLevelItem(i);
    ASSERT_TRUE(layerItem);
    p->tree()->setCurrentItem(layerItem);
    answers["others"] = kv::framework::IDNO;
    messages.clear();
    before = steps();
    p->RunCommand(CAttWnd::kPaste);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], LoadLocalizedString(IDS_PASTE_INTO_EVERY_FEATURE_OF_LAYER).arg(177).arg("others").toStdString());
    EXPECT_NE(valueOf(other, targets[1], "continent"), FieldValue(std::string("Mu")));
    EXPECT_NE(valueOf(other, targets[2], "continent"), FieldValue(std::string("Mu")));
    EXPECT_EQ(steps(), before);
    // Yes writes every feature, listed or not, as one undo step.
    answers["others"] = kv::framework::IDYES;
    p->RunCommand(CAttWnd::kPaste);
    for (int32_t oid : oids(other, 200)) EXPECT_EQ(valueOf(other, oid, "continent"), FieldValue(std::string("Mu"))) << oid;
    EXPECT_EQ(steps() - before, 1);
    frame()->UndoRedo->Undo();
    EXPECT_NE(valueOf(other, targets[2], "continent"), FieldValue(std::string("Mu")));
    EXPECT_EQ(valueOf(other, targets[0], "continent"), FieldValue(std::string("Mu")));
}

TEST_F(AttributesPaneTest, DeleteFeatureIsOneUndoStepAndUnselectRemovesAnEmptyLayerItem)
{
    auto countries = addCopy("world.gpkg", "countries");
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    const auto ids = oids(countries, 2);
    select(countries, ids);
    CAttWnd* p = pane(ids[0]);
    rightClick(p);
    const int before = steps();
    p->RunCommand(CAttWnd::kDelete);
    EXPECT_EQ(steps() - before, 1);
    EXPECT_FALSE(exists(countries, ids[0]));
    EXPECT_EQ(p->listedCount(), 1);
    ASSERT_EQ(p->tree()->topLevelItemCount(), 1);
    // Unselecting the last listed feature takes its layer item along.
    chooseFeature(p, ids[1]);
    rightClick(p);
    p->RunCommand(CAttWnd::kUnselect);
    EXPECT_EQ(p->tree()->topLevelItemCount(), 0);
    EXPECT_EQ(p->listedCount(), 0);
    EXPECT_EQ(countries.query<IFeatureSelection>()->count(), 0);
    frame()->UndoRedo->Undo();
    EXPECT_TRUE(exists(countries, ids[0]));
}

// A layer added to the map after Start Editing is not in the session: the
// pane writes nothing to it (a write would reach the file at once, past undo
// and past the choice to throw the edits away) and offers neither Paste nor
// Delete Feature there.
TEST_F(AttributesPaneTest, ALayerOutsideTheSessionIsNotWritten)
{
    auto edited = addCopy("world.gpkg", "countries");
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    auto late = addCopy("world.gpkg", "late");
    const int32_t oid = oids(late, 1)[0];
    const int32_t editedOid = oids(edited, 1)[0];
    select(late, {oid});
    select(edited, {editedOid});
    CAttWnd* p = pane(oid);
    ASSERT_TRUE(p);
    CEditList* list = p->fieldList();
    const int name = rowOf(list, "name_long");
    ASSERT_GT(name, 0);
    const FieldValue before = valueOf(late, oid, "name_long");
    const QString shown = list->CellText(name, 1);
    messages.clear();
    type(list, name, "Hyperborea");
    EXPECT_EQ(valueOf(late, oid, "name_long"), before);
    EXPECT_EQ(list->CellText(name, 1), shown);
    EXPECT_EQ(messages, std::vector<std::string>{LoadLocalizedString(IDS_WRITING_FIELD_VALUE_FAILED_POSSIBLY).toStdString()});
    // Copy is offered (it reads); Paste and Delete are not.
    rightClick(p);
    p->RunCommand(CAttWnd::kCopy);
    ASSERT_FALSE(p->copyBuffer.empty());
    EXPECT_FALSE(p->IsCommandEnabled(CAttWnd::kPaste));
    EXPECT_FALSE(p->IsCommandEnabled(CAttWnd::kDelete));
    p->RunCommand(CAttWnd::kDelete);
    EXPECT_TRUE(exists(late, oid));
    // The layer in the session takes the same edit and the paste (both
    // layers are copies of one file: the feature is picked under its layer).
    for (int i = 0; i < p->tree()->topLevelItemCount(); ++i)
        if (p->tree()->topLevelItem(i)->text(0) == "countries") p->tree()->setCurrentItem(p->tree()->topLevelItem(i)->child(0));
    ASSERT_EQ(p->tree()->currentItem()->data(0, Qt::UserRole).toInt(), editedOid);
    rightClick(p);
    EXPECT_TRUE(p->IsCommandEnabled(CAttWnd::kPaste));
    EXPECT_TRUE(p->IsCommandEnabled(CAttWnd::kDelete));
    type(list, rowOf(list, "name_long"), "Hyperborea");
    EXPECT_EQ(valueOf(edited, editedOid, "name_long"), FieldValue(std::string("Hyperborea")));
    answers["countries"] = kv::framework::IDNO;
    answers["late"] = kv::framework::IDNO;
    ASSERT_TRUE(run(ID_EDITOR_STOP_EDITING));
    EXPECT_EQ(valueOf(late, oid, "name_long"), before) << "nothing of it reached the file";
}

// The pane is listed anew once for a burst of selection changes, a moment
// after them (the view's selection timer): a feature chosen meanwhile stays
// chosen, with its values shown, instead of the first of the last layer.
TEST_F(AttributesPaneTest, AListingAMomentAfterTheSelectionKeepsTheChosenFeature)
{
    auto countries = addCopy("world.gpkg", "countries");
    auto counties = addCopy("nc.gpkg", "counties");
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    for (const Layer* l : {&countries, &counties}) {
        select(*l, oids(*l, 3));
        const int32_t chosen = oids(*l, 3)[1];
        CAttWnd* p = pane(chosen);
        ASSERT_TRUE(p);
        ASSERT_EQ(p->tree()->currentItem()->data(0, Qt::UserRole).toInt(), chosen);
        // What the selection's timer does when it fires.
        frameEditing().refreshAttributeViews(1);
        QTreeWidgetItem* current = p->tree()->currentItem();
        ASSERT_TRUE(current && current->parent());
        EXPECT_EQ(current->data(0, Qt::UserRole).toInt(), chosen);
        EXPECT_EQ(current->parent()->text(0), QString::fromStdString((*l)->name()));
        EXPECT_EQ(p->fieldList()->CellText(0, 1), QString::number(chosen));
        rightClick(p);
        EXPECT_TRUE(p->IsCommandEnabled(CAttWnd::kDelete));
    }
    answers["countries"] = kv::framework::IDNO;
    answers["counties"] = kv::framework::IDNO;
    ASSERT_TRUE(run(ID_EDITOR_STOP_EDITING));
}

// A click on a feature in the tree flashes it on the map; moving there with
// the keyboard only fills the list.
TEST_F(AttributesPaneTest, AClickFlashesTheFeatureAndTheKeyboardDoesNot)
{
    auto countries = addCopy("world.gpkg", "countries");
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    const auto ids = oids(countries, 2);
    select(countries, ids);
    program.view->FullExtent();
    CAttWnd* p = pane();
    ASSERT_TRUE(p);
    auto screen = program.view->GetDisplay().query<IScreenDisplay>();
    ASSERT_TRUE(screen && screen->window());
    // A flash shows as a see-through window over the map for a moment.
    struct Flashes : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::ChildPolished)
                if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child()))
                    if (w->testAttribute(Qt::WA_TransparentForMouseEvents)) ++count;
            return false;
        }
    } flashes;
    screen->window()->installEventFilter(&flashes);
    // Items are looked up afresh after every wait: the pane may be listed
    // anew meanwhile (the selection's timer).
    QTreeWidget* tree = p->tree();
    auto feature = [tree](int i) -> QTreeWidgetItem* {
        QTreeWidgetItem* layer = tree->topLevelItem(0);
        return layer && i < layer->childCount() ? layer->child(i) : nullptr;
    };
    auto currentId = [tree] { return tree->currentItem() ? tree->currentItem()->data(0, Qt::UserRole).toInt() : -1; };
    ASSERT_TRUE(feature(1));
    const int32_t first = feature(0)->data(0, Qt::UserRole).toInt();
    const int32_t second = feature(1)->data(0, Qt::UserRole).toInt();
    tree->setFocus();
    tree->setCurrentItem(feature(0));
    QTest::keyClick(tree, Qt::Key_Down);
    QTest::qWait(50);
    EXPECT_EQ(currentId(), second);
    EXPECT_EQ(flashes.count, 0) << "the keyboard fills the list quietly";
    EXPECT_GT(p->fieldList()->topLevelItemCount(), 1);
    ASSERT_TRUE(feature(0));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(feature(0)).center());
    QTest::qWait(50);
    EXPECT_EQ(currentId(), first);
    EXPECT_EQ(flashes.count, 1);
    screen->window()->removeEventFilter(&flashes);
}

// How the box over a cell ends: Tab and the focus moving elsewhere write the
// text, as Enter does; a press on the header drops it.
TEST_F(AttributesPaneTest, TheBoxWritesItsTextOnTabAndWhenTheFocusLeavesAndDropsItOnTheHeader)
{
    auto [countries, oid, p] = oneCountry();
    ASSERT_TRUE(p);
    CAttWnd* pane = p;
    CEditList* list = p->fieldList();
    const int name = rowOf(list, "name_long");
    ASSERT_GT(name, 0);
    p->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(p->window()));
    struct Case {
        const char* what;
        std::function<void(gxEditCell*)> end;
        bool written;
        bool keysToTheList;  // afterwards
    };
    const Case cases[] = {
        {"tab", [](gxEditCell* box) { QTest::keyClick(box, Qt::Key_Tab); }, true, true},
        {"header", [list](gxEditCell*) { QTest::mousePress(list->header()->viewport(), Qt::LeftButton, {}, QPoint(5, 5)); }, false, false},
        {"focus elsewhere", [pane](gxEditCell*) { pane->tree()->setFocus(); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FieldValue before = valueOf(countries, oid, "name_long");
        const QString typed = QStringLiteral("Thule %1").arg(c.what);
        gxEditCell* box = list->EditSubItem(name, 1);
        ASSERT_TRUE(box);
        box->setFocus();
        box->setText(typed);
        c.end(box);
        QApplication::processEvents();
        EXPECT_EQ(list->editor(), nullptr);
        EXPECT_EQ(valueOf(countries, oid, "name_long"), c.written ? FieldValue(typed.toStdString()) : before);
        EXPECT_EQ(list->CellText(name, 1), c.written ? typed : QString::fromStdString(kv::engine::toText(before)));
        if (c.keysToTheList) EXPECT_TRUE(list->hasFocus());
    }
}

// A text too long for its field, typed and ended with Enter or Tab, is
// refused with a real message box (its own event loop takes the focus from
// the box): afterwards the box is still open with what was typed, for
// correction, and nothing was written. What follows ends it as usual:
// Escape drops the text, a correction ended with Enter or Tab is written,
// the focus leaving ends the box after a second refusal. A listing of the
// pane arriving while the message is up changes none of this.
TEST_F(AttributesPaneTest, ARefusedValueStaysInTheBoxForCorrection)
{
    Layer districts = addDistricts();
    ASSERT_TRUE(districts);
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    const int32_t oid = oids(districts, 1)[0];
    select(districts, {oid});
    CAttWnd* p = pane(oid);
    ASSERT_TRUE(p);
    CEditList* list = p->fieldList();
    const int row = rowOf(list, "NAME_2");
    ASSERT_GT(row, 0);
    p->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(p->window()));
    const QString tooLong = QStringLiteral("A district name far longer than thirty-two characters");
    const std::string refused = "The text has 53 characters, but the field NAME_2 holds 32 characters.";
    kv::test::ModalMessageBoxes real;

    struct Case {
        const char* what;
        Qt::Key end;                             // ends the too long text
        std::function<void()> whileTold;         // runs while the message is up
        std::function<void(gxEditCell*)> then;   // what the user does next
        std::string stored;                      // NAME_2 afterwards
        size_t told;                             // messages in all
    };
    CAttWnd* attributes = p;
    auto correct = [](const char* text, Qt::Key end) {
        return [text, end](gxEditCell* box) {
            QTest::keyClicks(box, QString::fromLatin1(text));
            QTest::keyClick(box, end);
        };
    };
    const Case cases[] = {
        {"enter, then escape", Qt::Key_Return, {}, [](gxEditCell* box) { QTest::keyClick(box, Qt::Key_Escape); }, "Alpha", 1},
        {"tab, then corrected with enter", Qt::Key_Tab, {}, correct("Gamma", Qt::Key_Return), "Gamma", 1},
        {"enter, then corrected with tab", Qt::Key_Return, {}, correct("Delta", Qt::Key_Tab), "Delta", 1},
        {"enter, then the focus leaves", Qt::Key_Return, {},
         [attributes](gxEditCell*) {
             QTreeWidget* tree = attributes->tree();
             QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->currentItem()).center());
         },
         "Delta", 2},
        {"a listing while told, then escape", Qt::Key_Return, [] { frameEditing().refreshAttributeViews(1); },
         [](gxEditCell* box) { QTest::keyClick(box, Qt::Key_Escape); }, "Delta", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QApplication::processEvents();
        const FieldValue before = valueOf(districts, oid, "NAME_2");
        const int steps0 = steps();
        messages.clear();
        QPointer<gxEditCell> box = clickValue(list, row);
        ASSERT_TRUE(box);
        ASSERT_TRUE(box->hasFocus());
        QTest::keyClicks(box, tooLong);
        real.meanwhile = c.whileTold;
        QTest::keyClick(box, c.end);
        real.meanwhile = {};
        QApplication::processEvents();
        ASSERT_EQ(messages, std::vector<std::string>{refused});
        ASSERT_TRUE(box) << "the box went with the refusal";
        EXPECT_EQ(list->editor(), box.data());
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->text(), tooLong);
        EXPECT_TRUE(box->hasFocus());
        EXPECT_EQ(list->CellText(row, 1), QString::fromStdString(kv::engine::toText(before)));
        EXPECT_EQ(valueOf(districts, oid, "NAME_2"), before);
        EXPECT_EQ(steps(), steps0);

        c.then(box);
        QApplication::processEvents();
        EXPECT_EQ(list->editor(), nullptr);
        EXPECT_EQ(messages.size(), c.told);
        EXPECT_EQ(valueOf(districts, oid, "NAME_2"), FieldValue(c.stored));
        EXPECT_EQ(list->CellText(row, 1), QString::fromStdString(c.stored));
        EXPECT_EQ(steps() - steps0, FieldValue(c.stored) == before ? 0 : 1);
    }
}

// The pane is listed anew a moment after a change (the selection's timer)
// while the user types into a value: the box stays open over its row with
// what was typed, the row stays the list's current one, and the value ends
// as typed.
TEST_F(AttributesPaneTest, ALateListingKeepsTheRowAndTheValueBeingTyped)
{
    auto [countries, oid, p] = oneCountry();
    ASSERT_TRUE(p);
    CEditList* list = p->fieldList();
    const int name = rowOf(list, "name_long");
    ASSERT_GT(name, 0);
    p->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(p->window()));
    QPointer<gxEditCell> box = clickValue(list, name);
    ASSERT_TRUE(box);
    QTest::keyClicks(box, QStringLiteral("Atlan"));
    frameEditing().refreshAttributeViews(1);
    QApplication::processEvents();
    ASSERT_TRUE(box) << "the listing dropped what was being typed";
    EXPECT_EQ(list->editor(), box.data());
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(list->currentItem(), list->topLevelItem(name));
    ASSERT_TRUE(p->tree()->currentItem());
    EXPECT_EQ(p->tree()->currentItem()->data(0, Qt::UserRole).toInt(), oid);
    QTest::keyClicks(box, QStringLiteral("tis"));
    QTest::keyClick(box, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(valueOf(countries, oid, "name_long"), FieldValue(std::string("Atlantis")));
    EXPECT_EQ(list->CellText(name, 1), QStringLiteral("Atlantis"));
    EXPECT_EQ(list->editor(), nullptr);
}
