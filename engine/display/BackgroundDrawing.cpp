#include "engine/display/BackgroundDrawing.h"
#include "engine/display/QtHandOver.h"

#include <QCoreApplication>
#include <QPainter>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QtGlobal>

#include <new>

#include <sys/mman.h>

#include "engine/display/ApplicationEnd.h"
#include "engine/display/Display.h"
#include "engine/persist/ObjectCopy.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

namespace {

// Set while the program stops every drawing: each one stops at its next checkpoint.
std::atomic<bool> stoppingAll{false};
// Set once the pool is being taken down with the program's statics; an
// application object that outlives it (one made before the pool) then finds
// nothing left to stop.
std::atomic<bool> poolGone{false};

// The threads that draw: one per core, shared by every drawing of the
// program; beside them a pool for work left behind by stopped drawings (a
// read no cancel reaches), so that it never waits behind the drawings, nor
// they behind it.
struct DrawingPool {
    QThreadPool pool;
    QThreadPool aside;
    DrawingPool()
    {
        pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        pool.setExpiryTimeout(60000);
        aside.setMaxThreadCount(std::max(4, 2 * QThread::idealThreadCount()));
        aside.setExpiryTimeout(60000);
    }
    ~DrawingPool()
    {
        poolGone.store(true);
        stoppingAll.store(true);  // the pool's own end waits: let the drawings stop soon
    }
};

DrawingPool& pools()
{
    static DrawingPool drawing;
    return drawing;
}

QThreadPool& drawingPool() { return pools().pool; }
QThreadPool& asidePool() { return pools().aside; }

// A transparent picture of the given size in fresh zero pages of the system,
// none touched yet: a step pays only for the pages it paints, as it paints
// them (filling the whole picture first touched every page at once, some
// milliseconds before the step could look at a cancel). Sizes beyond any
// screen go the ordinary way (which refuses what cannot be had).
QImage transparentPicture(const QSize& size)
{
    constexpr qsizetype kMapped = qsizetype(1) << 30;
    const qsizetype line = qsizetype(size.width()) * 4;
    if (size.isEmpty() || line > kMapped / size.height()) {
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        return picture;
    }
    const size_t bytes = static_cast<size_t>(line * size.height());
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    struct Mapping {
        void* pages;
        size_t bytes;
    };
    return QImage(
        static_cast<uchar*>(pages), size.width(), size.height(), line, QImage::Format_ARGB32_Premultiplied,
        [](void* m) {
            auto* mapping = static_cast<Mapping*>(m);
            munmap(mapping->pages, mapping->bytes);
            delete mapping;
        },
        new Mapping{pages, bytes});
}

}  // namespace

int BackgroundDrawing::workerCount() { return drawingPool().maxThreadCount(); }

void BackgroundDrawing::startAside(std::function<void()> job)
{
    if (poolGone.load()) {
        job();  // the program's statics are going: nothing is left to run it
        return;
    }
    asidePool().start(new HandedRunnable(std::move(job)));
}

void BackgroundDrawing::asideLeft()
{
    // A thread let go that was never reserved: one more may run meanwhile.
    if (!poolGone.load()) asidePool().releaseThread();
}

void BackgroundDrawing::leftAsideEnded()
{
    if (!poolGone.load()) asidePool().reserveThread();
}

void BackgroundDrawing::stopAll()
{
    if (poolGone.load()) return;
    stoppingAll.store(true, std::memory_order_relaxed);
    drawingPool().waitForDone();
    asidePool().waitForDone();
    stoppingAll.store(false, std::memory_order_relaxed);
}

// What the steps ask: the drawing's own flag and the outer tracker's.
class BackgroundDrawing::Tracker : public kv::com::ComObject<ICancelTracker> {
public:
    explicit Tracker(BackgroundDrawing* drawing) : drawing_(drawing) {}
    void setCancelOnClick(bool) override {}
    void setProcessMessages(bool) override {}
    void setCheckTime(int32_t) override {}
    void reset() override {}
    void cancel() override { drawing_->cancel(); }
    bool cancelled() override { return drawing_->cancelled(); }
    bool continueDrawing() override { return !drawing_->cancelled(); }

private:
    BackgroundDrawing* drawing_;
};

// A task handed to the pool. The pool deletes it once it has run; one taken
// out of the queue is deleted by whoever took it.
class BackgroundDrawing::Runner : public QRunnable {
public:
    Runner(std::shared_ptr<BackgroundDrawing> drawing, Task task, size_t index)
        : drawing_(std::move(drawing)), task_(std::move(task)), index_(index)
    {
    }
    void run() override
    {
        handOverAcquire(this);
        drawing_->claim(index_);
        drawing_->run(task_);
        drawing_->taskReturned();
    }

private:
    std::shared_ptr<BackgroundDrawing> drawing_;
    Task task_;
    size_t index_;
};

