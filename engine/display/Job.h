#pragma once
// Long work off the interface thread: the program's one way to run it.
//
// Job::start hands the work to the runner's own threads and returns at once;
// the interface thread never waits in a loop of its own for it. The work is
// given a JobControl: its cancel (an ICancelTracker, so code that stops
// drawings stops jobs too) and where its progress goes. What the starter asked
// to hear (progress, the end) is called on the interface thread, through its
// event loop, and only while the owner named in the setup lives: a window that
// goes away hears nothing more, and its job, cancelled, ends on its own.
//
// Lifetimes: the work must own (by value, shared pointers, ComPtr) everything
// it uses; it never refers to its starter, which may go first. A Job handle
// that goes away cancels its job unless leave() was called; either way the
// runner keeps the thread until the work returns, and Job::stopAll (called
// as the application object goes, and by the runner's own end) cancels every
// job and waits for all, so that no job runs on into the program's end.
//
// Errors: an exception of the work comes back in JobEnd::error, on the
// interface thread, the same way for every job.
#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>

#include "engine/display/ICancelTracker.h"

class QObject;

namespace kv::engine {

struct JobState;

// What the running work is handed.
class JobControl {
public:
    explicit JobControl(std::shared_ptr<JobState> state) : state_(std::move(state)) {}
    // The job's cancel: cancel() on it stops the job; continueDrawing() is
    // false from then on.
    ICancelTracker* tracker() const;
    bool cancelled() const;
    // The same cancel as a flag, for code that looks at a bare one (GEOS
    // interrupts, sorts). Raising it cancels the job.
    std::atomic<bool>* cancelFlag() const;
    // 0..100; the starter hears it on the interface thread, never moving back,
    // and not each value when they come faster than its events are served.
    void progress(int percent);
    // Calls call on the interface thread while the owner lives, after what
    // was told before it and before the end: how a job hands over part of
    // its result as it goes. call must hold only what it owns, or the owner.
    void post(std::function<void()> call);

private:
    std::shared_ptr<JobState> state_;
};

// How a job ended, as its starter hears it.
struct JobEnd {
    bool cancelled = false;    // cancel was asked (whether the work saw it or not)
    std::exception_ptr error;  // what the work threw; none when it returned
    bool completed() const { return !cancelled && !error; }
    // The error's words (a ComError's text, an exception's what()); empty when none.
    QString message() const;
    // Its result code and interface for a ComError, for a message's details.
    QString details() const;
    void rethrow() const
    {
        if (error) std::rethrow_exception(error);
    }
};

struct JobSetup {
    std::function<void(JobControl&)> work;
    // The callbacks are made while owner lives (none: always). They run on the
    // interface thread; with no application object, on the job's thread.
    QObject* owner = nullptr;
    std::function<void(int percent)> progress;
    std::function<void(const JobEnd&)> finished;
};

// A started job, as its starter holds it.
class Job {
public:
    Job() = default;
    // Starts the work; callable from any thread (a job may start others).
    // With an owner or callbacks, call it on the interface thread.
    [[nodiscard]] static Job start(JobSetup setup);
    // Work nobody hears of but through the handle.
    [[nodiscard]] static Job start(std::function<void(JobControl&)> work);
    // Cancels the job unless it was left.
    ~Job();
    Job(Job&& other) noexcept = default;
    Job& operator=(Job&& other) noexcept;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    explicit operator bool() const { return state_ != nullptr; }
    // True until the work has returned.
    bool running() const;
    void cancel();
    bool cancelled() const;
    // Blocks until the work has returned, serving no events: for another
    // job's thread, or a test. True when it returned within the time
    // (milliseconds; negative: no limit).
    bool wait(int milliseconds = -1) const;
    // Waits for the work while tracker goes on (it is asked every few
    // milliseconds); when tracker stops first, cancels the job and returns
    // false: the work then ends on its own, holding what it owns.
    bool waitWhile(ICancelTracker* tracker) const;
    // How it ended, once the work has returned (after wait): for a starter
    // that is itself a job's thread and hears no callbacks.
    JobEnd end() const;
    // Lets the job run to its end without this handle; the runner keeps it.
    void leave();

    // Cancels every job of the program and waits until all have returned.
    static void stopAll();
    // The jobs whose work has not returned yet.
    static int runningCount();

private:
    explicit Job(std::shared_ptr<JobState> state) : state_(std::move(state)) {}
    std::shared_ptr<JobState> state_;
};

}  // namespace kv::engine
