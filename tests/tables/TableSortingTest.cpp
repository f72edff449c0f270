// Sorting the rows of a layer's attribute table from the field menu: one
// column or several, marks going with their rows, and a large table sorted
// while the window goes on answering.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <ogrsf_frmts.h>

#include "engine/formats/gdal/GdalSupport.h"
#include "platform/com/AsciiChars.h"
#include "tables/TableSortJob.h"
#include "tables/TableSorting.h"
#include "tests/tables/TableWindowFixture.h"

using kv::com::ComPtr;
using kv::engine::FieldValue;
using namespace kv::ids;

namespace {

struct Country {
    int32_t fid;
    double pop;
    std::string name, continent;
};

std::vector<Country> readCountries(IMapLayer* layer)
{
    auto fc = kv::com::query<IFeatureLayer>(layer)->featureClass();
    auto fields = fc->fields();
    const int pop = fields->find("pop"), name = fields->find("name_long"), continent = fields->find("continent");
    std::vector<Country> out;
    auto cursor = fc->search(nullptr);
    while (auto f = cursor->next()) {
        const auto p = kv::engine::toNumber(f->value(pop));
        out.push_back({f->oid(), p.value_or(0), kv::engine::toText(f->value(name)), kv::engine::toText(f->value(continent))});
    }
    return out;
}

template <class Less>
std::vector<int32_t> expectedKeys(std::vector<Country> rows, Less less, bool ascending)
{
    std::stable_sort(rows.begin(), rows.end(), less);
    if (!ascending) std::reverse(rows.begin(), rows.end());
    std::vector<int32_t> keys;
    for (const auto& r : rows) keys.push_back(r.fid);
    return keys;
}

std::vector<int32_t> markedKeys(CKvgrid* grid)
{
    std::vector<int32_t> keys;
    for (int row : grid->MarkedRows()) keys.push_back(grid->GetRowData(row));
    std::sort(keys.begin(), keys.end());
    return keys;
}

}  // namespace

