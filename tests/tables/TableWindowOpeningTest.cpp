// A table window opening on a layer of many rows draws its first rows at
// once while the rest of the keys are read on a worker; the count shows once
// every key is in, and sorting and finding a feature's row take every row.
#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <functional>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "engine/carto/FeatureLayer.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/data/IEditOperation.h"
#include "engine/data/SpatialFilter.h"
#include "tables/TableSortJob.h"
#include "tables/TableSorting.h"
#include "tests/tables/TableWindowFixture.h"

using kv::com::ComPtr;

namespace {

// More rows than a window reads before it draws: numbered points whose
// value runs through 0..10006 in a scrambled order.
constexpr int kRows = 70000;
int valueOf(int32_t fid) { return int(((fid - 1) * int64_t(7919)) % 10007); }

const std::string& manyRows()
{
    static const std::string path = [] {
        const std::string p = kv::test::scratchDir() + "/opening.gpkg";
        kv::engine::ensureGdal();
        GDALDatasetUniquePtr ds(GetGDALDriverManager()->GetDriverByName("GPKG")->Create(p.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        OGRLayer* layer = ds->CreateLayer("opening", nullptr, wkbPoint, nullptr);
        OGRFieldDefn value("value", OFTInteger);
        bool written = layer->CreateField(&value) == OGRERR_NONE && layer->StartTransaction() == OGRERR_NONE;
        OGRFeature f(layer->GetLayerDefn());
        for (int i = 0; i < kRows; ++i) {
            f.SetFID(OGRNullFID);
            f.SetField(0, valueOf(i + 1));
            OGRPoint pt(i % 300, i / 300);
            f.SetGeometry(&pt);
            written = written && layer->CreateFeature(&f) == OGRERR_NONE;
        }
        written = written && layer->CommitTransaction() == OGRERR_NONE;
        EXPECT_TRUE(written) << p;
        return p;
    }();
    return path;
}

class TableWindowOpeningTest : public TableWindowTest {
protected:
    void SetUp() override
    {
        TableWindowTest::SetUp();
        auto layer = kv::com::make<kv::engine::FeatureLayer>();
        layer->openData(manyRows());
        many = ComPtr<IFeatureLayer>(static_cast<IFeatureLayer*>(layer.get()));
        window = std::make_unique<CDlgTable>();
        window->resize(700, 400);
        window->SetLayer(many.get(), 0);
        // Shown: the first rows are read and drawn; nothing else ran since.
        window->show();
        window->grab();
    }
    void TearDown() override
    {
        window.reset();
        TableWindowTest::TearDown();
    }
    void waitForEveryRow()
    {
        QElapsedTimer t;
        t.start();
        while (window->readingRows() && t.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    static std::vector<int32_t> everyKey()
    {
        std::vector<int32_t> keys(kRows);
        for (int i = 0; i < kRows; ++i) keys[size_t(i)] = i + 1;
        return keys;
    }

    ComPtr<IFeatureLayer> many;
    std::unique_ptr<CDlgTable> window;
};

}  // namespace

TEST_F(TableWindowOpeningTest, TheFirstRowsShowAtOnceAndTheCountWhenEveryKeyIsIn)
{
    CKvgrid* grid = window->grid();
    ASSERT_TRUE(window->readingRows());
    ASSERT_GT(grid->rowKeys().size(), 100u);
    // Only the keys of the first page and a margin are read before the
    // window draws; they are the first keys, each once.
    EXPECT_LT(grid->rowKeys().size(), size_t(kRows) / 10);
    int first = 0, last = 0;
    grid->VisibleRows(first, last);
    EXPECT_EQ(first, 1);
    EXPECT_GT(int(grid->rowKeys().size()), 2 * last) << "the margin holds a second page";
    EXPECT_TRUE(window->pageCache().holdsRow(last));
    std::vector<int32_t> firstKeys = everyKey();
    firstKeys.resize(grid->rowKeys().size());
    EXPECT_EQ(grid->rowKeys(), firstKeys);
    EXPECT_FALSE(grid->GetCellText(1, columnOf(window.get(), QStringLiteral("value"))).isEmpty());
    EXPECT_EQ(grid->GetCellText(1, columnOf(window.get(), QStringLiteral("value"))), QString::number(valueOf(grid->GetRowData(1))));
    // No count before it is known.
    EXPECT_FALSE(window->statusText().contains(QString::number(grid->rowKeys().size())));

    waitForEveryRow();
    ASSERT_FALSE(window->readingRows());
    EXPECT_EQ(grid->rowKeys(), everyKey());
    EXPECT_EQ(window->recordsShown(), kRows);
    EXPECT_EQ(window->recordsTotal(), kRows);
    EXPECT_TRUE(window->statusText().contains(QString::number(kRows)) ||
                window->statusText().contains(QLocale().toString(kRows)))
        << window->statusText().toStdString();
}

TEST_F(TableWindowOpeningTest, SortingAndSelectingWhileReadingTakeEveryRow)
{
    CKvgrid* grid = window->grid();
    ASSERT_TRUE(window->readingRows());
    // A feature read by the worker, selected on the layer: marked once in.
    auto filter = kv::com::make<kv::engine::SpatialFilter>();
    filter->addId(kRows - 5);
    filter->addId(3);
    many.query<IFeatureSelection>()->select(filter.get(), kSelectReplace);
    EXPECT_EQ(window->RowOfKey(kRows - 5), kRows - 5);
    ASSERT_FALSE(window->readingRows());
    EXPECT_EQ(grid->GetMarkedRowCount(), 2);
    EXPECT_TRUE(grid->GetRowMark(kRows - 5));
    EXPECT_EQ(window->recordsShown(), kRows);
}

// A sort asked for while the rows are read waits for them with the window
// live: the rows read so far are never shown in an order of their own.
TEST_F(TableWindowOpeningTest, ASortWhileReadingSortsEveryRow)
{
    CKvgrid* grid = window->grid();
    ASSERT_TRUE(window->readingRows());
    const int value = columnOf(window.get(), QStringLiteral("value"));
    ASSERT_GT(value, 0);
    const std::vector<int32_t> before = grid->rowKeys();
    grid->SortByColumn(value, false);
    EXPECT_TRUE(window->readingRows()) << "the sort waited on the interface thread";
    const std::vector<int32_t> all = everyKey();
    EXPECT_EQ(grid->rowKeys(), std::vector<int32_t>(all.begin(), all.begin() + std::ptrdiff_t(grid->rowKeys().size())));
    EXPECT_GE(grid->rowKeys().size(), before.size());
    EXPECT_NE(grid->GetSortColumn(), value);
    waitForEveryRow();
    if (TableSortJob* job = RunningTableSort(*window)) job->wait();
    QApplication::processEvents();
    const auto& keys = grid->rowKeys();
    ASSERT_EQ(keys.size(), size_t(kRows));
    for (size_t i = 1; i < keys.size(); ++i) ASSERT_GE(valueOf(keys[i - 1]), valueOf(keys[i])) << i;
    EXPECT_EQ(grid->GetSortColumn(), value);
}

// Cancel in the window that waits for the rows drops the sort; the rows are
// read on and stay in their order.
TEST_F(TableWindowOpeningTest, CancellingTheWaitOfASortLeavesTheRowsAsRead)
{
    CKvgrid* grid = window->grid();
    ASSERT_TRUE(window->readingRows());
    const int value = columnOf(window.get(), QStringLiteral("value"));
    grid->SortByColumn(value, true);
    auto waits = window->findChildren<QProgressDialog*>();
    ASSERT_EQ(waits.size(), 1);
    auto* cancel = waits.front()->findChild<QPushButton*>();
    ASSERT_TRUE(cancel);
    cancel->click();
    waitForEveryRow();
    QApplication::processEvents();
    EXPECT_EQ(RunningTableSort(*window), nullptr);
    EXPECT_EQ(grid->rowKeys(), everyKey());
    EXPECT_NE(grid->GetSortColumn(), value);
}

// Commands on the layer's selection do not wait for the rows; the rows read
// later are marked as they come in.
TEST_F(TableWindowOpeningTest, SelectingAllWhileReadingMarksEveryRowOnceIn)
{
    ASSERT_TRUE(window->readingRows());
    ASSERT_TRUE(window->CommandEnabled(kv::ids::ID_TABLE_SELECT_ALL));
    window->RunCommand(kv::ids::ID_TABLE_SELECT_ALL);
    EXPECT_TRUE(window->readingRows()) << "the command waited on the interface thread";
    EXPECT_EQ(many.query<IFeatureSelection>()->count(), kRows);
    waitForEveryRow();
    EXPECT_EQ(window->grid()->GetMarkedRowCount(), kRows);
    EXPECT_EQ(window->recordsSelected(), kRows);
}

// Every reading of the rows after the first (the Show choice, a refresh after
// edits) draws the first page at once and reads the rest on a worker, which
// a reload or closing the window stops.
TEST_F(TableWindowOpeningTest, ReloadsReadTheirRowsOnAWorkerToo)
{
    waitForEveryRow();
    ASSERT_FALSE(window->readingRows());
    CKvgrid* grid = window->grid();
    const std::pair<const char*, std::function<void()>> reloads[] = {
        {"Show Selected, then All", [&] { window->SetShowMode(1); window->SetShowMode(0); }},
        {"refresh", [&] { window->ReloadTableGrid(false); }},
        {"refresh with columns", [&] { window->ReloadTableGrid(true); }},
        {"refresh while reading", [&] { window->ReloadTableGrid(false); window->ReloadTableGrid(false); }},
    };
    for (const auto& [name, reload] : reloads) {
        SCOPED_TRACE(name);
        reload();
        EXPECT_TRUE(window->readingRows());
        EXPECT_LT(grid->rowKeys().size(), size_t(kRows) / 10);
        window->grab();
        EXPECT_EQ(grid->GetCellText(1, columnOf(window.get(), QStringLiteral("value"))), QString::number(valueOf(1)));
        waitForEveryRow();
        ASSERT_FALSE(window->readingRows());
        EXPECT_EQ(grid->rowKeys(), everyKey());
        EXPECT_EQ(window->recordsShown(), kRows);
    }
    window->ReloadTableGrid(false);
    ASSERT_TRUE(window->readingRows());
    window->close();
    EXPECT_FALSE(window->readingRows());
}

// Edits that come while the rows are read (an undo among them) do not wait
// for the reading: their rows follow once every key is in.
TEST_F(TableWindowOpeningTest, EditsWhileReadingAreFollowedOnceEveryRowIsIn)
{
    auto op = many.query<IEditOperation>();
    bool started = false;
    ASSERT_TRUE(op && SUCCEEDED(op->startEditing(started)) && started);
    // Read again with the session on, so that the window follows its edits.
    window->ReloadTableGrid(false);
    ASSERT_TRUE(window->readingRows());
    ComPtr<IFeatureClass> features = many->featureClass();
    const int32_t field = features->fields()->find("value");
    auto featureOf = [&](int32_t id) {
        auto filter = kv::com::make<kv::engine::SpatialFilter>();
        filter->addId(id);
        return features->search(filter.get())->next();
    };
    op->startOperation();
    featureOf(kRows - 5)->deleteFeature();
    op->stopOperation();
    window->RefreshEditedRows();
    op->startOperation();
    ComPtr<IFeature> second = featureOf(2);
    second->setValue(field, int64_t(-7));
    second->store();
    op->stopOperation();
    window->RefreshEditedRows();
    op->startOperation();
    featureOf(kRows - 9)->deleteFeature();
    op->stopOperation();
    window->RefreshEditedRows();
    // Undo of the last step: its feature comes back.
    op->undo(1);
    window->RefreshEditedRows();
    EXPECT_TRUE(window->readingRows()) << "the edits waited for every row on the interface thread";
    window->grab();
    EXPECT_EQ(window->grid()->GetCellText(2, columnOf(window.get(), QStringLiteral("value"))), QStringLiteral("-7"));

    waitForEveryRow();
    ASSERT_FALSE(window->readingRows());
    std::vector<int32_t> expected = everyKey();
    expected.erase(std::find(expected.begin(), expected.end(), kRows - 5));
    EXPECT_EQ(window->grid()->rowKeys(), expected);
    EXPECT_EQ(window->recordsShown(), kRows - 1);
    op->stopEditing();
}

TEST_F(TableWindowOpeningTest, GoingToARecordWhileReadingShowsIt)
{
    ASSERT_TRUE(window->readingRows());
    const int row = kRows - 5;
    window->GoToRecord(QString::number(row));
    ASSERT_FALSE(window->readingRows());
    window->grab();
    EXPECT_TRUE(window->pageCache().holdsRow(row));
    EXPECT_EQ(window->grid()->GetCellText(row, columnOf(window.get(), QStringLiteral("value"))),
              QString::number(valueOf(window->grid()->GetRowData(row))));
}

// The last rows are read while the first show; a scroll straight to one of
// them once every key is in lands there (the frozen-columns view, shown or
// not, follows the same rows and must not pull the table back).
TEST_F(TableWindowOpeningTest, AScrollToARowReadLastShowsIt)
{
    ASSERT_TRUE(window->readingRows());
    window->EnsureAllRows();
    ASSERT_FALSE(window->readingRows());
    for (const int row : {kRows - 5, kRows / 2 + 7, 12}) {
        SCOPED_TRACE(row);
        window->grid()->ScrollToCell(row, 1);
        window->grab();
        EXPECT_TRUE(window->pageCache().holdsRow(row));
    }
}
