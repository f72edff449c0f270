// The runner of long work: the starter returns at once and hears progress and
// the end on the interface thread, Cancel stops the work, errors come back,
// and a job whose owner went away tells it nothing while it ends holding what
// it uses.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/display/CancelTracker.h"
#include "engine/display/Job.h"
#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"

using kv::engine::Job;
using kv::engine::JobControl;
using kv::engine::JobEnd;
using kv::engine::JobSetup;

namespace {

// Serves the events of this (the interface) thread until done() or 10 s.
template <class Done>
bool serveUntil(Done done)
{
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// What a test hears of a job, and on which threads.
struct Heard {
    std::vector<int> progress;
    bool ended = false;
    JobEnd end;
    bool offInterfaceThread = false;
};

JobSetup listened(QObject* owner, Heard& heard, std::function<void(JobControl&)> work)
{
    JobSetup setup;
    setup.work = std::move(work);
    setup.owner = owner;
    setup.progress = [&heard](int p) {
        if (QThread::currentThread() != qApp->thread()) heard.offInterfaceThread = true;
        heard.progress.push_back(p);
    };
    setup.finished = [&heard](const JobEnd& end) {
        if (QThread::currentThread() != qApp->thread()) heard.offInterfaceThread = true;
        heard.ended = true;
        heard.end = end;
    };
    return setup;
}

}  // namespace

TEST(JobTest, StartReturnsAtOnceAndProgressIsToldOnTheInterfaceThreadNeverBack)
{
    QObject owner;
    Heard heard;
    auto release = std::make_shared<std::atomic<bool>>(false);
    Job job = Job::start(listened(&owner, heard, [release](JobControl& control) {
        // Held until the test has seen that start() did not wait for the work.
        while (!release->load()) QThread::msleep(1);
        for (int p : {10, 5, 40, 40, 70}) {
            control.progress(p);
            QThread::msleep(20);
        }
        control.progress(100);
    }));
    EXPECT_TRUE(job.running());
    EXPECT_TRUE(heard.progress.empty());
    release->store(true);
    ASSERT_TRUE(serveUntil([&] { return heard.ended; }));
    EXPECT_FALSE(heard.offInterfaceThread);
    EXPECT_TRUE(heard.end.completed());
    ASSERT_FALSE(heard.progress.empty());
    EXPECT_TRUE(std::is_sorted(heard.progress.begin(), heard.progress.end()));
    EXPECT_EQ(std::adjacent_find(heard.progress.begin(), heard.progress.end()), heard.progress.end());
    EXPECT_EQ(heard.progress.back(), 100);
    EXPECT_FALSE(job.running());
}

TEST(JobTest, CancelStopsTheWorkThroughItsTrackerAndTheEndSaysCancelled)
{
    QObject owner;
    Heard heard;
    auto sawCancel = std::make_shared<std::atomic<int>>(0);
    Job job = Job::start(listened(&owner, heard, [sawCancel](JobControl& control) {
        while (control.tracker()->continueDrawing()) QThread::msleep(1);
        *sawCancel = control.cancelled() && control.cancelFlag()->load() ? 1 : 2;
    }));
    QThread::msleep(30);
    EXPECT_TRUE(job.running());
    job.cancel();
    ASSERT_TRUE(serveUntil([&] { return heard.ended; }));
    EXPECT_EQ(sawCancel->load(), 1);
    EXPECT_TRUE(heard.end.cancelled);
    EXPECT_FALSE(heard.end.error);
    EXPECT_FALSE(heard.end.completed());
}

TEST(JobTest, AnErrorOfTheWorkComesBackInTheEndOnTheInterfaceThread)
{
    struct Case {
        std::function<void()> fail;
        QString message;
        bool hasDetails;
    };
    const std::vector<Case> cases = {
        {[] { throw kv::com::ComError(E_FAIL, IUnknown::iid, "Cannot read roads.shp"); },
         QStringLiteral("Cannot read roads.shp"), true},
        {[] { throw std::runtime_error("out of room"); }, QStringLiteral("out of room"), false},
        {[] { throw 7; }, QStringLiteral("The work failed for a reason it did not tell."), false},
    };
    for (const Case& c : cases) {
        QObject owner;
        Heard heard;
        Job job = Job::start(listened(&owner, heard, [fail = c.fail](JobControl& control) {
            control.progress(30);
            fail();
        }));
        ASSERT_TRUE(serveUntil([&] { return heard.ended; }));
        EXPECT_FALSE(heard.offInterfaceThread);
        EXPECT_FALSE(heard.end.cancelled);
        ASSERT_TRUE(heard.end.error);
        EXPECT_EQ(heard.end.message(), c.message);
        EXPECT_EQ(!heard.end.details().isEmpty(), c.hasDetails);
        EXPECT_ANY_THROW(heard.end.rethrow());
        // What was told before the failure still reached the starter.
        EXPECT_EQ(heard.progress, std::vector<int>{30});
    }
}

TEST(JobTest, AnOwnerThatGoesAwayHearsNothingAndTheWorkEndsHoldingWhatItUses)
{
    struct Data {
        std::vector<int> rows = std::vector<int>(1000, 7);
        std::atomic<bool> workEnded{false};
    };
    auto data = std::make_shared<Data>();
    std::weak_ptr<Data> seen = data;
    Heard heard;
    {
        // A window and the job it holds go together, the work still running.
        struct Window {
            QObject object;
            Job job;
        };
        auto window = std::make_unique<Window>();
        window->job = Job::start(listened(&window->object, heard, [data](JobControl& control) {
            control.progress(10);
            // Takes its time after the cancel, using what it holds.
            while (!control.cancelled()) QThread::msleep(1);
            QThread::msleep(50);
            long sum = 0;
            for (int v : data->rows) sum += v;
            control.progress(sum == 7000 ? 90 : 0);
            data->workEnded = true;
        }));
        data.reset();
        QThread::msleep(20);
        window.reset();
    }
    EXPECT_FALSE(seen.expired());  // the work holds its data while it ends
    ASSERT_TRUE(serveUntil([&] { return seen.expired(); }));
    // Events posted before and after the owner went are served: none reaches it.
    QDeadlineTimer settle(100);
    while (!settle.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(heard.progress.empty());
    EXPECT_FALSE(heard.ended);
}

TEST(JobTest, StopAllCancelsEveryJobAndWaitsForALeftOneToEnd)
{
    auto ended = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < 3; ++i) {
        Job job = Job::start([ended](JobControl& control) {
            while (!control.cancelled()) QThread::msleep(1);
            QThread::msleep(30);
            ++*ended;
        });
        job.leave();  // runs on without its handle
    }
    EXPECT_GE(Job::runningCount(), 3);
    Job::stopAll();
    EXPECT_EQ(ended->load(), 3);
    EXPECT_EQ(Job::runningCount(), 0);
}

TEST(JobTest, AJobWaitedForWhileATrackerGoesOnIsCancelledWhenTheTrackerStops)
{
    auto tracker = kv::com::make<kv::engine::CancelTracker>();
    tracker->setProcessMessages(false);
    auto finishedAlone = std::make_shared<std::atomic<bool>>(false);
    Job job = Job::start([finishedAlone](JobControl& control) {
        while (!control.cancelled()) QThread::msleep(1);
        *finishedAlone = true;
    });
    // The waiter is another job's thread; its own cancel comes from elsewhere.
    std::atomic<bool> waited{true};
    Job waiter = Job::start([&](JobControl&) { waited = job.waitWhile(tracker.get()); });
    QThread::msleep(30);
    EXPECT_TRUE(waiter.running());
    tracker->cancel();
    ASSERT_TRUE(waiter.wait(5000));
    EXPECT_FALSE(waited.load());
    ASSERT_TRUE(job.wait(5000));
    EXPECT_TRUE(finishedAlone->load());
    EXPECT_TRUE(job.cancelled());
}
