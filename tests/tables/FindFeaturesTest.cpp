// Find Features as a user reaches it: Edit > Find on the shown program, a text
// typed, Go; the results arrive while the window stays usable, Stop ends the
// search, and the found features are selected and unselected on their layers.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <set>

#include "common/strings/LocalizedStrings.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/data/WhereClause.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/WindowMessages.h"
#include "resources/ids/Ids.h"
#include "tables/CDlgFind.h"
#include "tables/FindFeaturesClause.h"
#include "tables/FindFeaturesWindow.h"
#include "tests/panes/MapContentsFixture.h"

using namespace kv::ids;

namespace {

class FindFeaturesTest : public MapContentsTest {
protected:
    void SetUp() override
    {
        MapContentsTest::SetUp();
        world = add("world.gpkg");
        cities = add("cities.gpkg");
        ASSERT_TRUE(world && cities);
        ASSERT_TRUE(program.frame->router()->execute(ID_EDIT_FIND));
        window = FindWindowOf(program.view);
        ASSERT_TRUE(window);
        ASSERT_TRUE(window->isVisible());
    }
    // Picks a layer (by name; empty: "<All layers>") and a field (by name; empty: all).
    void choose(const QString& layer, const QString& field)
    {
        window->RefreshLayerList();
        window->layerCombo()->setCurrentIndex(layer.isEmpty() ? 0 : window->layerCombo()->findText(layer));
        window->OnLayerChanged();
        window->fieldCombo()->setCurrentIndex(field.isEmpty() ? 0 : window->fieldCombo()->findText(field));
    }
    void go(const QString& text, bool wholeWord)
    {
        window->findCombo()->setEditText(text);
        window->wholeWordBox()->setChecked(wholeWord);
        window->goButton()->click();
    }
    void waitForSearch()
    {
        QElapsedTimer clock;
        clock.start();
        while (window->searching() && clock.elapsed() < 60000) QApplication::processEvents();
        ASSERT_FALSE(window->searching());
    }
    std::multiset<QString> column(int c) const
    {
        std::multiset<QString> texts;
        for (int r = 0; r < window->results()->topLevelItemCount(); ++r)
            texts.insert(window->results()->topLevelItem(r)->text(c));
        return texts;
    }
    QString found(int n) const { return LoadLocalizedString(IDS_RECORDS_FOUND).replace(QLatin1String("%d"), QString::number(n)); }

    kv::com::ComPtr<IMapLayer> world, cities;
    CDlgFind* window = nullptr;
};

}  // namespace

