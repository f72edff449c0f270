// A source GDAL reads whole is copied once into an indexed copy in the cache
// folder: its parse tells its progress and stops when cancelled, one reading
// of a file runs at a time, and what a crash left in the folder goes.
#include <gtest/gtest.h>

#include <condition_variable>
#include <ogrsf_frmts.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/formats/gdal/GdalSupport.h"
#include "engine/formats/OpenedAhead.h"
#include "engine/formats/WholeFileCopy.h"
#include "platform/com/ComError.h"
#include "tests/support/LandGeoJson.h"
#include "tests/support/LandKml.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OwnTempFolder.h"
#include "tests/support/TestSupport.h"

using kv::engine::WholeFileCopy;
using kv::engine::WholeFileCopyProgress;
namespace fs = std::filesystem;

namespace {

struct WholeFileCopyTest : ::testing::Test {
    // The copies' folder (under the program's home) is this test's alone:
    // a copy a reading of another test finishes late is not counted here.
    kv::test::OwnTempFolder own;
    std::string source;

    void SetUp() override
    {
        source = kv::test::scratchDir() + "/land.geojson";
        kv::test::writeLandGeoJson(source, 3 * 1024 * 1024, 400);
        ASSERT_TRUE(WholeFileCopy::wanted(source));
    }
    static std::vector<std::string> copies()
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(WholeFileCopy::folder()))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // Reads file, cancelling a fifth into its parse.
    static void readAndCancelDuringTheParse(const std::string& file);
    // The descriptors of this process open on path.
    static int handlesOn(const std::string& path)
    {
        int open = 0;
        std::error_code ec;
        for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
            std::error_code lec;
            if (fs::read_symlink(fd.path(), lec) == fs::canonical(path)) ++open;
        }
        return open;
    }
};

}  // namespace

TEST_F(WholeFileCopyTest, ProgressRisesDuringTheParseAndACancelThereStopsItAtItsNextRead)
{
    const std::string kml = kv::test::scratchDir() + "/islands.kml";
    kv::test::writeLandKml(kml, 3 * 1024 * 1024);
    for (const std::string& file : {source, kml}) {
        SCOPED_TRACE(file);
        readAndCancelDuringTheParse(file);
    }
}

void WholeFileCopyTest::readAndCancelDuringTheParse(const std::string& file)
{
    std::vector<int> told;
    std::vector<int> toldAfterStop;
    bool stopped = false;
    bool copyBegunWhileParsing = false;
    {
        const WholeFileCopyProgress progress([&](int percent) {
            if (stopped) {
                toldAfterStop.push_back(percent);
                return false;
            }
            told.push_back(percent);
            // The parse tells its progress before any copy is begun.
            if (percent > 0 && !copies().empty()) copyBegunWhileParsing = true;
            stopped = percent >= 20;
            return !stopped;
        });
        try {
            WholeFileCopy::of(file, {});
            ADD_FAILURE() << "the copy was not stopped";
        } catch (const kv::com::ComError& e) {
            EXPECT_EQ(e.result(), E_ABORT) << kv::com::errorText(e);
        }
    }
    ASSERT_TRUE(stopped) << "the parse told no progress";
    EXPECT_FALSE(copyBegunWhileParsing);
    // Rising, by the bytes read, and stopped before the parse's end.
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_GE(std::count_if(told.begin(), told.end(), [](int p) { return p > 0; }), 3);
    EXPECT_LT(told.back(), WholeFileCopy::kParsedPercent);
    EXPECT_TRUE(toldAfterStop.empty()) << "the parse went on after the cancel";
    EXPECT_EQ(handlesOn(file), 0) << "the source is left open";
    EXPECT_TRUE(copies().empty());
}

