// A table window opening on a layer of many rows draws its first rows at
// once while the rest of the keys are read on a worker; the count shows once
// every key is in, and sorting and finding a feature's row take every row.
#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "engine/carto/FeatureLayer.h"
#include "engine/data/GdalSupport.h"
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

TEST_F(TableWindowOpeningTest, ASortWhileReadingSortsEveryRow)
{
    CKvgrid* grid = window->grid();
    ASSERT_TRUE(window->readingRows());
    const int value = columnOf(window.get(), QStringLiteral("value"));
    ASSERT_GT(value, 0);
    grid->SortByColumn(value, false);
    if (TableSortJob* job = RunningTableSort(*window)) job->wait();
    QApplication::processEvents();
    const auto& keys = grid->rowKeys();
    ASSERT_EQ(keys.size(), size_t(kRows));
    for (size_t i = 1; i < keys.size(); ++i) ASSERT_GE(valueOf(keys[i - 1]), valueOf(keys[i])) << i;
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