TEST(FindFeaturesClauseTest, NumbersTextsQuotesAndNames)
{
    struct Case {
        std::string field;
        int32_t type;
        QString text;
        bool whole;
        std::string clause;
    };
    const std::vector<Case> cases = {
        {"NAME", 8, "Paris", false, "[NAME] LIKE '%Paris%'"},
        {"NAME", 130, "Paris", true, "[NAME] = 'Paris'"},
        {"NAME", 8, "P_r%s", false, "[NAME] LIKE '%P_r%s%'"},
        {"NAME", 8, "d'Ivoire", true, "[NAME] = 'd''Ivoire'"},
        {"POP", 5, "12", false, "[POP] = 12.000000"},
        {"FID", 0x10003, "-1.5", true, "[FID] = -1.500000"},
        {"POP", 3, "Paris", false, ""},
        {"DATE", 7, "12", false, "[DATE] LIKE '%12%'"},
        {"a]b\"c", 8, "x", true, "\"a]b\"\"c\" = 'x'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindFeaturesClause(c.field, c.type, c.text, FindTextNumber(c.text), c.whole), c.clause) << c.field;
    // Whatever the clause holds, it parses as one comparison of the named field.
    kv::engine::WhereClause parsed = kv::engine::WhereClause::parse(cases.back().clause);
    EXPECT_EQ(parsed.fieldNames(), std::vector<std::string>{"a]b\"c"});
}

TEST_F(FindFeaturesTest, WildcardsAndWholeOrPartialMatchesInNames)
{
    struct Case {
        QString text;
        bool whole;
        size_t paris;  // rows whose value is exactly "Paris"
        size_t rows;
    };
    // The data's LIKE takes % and _ as wildcards and ignores case; = compares exactly.
    const std::vector<Case> cases = {
        {"Paris", true, 10, 10}, {"paris", true, 0, 0},   {"Paris", false, 10, 71},
        {"P_ris", false, 10, 73}, {"Par%s", false, 10, 0}, {"P_ris", true, 0, 0},
    };
    choose(QStringLiteral("cities"), QStringLiteral("name"));
    for (const Case& c : cases) {
        go(c.text, c.whole);
        waitForSearch();
        const auto names = column(0);
        EXPECT_EQ(names.count(QStringLiteral("Paris")), c.paris) << c.text.toStdString();
        if (c.rows) EXPECT_EQ(names.size(), c.rows) << c.text.toStdString();
        else if (!c.paris)
            EXPECT_EQ(names.size(), 0u) << c.text.toStdString();
        for (const QString& layer : column(1)) EXPECT_EQ(layer, QStringLiteral("cities"));
        EXPECT_EQ(window->statusText(), found(int(names.size())));
    }
    // "Par%s" finds Paris among many others.
    go(QStringLiteral("Par%s"), false);
    waitForSearch();
    EXPECT_GT(column(0).size(), 10u);
    // A quote is part of the text looked for.
    choose(QStringLiteral("world"), {});
    go(QStringLiteral("d'Ivoire"), false);
    waitForSearch();
    EXPECT_EQ(column(0), std::multiset<QString>{QString::fromUtf8("Côte d'Ivoire")});
    // The text once in the history, most recent first.
    go(QStringLiteral("Paris"), true);
    waitForSearch();
    EXPECT_EQ(window->findCombo()->itemText(0), QStringLiteral("Paris"));
    EXPECT_EQ(window->findCombo()->findText(QStringLiteral("Paris")), 0);
    EXPECT_EQ(CDlgFind::findHistory().count(QStringLiteral("Paris")), 1);
}

TEST_F(FindFeaturesTest, ResultsArriveWhileTheWindowWorksAndStopEndsTheSearch)
{
    choose({}, {});
    go(QStringLiteral("a"), false);
    EXPECT_TRUE(window->searching());
    EXPECT_FALSE(window->goButton()->isEnabled());
    EXPECT_TRUE(window->stopButton()->isEnabled());
    EXPECT_EQ(window->statusText(), LoadLocalizedString(IDS_SEARCHING));
    // Events flow between slices: rows appear before the search ends.
    QElapsedTimer clock;
    clock.start();
    while (window->results()->topLevelItemCount() == 0 && clock.elapsed() < 10000) QApplication::processEvents();
    ASSERT_TRUE(window->searching());
    window->stopButton()->click();
    waitForSearch();
    const int rows = window->results()->topLevelItemCount();
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 171075);
    EXPECT_EQ(window->statusText(), found(rows));
    EXPECT_TRUE(window->goButton()->isEnabled());
    EXPECT_FALSE(window->stopButton()->isEnabled());

    // A number searches the numeric fields too; a feature is listed once per matching field.
    choose(QStringLiteral("world"), {});
    go(QStringLiteral("1"), true);
    waitForSearch();
    const auto fields = column(2);
    EXPECT_GT(fields.count(QStringLiteral("fid")), 0u);
}

TEST_F(FindFeaturesTest, SelectAndUnselectActOnEachRowsOwnLayerAfterASort)
{
    auto worldSelection = world.query<IFeatureSelection>();
    auto citySelection = cities.query<IFeatureSelection>();
    choose({}, {});
    go(QStringLiteral("Paris"), true);
    waitForSearch();
    go(QStringLiteral("France"), true);
    waitForSearch();
    // The country France and no city named so.
    ASSERT_EQ(column(1), std::multiset<QString>{QStringLiteral("world")});
    choose({}, QStringLiteral("name"));
    go(QStringLiteral("Paris"), true);
    waitForSearch();
    ASSERT_EQ(column(0).count(QStringLiteral("Paris")), 10u);

    // Sorted by layer twice (descending), the records stay with their rows.
    window->OnHeaderClick(1);
    window->OnHeaderClick(1);
    for (int r = 0; r < window->results()->topLevelItemCount(); ++r)
        EXPECT_EQ(QString::fromStdString(
                      kv::engine::toText(window->resultAt(r)->feature->valueByName("name"))),
                  window->results()->topLevelItem(r)->text(0));
    window->results()->selectAll();
    std::unique_ptr<QMenu> menu(window->BuildResultMenu());
    ASSERT_TRUE(menu);
    window->RunCommand(ID_FIND_SELECT_FEATURE);
    EXPECT_EQ(citySelection->count(), 10);
    EXPECT_EQ(worldSelection->count(), 0);
    // Unselect takes them out again; a layer without a selection is passed over.
    window->RunCommand(ID_FIND_UNSELECT_FEATURE);
    EXPECT_EQ(citySelection->count(), 0);

    // Rows of two layers: each layer gets its own.
    choose({}, {});
    go(QStringLiteral("FR"), true);
    waitForSearch();
    ASSERT_GT(column(1).count(QStringLiteral("cities")), 0u);
    ASSERT_EQ(column(1).count(QStringLiteral("world")), 1u);
    window->results()->selectAll();
    window->RunCommand(ID_FIND_SELECT_FEATURE);
    EXPECT_EQ(worldSelection->count(), 1);
    EXPECT_EQ(size_t(citySelection->count()), column(1).count(QStringLiteral("cities")));

    // Bookmarks named after the values.
    auto* doc = program.view->document();
    ASSERT_TRUE(doc->activeBookmarks);
    const size_t before = doc->activeBookmarks->size();
    window->results()->clearSelection();
    window->results()->topLevelItem(0)->setSelected(true);
    window->RunCommand(ID_FIND_ADD_TO_BOOKMARK);
    ASSERT_EQ(doc->activeBookmarks->size(), before + 1);
    EXPECT_EQ(doc->activeBookmarks->back()->name, QStringLiteral("FR"));
}

TEST_F(FindFeaturesTest, AnotherActiveMapStartsTheWindowAfresh)
{
    choose(QStringLiteral("cities"), QStringLiteral("name"));
    go(QStringLiteral("Paris"), true);
    waitForSearch();
    ASSERT_GT(window->results()->topLevelItemCount(), 0);
    kv::framework::sendMessage(window, kv::framework::WM_KV_ACTIVE_MAP_CHANGED);
    EXPECT_EQ(window->results()->topLevelItemCount(), 0);
    EXPECT_EQ(window->layerCombo()->currentIndex(), 0);
    EXPECT_TRUE(window->findCombo()->currentText().isEmpty());
    // A layer leaving the map while it is chosen: back to all layers.
    choose(QStringLiteral("cities"), {});
    go(QStringLiteral("Paris"), true);
    waitForSearch();
    layers->remove(cities.get());
    kv::framework::sendMessage(window, kv::framework::WM_KV_LAYERS_CHANGED);
    EXPECT_EQ(window->layerCombo()->currentIndex(), 0);
    EXPECT_EQ(window->results()->topLevelItemCount(), 0);
}

TEST_F(FindFeaturesTest, VisibleLayersSkipHiddenOnesAndCloseStopsTheSearch)
{
    cities->setVisible(false);
    window->RefreshLayerList();
    window->layerCombo()->setCurrentIndex(1);
    window->OnLayerChanged();
    go(QStringLiteral("Paris"), true);
    waitForSearch();
    EXPECT_EQ(window->results()->topLevelItemCount(), 0);
    // Shown again, the window looks in all layers.
    window->hide();
    window->show();
    EXPECT_EQ(window->layerCombo()->currentIndex(), 0);
    go(QStringLiteral("Paris"), true);
    waitForSearch();
    EXPECT_EQ(column(1).count(QStringLiteral("cities")), 10u);

    // Close while a search runs: it ends, and Go is back.
    go(QStringLiteral("a"), false);
    ASSERT_TRUE(window->searching());
    window->reject();
    EXPECT_FALSE(window->isVisible());
    waitForSearch();
    EXPECT_TRUE(window->goButton()->isEnabled());
    // Edit > Find shows the same window again.
    ASSERT_TRUE(program.frame->router()->execute(ID_EDIT_FIND));
    EXPECT_EQ(FindWindowOf(program.view), window);
    EXPECT_TRUE(window->isVisible());
}