TEST_F(TableWindowTest, SortCommandsOrderTheRowsAndMarksGoWithThem)
{
    CDlgTable* window = openTable(countries.get());
    ASSERT_TRUE(window);
    CKvgrid* grid = window->grid();
    const auto rows = readCountries(countries.get());
    selectIds({3, 10, 50});
    ASSERT_EQ(markedKeys(grid), (std::vector<int32_t>{3, 10, 50}));
    const int pop = columnOf(window, "pop");
    ASSERT_GT(pop, 0);

    auto byPop = [](const Country& a, const Country& b) { return a.pop < b.pop; };
    ASSERT_TRUE(choose(window, 0, pop, ID_TABLE_SORT_ASCENDING));
    EXPECT_EQ(grid->rowKeys(), expectedKeys(rows, byPop, true));
    EXPECT_EQ(grid->GetSortColumn(), pop);
    EXPECT_TRUE(grid->IsSortAscending());
    // The marks went with their rows, and the rows in view were read again.
    EXPECT_EQ(markedKeys(grid), (std::vector<int32_t>{3, 10, 50}));
    draw(window);
    EXPECT_EQ(grid->GetCellText(1, 0), QString::number(grid->GetRowData(1)));
    // A null population sorts as 0: before every real one.
    EXPECT_TRUE(grid->GetCellText(1, pop) == QStringLiteral("<NULL>") || grid->GetCellText(1, pop).isEmpty());

    // The same sort again changes nothing, not even the rows read.
    const int cachedFirst = window->pageCache().firstCachedRow(), cachedCount = window->pageCache().count();
    ASSERT_TRUE(choose(window, 0, pop, ID_TABLE_SORT_ASCENDING));
    EXPECT_EQ(window->pageCache().firstCachedRow(), cachedFirst);
    EXPECT_EQ(window->pageCache().count(), cachedCount);

    // The sort stays with its column when the columns move: the population,
    // moved elsewhere, is still the column sorted by, and the column now at
    // its former place sorts when asked.
    const int other = pop == 1 ? 2 : 1;
    const int otherData = grid->GetDataColumn(other);
    ASSERT_TRUE(grid->MoveColumn(pop, other));
    EXPECT_EQ(grid->GetSortColumn(), other);
    ASSERT_TRUE(choose(window, 0, other, ID_TABLE_SORT_ASCENDING));
    EXPECT_EQ(window->pageCache().firstCachedRow(), cachedFirst);
    EXPECT_EQ(window->pageCache().count(), cachedCount);
    const int movedAside = grid->GetDisplayPosition(otherData);
    ASSERT_EQ(movedAside, other + 1);
    ASSERT_TRUE(choose(window, 0, movedAside, ID_TABLE_SORT_ASCENDING));
    EXPECT_EQ(grid->GetSortColumn(), movedAside);
    ASSERT_TRUE(grid->MoveColumn(other, pop));
    ASSERT_TRUE(choose(window, 0, pop, ID_TABLE_SORT_ASCENDING));
    EXPECT_EQ(grid->rowKeys(), expectedKeys(rows, byPop, true));

    // Descending: the whole ascending order reversed (equal keys in reverse load order).
    ASSERT_TRUE(choose(window, 0, pop, ID_TABLE_SORT_DESCENDING));
    EXPECT_EQ(grid->rowKeys(), expectedKeys(rows, byPop, false));
    EXPECT_FALSE(grid->IsSortAscending());
    EXPECT_EQ(markedKeys(grid), (std::vector<int32_t>{3, 10, 50}));
    // Marking after the sort selects the features of the rows marked.
    grid->ClearMarks();
    grid->SetRowMark(1, true);
    window->OnGridSelChange();
    EXPECT_EQ(selectedIds(selection.get()), std::vector<int32_t>{grid->GetRowData(1)});
    // The window finds the rows of keys in their new places.
    EXPECT_EQ(window->RowOfKey(grid->GetRowData(7)), 7);

    // The identifier column sorts by the identifiers.
    ASSERT_TRUE(choose(window, 0, 0, ID_TABLE_SORT_DESCENDING));
    EXPECT_EQ(grid->rowKeys().front(), 177);
    EXPECT_EQ(grid->rowKeys().back(), 1);
}

TEST_F(TableWindowTest, SeveralSelectedColumnsSortByTheLastListedFirst)
{
    CDlgTable* window = openTable(countries.get());
    ASSERT_TRUE(window);
    CKvgrid* grid = window->grid();
    const int name = columnOf(window, "name_long"), continent = columnOf(window, "continent");
    ASSERT_LT(name, continent);
    grid->SetColumnSelected(name, true);
    grid->SetColumnSelected(continent, true);
    ASSERT_TRUE(choose(window, 0, name, ID_TABLE_SORT_ASCENDING));
    // The grid lists name_long, continent: continent decides first, then the name.
    auto byContinentThenName = [](const Country& a, const Country& b) {
        const std::string ca = kv::com::asciiLowered(a.continent), cb = kv::com::asciiLowered(b.continent);
        return ca != cb ? ca < cb : kv::com::asciiLowered(a.name) < kv::com::asciiLowered(b.name);
    };
    const auto rows = readCountries(countries.get());
    EXPECT_EQ(grid->rowKeys(), expectedKeys(rows, byContinentThenName, true));
    // Not a sort by one column: no column shows the sort mark.
    EXPECT_LT(grid->GetSortColumn(), 0);
    ASSERT_TRUE(choose(window, 0, name, ID_TABLE_SORT_DESCENDING));
    EXPECT_EQ(grid->rowKeys(), expectedKeys(rows, byContinentThenName, false));
}

