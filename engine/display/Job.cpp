#include "engine/display/Job.h"

#include "engine/display/QtHandOver.h"
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>

#include "engine/display/ApplicationEnd.h"
#include "engine/display/CancelTracker.h"
#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

struct JobState {
    std::function<void(JobControl&)> work;
    kv::com::ComPtr<CancelTracker> tracker = kv::com::make<CancelTracker>();
    // Read on the interface thread only.
    QPointer<QObject> owner;
    bool owned = false;
    std::function<void(int)> onProgress;
    std::function<void(const JobEnd&)> onFinished;
    // Fixed at the start: the callbacks themselves are let go on the
    // interface thread while the work may still run.
    bool tellsProgress = false;
    bool tellsEnd = false;
    std::atomic<int> progress{-1};
    std::atomic<bool> progressPosted{false};
    int shown = -1;  // the last progress told, on the interface thread
    std::mutex mutex;
    std::condition_variable ended;
    bool over = false;
    JobEnd end;  // set with over
};

namespace {

// The runner's threads. Every job has a thread at once, never a place in a
// queue: a job may wait for another it started, and a long one (the keys of a
// large table) must hold back no other.
struct Runner {
    QThreadPool pool;
    std::mutex mutex;
    std::list<std::weak_ptr<JobState>> jobs;
    std::atomic<int> running{0};
    std::atomic<bool> gone{false};
    Runner()
    {
        pool.setMaxThreadCount(1 << 14);
        pool.setExpiryTimeout(30000);
    }
    ~Runner()
    {
        // Jobs started without an application object end here, with the
        // program's statics: they are stopped and waited for before the
        // statics they may use go.
        cancelAll();
        pool.waitForDone();
        gone.store(true);
    }
    void cancelAll()
    {
        std::lock_guard lock(mutex);
        for (const auto& weak : jobs)
            if (auto state = weak.lock()) state->tracker->cancel();
    }
    void add(const std::shared_ptr<JobState>& state)
    {
        std::lock_guard lock(mutex);
        jobs.remove_if([](const std::weak_ptr<JobState>& weak) { return weak.expired(); });
        jobs.push_back(state);
    }
};

Runner& runner()
{
    static Runner r;
    return r;
}

// Makes call on the interface thread while the job's owner lives; with no
// application object, here.
void tell(const std::shared_ptr<JobState>& state, std::function<void(JobState&)> call)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        call(*state);
        return;
    }
    auto told = [state, call = std::move(call)] {
            if (state->owned && !state->owner) {
                // What the callbacks hold goes on this thread, as it came.
                state->onProgress = nullptr;
                state->onFinished = nullptr;
                return;
            }
            call(*state);
        };
    QMetaObject::invokeMethod(app, HandedOver(std::move(told)), Qt::QueuedConnection);
}

void showProgress(JobState& state)
{
    const int p = state.progress.load(std::memory_order_relaxed);
    if (p <= state.shown || !state.onProgress) return;
    state.shown = p;
    state.onProgress(p);
}

void run(const std::shared_ptr<JobState>& state)
{
    JobEnd end;
    {
        JobControl control(state);
        try {
            state->work(control);
        } catch (...) {
            end.error = std::current_exception();
        }
    }
    // What the work holds goes here, before anyone hears of the end.
    state->work = nullptr;
    end.cancelled = state->tracker->cancelled();
    if (state->tellsEnd || state->tellsProgress) {
        tell(state, [end](JobState& s) {
            showProgress(s);
            auto finished = std::move(s.onFinished);
            s.onFinished = nullptr;
            s.onProgress = nullptr;
            if (finished) finished(end);
        });
    }
    runner().running.fetch_sub(1);
    {
        std::lock_guard lock(state->mutex);
        state->end = end;
        state->over = true;
    }
    state->ended.notify_all();
}

}  // namespace

ICancelTracker* JobControl::tracker() const { return state_->tracker.get(); }

bool JobControl::cancelled() const { return state_->tracker->cancelled(); }

