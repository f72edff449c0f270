// Reading the sort keys of a table's records and sorting them away from the
// interface thread: which records, which keys, and cancelling.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <ogrsf_frmts.h>

#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/data/IReadingCopy.h"
#include "engine/data/SpatialFilter.h"
#include "tables/TableSortJob.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;

namespace {

// name, pop, founded (a date) of six records; fids 1..6.
std::string makeTable()
{
    kv::engine::ensureGdal();
    const std::string path = kv::test::scratchDir() + "/towns.gpkg";
    GDALDriver* drv = GetGDALDriverManager()->GetDriverByName("GPKG");
    GDALDatasetUniquePtr ds(drv->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    OGRLayer* layer = ds->CreateLayer("towns", nullptr, wkbPoint, nullptr);
    OGRFieldDefn name("name", OFTString), pop("pop", OFTReal), founded("founded", OFTDate);
    EXPECT_EQ(layer->CreateField(&name), OGRERR_NONE);
    EXPECT_EQ(layer->CreateField(&pop), OGRERR_NONE);
    EXPECT_EQ(layer->CreateField(&founded), OGRERR_NONE);
    struct Row {
        const char* name;
        double pop;  // negative: null
        int year;
    } rows[] = {{"bern", 130, 1191}, {"Aarau", 21, 1240}, {"zug", -1, 1242}, {"Basel", 170, 1000}, {"aarau", 21, 1200}, {"Chur", 37, 1500}};
    for (const Row& r : rows) {
        OGRFeature f(layer->GetLayerDefn());
        f.SetField(0, r.name);
        if (r.pop >= 0) f.SetField(1, r.pop);
        f.SetField(2, r.year, 6, 1);
        OGRPoint p(7, 46);
        f.SetGeometry(&p);
        EXPECT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
    }
    return path;
}

std::vector<int32_t> runJob(SortKeyReader reader, bool readApart, bool ascending)
{
    TableSortJob job(std::move(reader), readApart, ascending);
    QSignalSpy finished(&job, &TableSortJob::finished);
    job.start();
    job.wait();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.value(0).value(0).toBool()) << job.error().toStdString();
    return job.sortedKeys();
}

class TableSortJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = makeTable();
        featureClass = kv::engine::openFeatureClass(path);
        ASSERT_TRUE(featureClass);
        fields = featureClass->fields();
    }
    std::string path;
    ComPtr<IFeatureClass> featureClass;
    ComPtr<IFields> fields;
};

}  // namespace

TEST_F(TableSortJobTest, SortsTheShownRecordsByTheirKeys)
{
    const int name = fields->find("name"), pop = fields->find("pop"), founded = fields->find("founded");
    auto all = [&](std::vector<SortKeySource> keys) {
        return SortKeyReader::overFeatures(featureClass, nullptr, {}, std::move(keys));
    };
    // Text without regard to case, equal names in load order; descending reverses the whole order.
    EXPECT_EQ(runJob(all({{kSortKeyText, name}}), false, true), (std::vector<int32_t>{2, 5, 4, 1, 6, 3}));
    EXPECT_EQ(runJob(all({{kSortKeyText, name}}), false, false), (std::vector<int32_t>{3, 6, 1, 4, 5, 2}));
    // A null population sorts as 0; ties by the next key.
    EXPECT_EQ(runJob(all({{kSortKeyReal, pop}, {kSortKeyWhole, founded}}), false, true),
              (std::vector<int32_t>{3, 5, 2, 6, 1, 4}));
    // Dates as whole numbers sort by their day.
    EXPECT_EQ(runJob(all({{kSortKeyWhole, founded}}), false, true), (std::vector<int32_t>{4, 1, 5, 2, 3, 6}));
    // The identifier column, descending.
    EXPECT_EQ(runJob(all({{kSortKeyWhole, kSortFieldIdentifier}}), false, false),
              (std::vector<int32_t>{6, 5, 4, 3, 2, 1}));

    // Only the records of the row source that the definition query passes.
    auto selection = kv::com::make<kv::engine::SpatialFilter>();
    for (int id : {1, 2, 4, 5, 6}) selection->addId(id);
    auto selected = SortKeyReader::overFeatures(featureClass, selection.get(), "[pop] > 25", {{kSortKeyText, name}});
    EXPECT_EQ(runJob(std::move(selected), false, true), (std::vector<int32_t>{4, 1, 6}));

    // A stand-alone table's rows are keyed by position; only the listed positions count.
    auto table = featureClass.query<ITable>();
    ASSERT_TRUE(table);
    EXPECT_EQ(runJob(SortKeyReader::overTableRows(table, {{kSortKeyReal, pop}}, {5, 0, 3, 1}, true), false, true),
              (std::vector<int32_t>{1, 5, 0, 3}));
    EXPECT_EQ(runJob(SortKeyReader::overTableRows(table, {{kSortKeyWhole, kSortFieldNone}}), false, false),
              (std::vector<int32_t>{5, 4, 3, 2, 1, 0}));
}

TEST_F(TableSortJobTest, ReadsApartFromItsOwnCopyAndCanBeCancelled)
{
    auto copy = featureClass.query<IReadingCopy>()->readingCopy().query<IFeatureClass>();
    ASSERT_TRUE(copy);
    const int name = fields->find("name");
    EXPECT_EQ(runJob(SortKeyReader::overFeatures(copy, nullptr, {}, {{kSortKeyText, name}}), true, true),
              (std::vector<int32_t>{2, 5, 4, 1, 6, 3}));

    for (bool apart : {false, true}) {
        TableSortJob job(SortKeyReader::overFeatures(apart ? copy : featureClass, nullptr, {}, {{kSortKeyText, name}}),
                         apart, true);
        QSignalSpy finished(&job, &TableSortJob::finished);
        job.start();
        job.cancel();
        job.wait();
        ASSERT_EQ(finished.count(), 1);
        EXPECT_FALSE(finished.value(0).value(0).toBool());
        EXPECT_TRUE(job.sortedKeys().empty());
        EXPECT_TRUE(job.wasCancelled());
    }

    // A failure while reading ends the job with its reason, on either thread.
    for (bool apart : {false, true}) {
        TableSortJob job(SortKeyReader::overFeatures(apart ? copy : featureClass, nullptr, "[nosuchfield] = 1",
                                                     {{kSortKeyText, name}}),
                         apart, true);
        QSignalSpy finished(&job, &TableSortJob::finished);
        job.start();
        job.wait();
        ASSERT_EQ(finished.count(), 1);
        EXPECT_FALSE(finished.value(0).value(0).toBool());
        EXPECT_FALSE(job.error().isEmpty());
    }
}