TEST_F(TableWindowTest, ALargeTableSortsWhileTheWindowGoesOnAnswering)
{
    // More rows than are sorted at once: a point layer of numbered places.
    const std::string path = kv::test::scratchDir() + "/many.gpkg";
    {
        kv::engine::ensureGdal();
        GDALDatasetUniquePtr ds(GetGDALDriverManager()->GetDriverByName("GPKG")->Create(path.c_str(), 0, 0, 0,
                                                                                        GDT_Unknown, nullptr));
        OGRLayer* layer = ds->CreateLayer("many", nullptr, wkbPoint, nullptr);
        OGRFieldDefn value("value", OFTInteger);
        ASSERT_EQ(layer->CreateField(&value), OGRERR_NONE);
        ASSERT_EQ(layer->StartTransaction(), OGRERR_NONE);
        OGRFeature f(layer->GetLayerDefn());
        for (int i = 0; i < kSortAtOnceRows + 5000; ++i) {
            f.SetFID(OGRNullFID);
            f.SetField(0, (i * 7919) % 10007);
            OGRPoint p(i % 100, i / 100);
            f.SetGeometry(&p);
            ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
        }
        ASSERT_EQ(layer->CommitTransaction(), OGRERR_NONE);
    }
    QString reason;
    ASSERT_TRUE(program.view->AddDataFileToMap(map.get(), QString::fromStdString(path), false, &reason))
        << reason.toStdString();
    ComPtr<IMapLayer> many;
    for (int i = 0; i < layers->count(); ++i)
        if (layers->layer(i)->name() == "many") many = layers->layer(i);
    ASSERT_TRUE(many);
    CDlgTable* window = openTable(many.get());
    ASSERT_TRUE(window);
    // The window drew its first page; the rest of the keys come from a
    // worker, and the sorts below start from every row.
    window->EnsureAllRows();
    CKvgrid* grid = window->grid();
    const auto loaded = grid->rowKeys();
    ASSERT_EQ(loaded.size(), size_t(kSortAtOnceRows + 5000));
    const int value = columnOf(window, "value");

    // Cancelled, the rows stay as they were.
    ASSERT_TRUE(choose(window, 0, value, ID_TABLE_SORT_ASCENDING));
    TableSortJob* job = RunningTableSort(*window);
    ASSERT_TRUE(job);
    job->cancel();
    job->wait();
    EXPECT_EQ(grid->rowKeys(), loaded);
    EXPECT_LT(grid->GetSortColumn(), 0);

    // Rows read again while the sort runs: the finished sort, made from the
    // rows as they were, changes nothing, though the same keys came back.
    ASSERT_TRUE(choose(window, 0, value, ID_TABLE_SORT_ASCENDING));
    job = RunningTableSort(*window);
    ASSERT_TRUE(job);
    window->ReloadGrid(false);
    // The reload reads the rest of its keys on a worker too.
    window->EnsureAllRows();
    ASSERT_EQ(grid->rowKeys(), loaded);
    job->wait();
    EXPECT_EQ(grid->rowKeys(), loaded);
    EXPECT_LT(grid->GetSortColumn(), 0);

    ASSERT_TRUE(choose(window, 0, value, ID_TABLE_SORT_ASCENDING));
    job = RunningTableSort(*window);
    ASSERT_TRUE(job);
    // The window answers while the sort runs: served, it reads the page it
    // shows (the reload above emptied it; the sort's wait serves no events).
    QCoreApplication::processEvents();
    EXPECT_FALSE(grid->GetCellText(1, value).isEmpty());
    EXPECT_EQ(grid->rowKeys(), loaded);
    job->wait();
    EXPECT_FALSE(RunningTableSort(*window));
    EXPECT_EQ(grid->GetSortColumn(), value);
    // Read back through the window: the values ascend, equal values in load order.
    const auto& keys = grid->rowKeys();
    ASSERT_EQ(keys.size(), loaded.size());
    auto valueOf = [](int32_t fid) { return int(((fid - 1) * int64_t(7919)) % 10007); };
    for (size_t i = 1; i < keys.size(); ++i) {
        ASSERT_LE(valueOf(keys[i - 1]), valueOf(keys[i])) << i;
        if (valueOf(keys[i - 1]) == valueOf(keys[i])) ASSERT_LT(keys[i - 1], keys[i]) << i;
    }
    draw(window);
    EXPECT_EQ(grid->GetCellText(1, value), QStringLiteral("0"));
}