std::atomic<bool>* JobControl::cancelFlag() const { return &state_->tracker->flag(); }

void JobControl::progress(int percent)
{
    percent = std::clamp(percent, 0, 100);
    int was = state_->progress.load(std::memory_order_relaxed);
    while (percent > was && !state_->progress.compare_exchange_weak(was, percent, std::memory_order_relaxed)) {
    }
    if (percent <= was || !state_->tellsProgress) return;
    // One telling waits on the interface thread at a time; it shows the latest.
    if (state_->progressPosted.exchange(true)) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        state_->progressPosted.store(false);
        showProgress(*state_);
        return;
    }
    tell(state_, [](JobState& s) {
        s.progressPosted.store(false);
        showProgress(s);
    });
}

void JobControl::post(std::function<void()> call)
{
    tell(state_, [call = std::move(call)](JobState&) { call(); });
}

namespace {
// An error's words and, for a ComError, its details.
std::pair<QString, QString> wordsOf(const std::exception_ptr& error)
{
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const kv::com::ComError& e) {
        return {QString::fromStdString(e.text()), QString::fromStdString(e.details())};
    } catch (const std::exception& e) {
        return {QString::fromUtf8(e.what()), {}};
    } catch (...) {
        return {QStringLiteral("The work failed for a reason it did not tell."), {}};
    }
}
}  // namespace

QString JobEnd::message() const { return wordsOf(error).first; }

QString JobEnd::details() const { return wordsOf(error).second; }

Job Job::start(JobSetup setup)
{
    auto state = std::make_shared<JobState>();
    state->work = std::move(setup.work);
    state->tracker->setProcessMessages(false);
    state->owned = setup.owner != nullptr;
    state->owner = setup.owner;
    state->onProgress = std::move(setup.progress);
    state->onFinished = std::move(setup.finished);
    state->tellsProgress = bool(state->onProgress);
    state->tellsEnd = bool(state->onFinished);
    StopAsApplicationGoes(&Job::stopAll);
    Runner& r = runner();
    r.add(state);
    r.running.fetch_add(1);
    if (r.gone.load()) {
        // The program's statics are going: nothing is left to run it aside.
        run(state);
        return Job(state);
    }
    r.pool.start(new HandedRunnable([state] { run(state); }));
    return Job(state);
}

Job Job::start(std::function<void(JobControl&)> work)
{
    JobSetup setup;
    setup.work = std::move(work);
    return start(std::move(setup));
}

Job::~Job()
{
    if (state_) state_->tracker->cancel();
}

Job& Job::operator=(Job&& other) noexcept
{
    if (this != &other) {
        if (state_) state_->tracker->cancel();
        state_ = std::move(other.state_);
    }
    return *this;
}

bool Job::running() const
{
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    return !state_->over;
}

void Job::cancel()
{
    if (state_) state_->tracker->cancel();
}

bool Job::cancelled() const { return state_ && state_->tracker->cancelled(); }

bool Job::wait(int milliseconds) const
{
    if (!state_) return true;
    std::unique_lock lock(state_->mutex);
    if (milliseconds < 0) {
        state_->ended.wait(lock, [&] { return state_->over; });
        return true;
    }
    return state_->ended.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return state_->over; });
}

bool Job::waitWhile(ICancelTracker* tracker) const
{
    constexpr int kAskEveryMs = 10;
    while (!wait(kAskEveryMs)) {
        if (tracker && !tracker->continueDrawing()) {
            if (wait(0)) return true;
            state_->tracker->cancel();
            return false;
        }
    }
    return true;
}

JobEnd Job::end() const
{
    if (!state_) return {};
    std::lock_guard lock(state_->mutex);
    return state_->end;
}

void Job::leave() { state_ = nullptr; }

void Job::stopAll()
{
    Runner& r = runner();
    if (r.gone.load()) return;
    r.cancelAll();
    r.pool.waitForDone();
}

int Job::runningCount() { return runner().running.load(); }

}  // namespace kv::engine
