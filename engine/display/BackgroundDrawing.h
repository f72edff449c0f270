#pragma once
// A picture drawn in the background, in layers. A drawing is a list of tasks;
// a task draws its steps one after the other, each step into a picture of its
// own; tasks run side by side on worker threads, except those that must run
// on the thread that starts the drawing (they run there before start returns).
// The steps' pictures are composed in the order of their slots, as far as they
// are drawn, at any time. Cancel, or the outer tracker, makes every step stop
// at its next checkpoint; Cancel also takes the tasks that wait for a worker
// out of the queue, so that they neither run nor hold up other drawings.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <QElapsedTimer>
#include <QImage>

class QRunnable;

#include "engine/display/IDisplay.h"

namespace kv::engine {

class BackgroundDrawing : public std::enable_shared_from_this<BackgroundDrawing> {
public:
    using Draw = std::function<void(IDisplay* display, ICancelTracker* tracker)>;
    struct Step {
        int slot = 0;  // the place of the step's picture in the composition
        Draw draw;
    };
    struct Task {
        std::vector<Step> steps;
        bool onWorker = true;
    };
    struct Setup {
        kv::com::ComPtr<IDisplayTransformation> view;  // each task draws on a copy
        bool antialiasing = true;
        kv::com::ComPtr<ICancelTracker> outer;  // stops the drawing too when cancelled
        // Called once when every task has returned, on the thread of the last one.
        std::function<void()> finished;
    };

    // Starts the tasks; the drawing lives until its last task returns.
    static std::shared_ptr<BackgroundDrawing> start(Setup setup, std::vector<Task> tasks);

    // Stops every drawing of the program and waits until all have returned
    // (done before the application object goes).
    static void stopAll();
    // The workers the drawings of the program share.
    static int workerCount();
    // Runs job on a thread of a pool of its own: work a drawing may stop
    // waiting for and leave behind (a read no cancel reaches). stopAll waits
    // for it too.
    static void startAside(std::function<void()> job);
    // The waiter of a job started aside stopped waiting for it: until the job
    // ends (leftAsideEnded, from the job), the pool may run one more, so that
    // what cancelled drawings leave there never holds back the next drawing.
    static void asideLeft();
    static void leftAsideEnded();

    // Any thread; the tasks taken out of the queue count as returned at once.
    void cancel();
    // True when cancelled here or through the outer tracker.
    bool cancelled() const;
    // True once every task has returned and the finished call is over: from
    // then on the drawing touches nothing of its caller's.
    bool done() const { return over_.load(std::memory_order_acquire); }
    // Blocks until done.
    void wait();
    // The time since the start.
    int64_t elapsedMs() const { return clock_.elapsed(); }
    // Paints the background and every slot's picture drawn so far, in slot
    // order, over target (the frame's size).
    void compose(QImage& target, const QColor& background) const;
    // Sizes of the pictures made so far, in bytes (for the benchmarks).
    size_t pictureBytes() const;

private:
    struct Slot {
        std::atomic<bool> started{false};
        QImage picture;  // set before started; painted into while the step runs
    };
    class Tracker;
    class Runner;

    BackgroundDrawing() = default;
    // Marks the task handed to the pool as `index` started; after that it can
    // no longer be taken out of the queue.
    void claim(size_t index);
    void run(const Task& task);
    void taskReturned();

    Setup setup_;
    QRect frame_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::atomic<bool> cancelled_{false};
    // The tasks handed to the pool that have not started (null once started
    // or taken out), guarded by queueMutex_.
    std::vector<QRunnable*> queued_;
    std::mutex queueMutex_;
    std::atomic<int> remaining_{0};
    std::atomic<bool> over_{false};
    std::mutex mutex_;
    std::condition_variable allReturned_;
    QElapsedTimer clock_;
};

}  // namespace kv::engine