TEST_F(WholeFileCopyTest, ACancelledWorkerEndsAndASecondReadingOfTheFileWaitsForTheFirstAndTakesItsCopy)
{
    // A worker cancelled while it parses ends, leaving nothing.
    auto ahead = kv::engine::OpenedAhead::start({{source, "", false}});
    while (!ahead->finished() && ahead->percent() <= 0) std::this_thread::yield();
    ahead->cancel();
    while (kv::engine::OpenedAhead::working() > 0) std::this_thread::yield();
    EXPECT_EQ(handlesOn(source), 0);
    EXPECT_TRUE(copies().empty());

    // A reading held in its parse; another one of the same file meanwhile.
    std::mutex lock;
    std::condition_variable changed;
    bool firstParsing = false, secondAsked = false;
    std::shared_ptr<WholeFileCopy> firstCopy, secondCopy;
    std::vector<int> secondTold;
    std::thread first([&] {
        const WholeFileCopyProgress progress([&](int percent) {
            std::unique_lock<std::mutex> hold(lock);
            if (percent > 0 && !firstParsing) {
                firstParsing = true;
                changed.notify_all();
                changed.wait(hold, [&] { return secondAsked; });
            }
            return true;
        });
        firstCopy = WholeFileCopy::of(source, {});
    });
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return firstParsing; });
    }
    std::thread second([&] {
        const WholeFileCopyProgress progress([&](int percent) {
            std::lock_guard<std::mutex> hold(lock);
            secondTold.push_back(percent);
            secondAsked = true;
            changed.notify_all();
            return true;
        });
        secondCopy = WholeFileCopy::of(source, {});
    });
    first.join();
    second.join();
    ASSERT_NE(firstCopy, nullptr);
    EXPECT_EQ(secondCopy, firstCopy) << "the second reading took the first one's copy";
    EXPECT_TRUE(std::all_of(secondTold.begin(), secondTold.end(), [](int p) { return p < 0; }))
        << "the second reading parsed the file beside the first";
    EXPECT_EQ(copies().size(), 1u);
    firstCopy = secondCopy = nullptr;
    EXPECT_TRUE(copies().empty());
}

TEST_F(WholeFileCopyTest, ACancelAfterTheReadReturnsAtOnceAndTheBuildLeftBehindHoldsTheFilesTurnUntilItEnds)
{
    // After a KML's last read GDAL builds its layers from what it parsed,
    // asking nothing meanwhile.
    const std::string kml = kv::test::scratchDir() + "/islands-built.kml";
    kv::test::writeLandKml(kml, 3 * 1024 * 1024);
    int askedAfterTheRead = 0;
    {
        const WholeFileCopyProgress progress([&](int percent) {
            if (percent < WholeFileCopy::kParsedPercent) return true;
            // The first ask at the parse's end is the read's last; the
            // cancel comes at the next.
            return ++askedAfterTheRead < 2;
        });
        try {
            WholeFileCopy::of(kml, {});
            ADD_FAILURE() << "the copy was not stopped";
        } catch (const kv::com::ComError& e) {
            EXPECT_EQ(e.result(), E_ABORT) << kv::com::errorText(e);
        }
    }
    EXPECT_EQ(askedAfterTheRead, 2);
    EXPECT_TRUE(copies().empty()) << "a copy was begun before the cancel came";
    // The build goes on alone: a new reading of the file waits for it (its
    // progress told -1 while it waits), then reads the file itself.
    int waited = 0;
    std::shared_ptr<WholeFileCopy> copy;
    {
        const WholeFileCopyProgress progress([&](int percent) {
            waited += percent < 0;
            return true;
        });
        copy = WholeFileCopy::of(kml, {});
    }
    EXPECT_GE(waited, 2) << "the cancel came only after GDAL's build had ended";
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copies().size(), 1u);
    EXPECT_EQ(handlesOn(kml), 0) << "the source is left open";
    copy = nullptr;
    EXPECT_TRUE(copies().empty());
}

