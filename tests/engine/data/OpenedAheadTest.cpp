// Network data is read on a worker ahead of the opens that want it; inside
// a document's reading, network data not opened ahead is not read at all.
#include <gtest/gtest.h>

#include "engine/formats/DataFormats.h"
#include "engine/data/IFeature.h"
#include "engine/formats/raster/RasterDataset.h"
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <thread>
#include "engine/formats/gdal/NetworkAccess.h"
#include "engine/formats/OpenedAhead.h"
#include "platform/com/ComError.h"
#include "tests/support/TestHttpServer.h"

using kv::test::TestHttpServer;

namespace {

const char* const kOnePointJson =
    R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"n":1},"geometry":{"type":"Point","coordinates":[1,2]}}]})";

// Waits for the worker's end with the processor left to it (a yielding loop
// keeps a core, and on a busy machine waits behind every other program).
void waitFinished(const kv::engine::OpenedAhead& opened)
{
    while (!opened.finished()) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

}  // namespace

TEST(OpenedAhead, NetworkDataNotOpenedAheadIsNotReadOnThisThread)
{
    TestHttpServer server(TestHttpServer::Mode::Answer, kOnePointJson);
    const kv::engine::NetworkPlacesScope allowed({server.place()});
    const std::string ahead = server.url("ahead.geojson"), other = server.url("other.geojson");
    auto opened = kv::engine::OpenedAhead::start({{ahead, "", false}});
    waitFinished(*opened);
    const int connectionsAhead = server.connections();
    EXPECT_GT(connectionsAhead, 0);
    {
        const kv::engine::OpenedAheadScope scope(opened);
        EXPECT_EQ(kv::engine::openFeatureClass(ahead)->featureCount(nullptr), 1);
        for (const bool raster : {false, true}) {
            try {
                if (raster)
                    kv::engine::openRasterDataset("/vsicurl/" + other);
                else
                    kv::engine::openFeatureClass(other);
                ADD_FAILURE() << "opened on this thread";
            } catch (const kv::com::ComError& e) {
                EXPECT_NE(e.text().find(other), std::string::npos) << e.text();
            }
        }
        // Taken once: a second open of the same data does not reach out either.
        EXPECT_THROW(kv::engine::openFeatureClass(ahead), kv::com::ComError);
    }
    EXPECT_EQ(server.connections(), connectionsAhead);
    // Outside a document's reading, allowed network data opens where it is asked for.
    EXPECT_EQ(kv::engine::openFeatureClass(other)->featureCount(nullptr), 1);
}

// A server that never answers does not hold the program's end: the worker
// waiting on it is left behind.
TEST(OpenedAhead, TheProgramEndsPromptlyWhileAWorkerWaitsOnASilentServer)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EXIT(
        {
            TestHttpServer silent(TestHttpServer::Mode::Silent);
            const kv::engine::NetworkPlacesScope allowed({silent.place()});
            auto opened = kv::engine::OpenedAhead::start({{silent.url("a.geojson"), "", false}});
            while (silent.connections() == 0) std::this_thread::yield();
            opened->cancel();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_LT(clock.elapsed(), 15000);
}

// A cancel and the worker's end are decided in one step: a cancel that says
// it came too late leaves the reading to take, at any moment it comes.
TEST(OpenedAhead, ACancelThatCameTooLateLeavesTheReadingToTake)
{
    // A folder of this run's own: two test runs on one machine (two builds'
    // suites at once) must not write and remove each other's file.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath(QStringLiteral("opened-ahead-cancel.geojson")).toStdString();
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(kOnePointJson, f);
        std::fclose(f);
    }
    int late = 0;
    for (int i = 0; i < 200; ++i) {
        auto opened = kv::engine::OpenedAhead::start({{path, "", false}});
        // Spread the cancels over the start of the worker's reading (asleep:
        // a yielding loop keeps a core, and on a busy machine each yield waits
        // behind every other program, which stretched the spread to seconds).
        std::this_thread::sleep_for(std::chrono::microseconds((i % 20) * 50));
        // Some cancels come after the end whatever the machine's speed (under
        // the sanitizers on a busy machine every spread cancel may win).
        if (i % 20 == 19) waitFinished(*opened);
        if (opened->cancel()) continue;
        ++late;
        ASSERT_TRUE(opened->finished());
        auto result = opened->take(false, path, "");
        ASSERT_TRUE(result.has_value());
        ASSERT_FALSE(result->error.has_value()) << result->error->text();
        ASSERT_TRUE(kv::com::query<IFeatureClass>(result->object));
    }
    EXPECT_GT(late, 0);
    // Once finished, a cancel always comes too late.
    auto opened = kv::engine::OpenedAhead::start({{path, "", false}});
    waitFinished(*opened);
    EXPECT_FALSE(opened->cancel());
    EXPECT_EQ(kv::com::query<IFeatureClass>(opened->take(false, path, "")->object)->featureCount(nullptr), 1);
    std::remove(path.c_str());
}