std::shared_ptr<BackgroundDrawing> BackgroundDrawing::start(Setup setup, std::vector<Task> tasks)
{
    std::shared_ptr<BackgroundDrawing> d(new BackgroundDrawing);
    d->setup_ = std::move(setup);
    d->frame_ = d->setup_.view->deviceFrame();
    int slots = 0;
    for (const Task& t : tasks)
        for (const Step& s : t.steps) slots = std::max(slots, s.slot + 1);
    for (int i = 0; i < slots; ++i) d->slots_.push_back(std::make_unique<Slot>());
    d->remaining_.store(static_cast<int>(tasks.size()) + 1, std::memory_order_release);
    d->clock_.start();
    StopAsApplicationGoes(&BackgroundDrawing::stopAll);
    std::vector<Task> here;
    for (Task& t : tasks) {
        if (!t.onWorker) {
            here.push_back(std::move(t));
            continue;
        }
        QRunnable* runner = nullptr;
        {
            std::lock_guard lock(d->queueMutex_);
            runner = new Runner(d, std::move(t), d->queued_.size());
            d->queued_.push_back(runner);
        }
        handOverRelease(runner);
        drawingPool().start(runner);
    }
    for (const Task& t : here) {
        d->run(t);
        d->taskReturned();
    }
    // The start's own share: the drawing cannot end before every task is handed out.
    d->taskReturned();
    return d;
}

void BackgroundDrawing::cancel()
{
    cancelled_.store(true, std::memory_order_relaxed);
    // Tasks still waiting for a worker leave the queue: they would only
    // return, after the workers were free, and keep the drawing from ending.
    const std::shared_ptr<BackgroundDrawing> keep = weak_from_this().lock();
    int taken = 0;
    {
        std::lock_guard lock(queueMutex_);
        for (QRunnable*& r : queued_) {
            if (r && drawingPool().tryTake(r)) {
                delete r;
                ++taken;
            }
            r = nullptr;
        }
    }
    for (int i = 0; i < taken; ++i) taskReturned();
}

void BackgroundDrawing::claim(size_t index)
{
    std::lock_guard lock(queueMutex_);
    queued_[index] = nullptr;
}

bool BackgroundDrawing::cancelled() const
{
    return cancelled_.load(std::memory_order_relaxed) || stoppingAll.load(std::memory_order_relaxed) ||
           (setup_.outer && setup_.outer->cancelled());
}

void BackgroundDrawing::run(const Task& task)
{
    // Nothing may leave a worker (the drawing would never end): a step that
    // fails, or whose picture could not be made for want of memory, is left
    // undrawn.
    try {
        auto tracker = kv::com::make<Tracker>(this);
        for (const Step& step : task.steps) {
            if (cancelled()) return;
            Slot& slot = *slots_[static_cast<size_t>(step.slot)];
            slot.picture = transparentPicture(frame_.size());
            slot.started.store(true, std::memory_order_release);
            QPainter painter(&slot.picture);
            painter.setRenderHint(QPainter::Antialiasing, setup_.antialiasing);
            painter.translate(-frame_.topLeft());
            auto display = kv::com::make<Display>();
            auto view = kv::com::query<IObjectCopy>(setup_.view.get());
            auto own = view ? kv::com::query<IDisplayTransformation>(view->Copy().get()) : setup_.view;
            display->setTransformation(own.get());
            try {
                display->startDrawing(&painter, QRect());
                step.draw(display.get(), tracker.get());
            } catch (const std::exception& e) {
                qWarning("A background drawing step failed: %s", e.what());
            }
            display->finishDrawing();
        }
    } catch (const std::exception& e) {
        qWarning("A background drawing failed: %s", e.what());
    }
}

void BackgroundDrawing::taskReturned()
{
    if (remaining_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    if (setup_.finished) setup_.finished();
    std::lock_guard lock(mutex_);
    over_.store(true, std::memory_order_release);
    allReturned_.notify_all();
}

void BackgroundDrawing::wait()
{
    std::unique_lock lock(mutex_);
    allReturned_.wait(lock, [this] { return done(); });
}

void BackgroundDrawing::compose(QImage& target, const QColor& background) const
{
    target.fill(background);
    QPainter p(&target);
    for (const auto& slot : slots_)
        if (slot->started.load(std::memory_order_acquire)) p.drawImage(0, 0, slot->picture);
}

size_t BackgroundDrawing::pictureBytes() const
{
    size_t n = 0;
    for (const auto& slot : slots_)
        if (slot->started.load(std::memory_order_acquire)) n += static_cast<size_t>(slot->picture.sizeInBytes());
    return n;
}

}  // namespace kv::engine