TEST_F(WholeFileCopyTest, WhatAnEndedProgramLeftGoesAtTheNextStartWithItsSideFiles)
{
    // A process that has ended.
    const pid_t child = kv::test::endedProcess();
    ASSERT_GT(child, 0);
    const std::string ended = std::to_string(child);
    const std::string running = std::to_string(::getppid());
    const std::string folder = WholeFileCopy::folder();
    struct Case {
        std::string name;
        bool stays;
    };
    const std::vector<Case> cases = {
        {"0123abcd-10-20-1-" + ended + ".gpkg", false},
        {"0123abcd-10-20-1-" + ended + ".gpkg-journal", false},
        {"0123abcd-10-20-2-" + ended + ".part.gpkg", false},
        {"0123abcd-10-20-2-" + ended + ".part.gpkg-journal", false},
        {"0123abcd-10-20-3-" + ended + ".part.gpkg-wal", false},
        {"0123abcd-10-20-3-" + ended + ".part.gpkg-shm", false},
        {"0123abcd-10-20-1-" + running + ".gpkg", true},
        {"0123abcd-10-20-1-" + running + ".part.gpkg-wal", true},
        {"notes-" + ended + ".txt-journal", true},
    };
    for (const Case& c : cases) std::ofstream(folder + "/" + c.name) << "x";
    WholeFileCopy::removeStale();
    for (const Case& c : cases) {
        EXPECT_EQ(fs::exists(folder + "/" + c.name), c.stays) << c.name;
        fs::remove(folder + "/" + c.name);
    }
}

namespace {

int64_t featuresIn(const std::string& path)
{
    kv::engine::GdalDatasetPtr ds = kv::engine::openGdalDataset(path, GDAL_OF_VECTOR | GDAL_OF_READONLY);
    OGRLayer* layer = ds ? ds->GetLayer(0) : nullptr;
    return layer ? layer->GetFeatureCount(TRUE) : -1;
}

}  // namespace

TEST_F(WholeFileCopyTest, ACancelAtAnyStepOfTheCopyKeepsNoShortCopyAndTheNextReadingWritesItWhole)
{
    // The steps of a whole reading (the source read, the copy begun, each
    // report of its rows, the copy closed), and what the copy holds.
    std::vector<kv::engine::WholeCopyStep> steps;
    int64_t whole = 0;
    {
        const kv::engine::ScopedWholeCopyStepHook hook([&](kv::engine::WholeCopyStep step) {
            steps.push_back(step);
            return true;
        });
        const auto copy = WholeFileCopy::of(source, {});
        ASSERT_TRUE(copy);
        whole = featuresIn(copy->path());
    }
    ASSERT_GT(whole, 0);
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps.front(), kv::engine::WholeCopyStep::Parsed);
    EXPECT_EQ(steps.back(), kv::engine::WholeCopyStep::Closed);
    EXPECT_TRUE(copies().empty()) << "the copy outlived its last holder";
    for (size_t stopAt = 0; stopAt < steps.size(); ++stopAt) {
        SCOPED_TRACE("cancelled at step " + std::to_string(stopAt) + " (" + std::to_string(int(steps[stopAt])) + ")");
        size_t seen = 0;
        {
            const kv::engine::ScopedWholeCopyStepHook hook([&](kv::engine::WholeCopyStep) { return seen++ < stopAt; });
            try {
                const auto copy = WholeFileCopy::of(source, {});
                ADD_FAILURE() << "the copy was not stopped; it holds " << (copy ? featuresIn(copy->path()) : -1) << " of "
                              << whole << " features";
            } catch (const kv::com::ComError& e) {
                EXPECT_EQ(e.result(), E_ABORT) << kv::com::errorText(e);
            }
        }
        EXPECT_TRUE(copies().empty()) << "a cancelled copy was kept";
        // Nothing was kept as the data: the next reading parses the source again and writes it whole.
        bool parsed = false;
        const WholeFileCopyProgress progress([&](int percent) {
            parsed = parsed || (percent > 0 && percent < WholeFileCopy::kParsedPercent);
            return true;
        });
        const auto copy = WholeFileCopy::of(source, {});
        ASSERT_TRUE(copy);
        EXPECT_TRUE(parsed) << "a copy cached by the cancelled reading was taken";
        EXPECT_EQ(featuresIn(copy->path()), whole);
    }
}
