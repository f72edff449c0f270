#include "tables/TableSortJob.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>

#include "platform/com/ComError.h"

namespace {
// Records read between looks at cancel on the worker.
constexpr size_t kWorkerBatch = 4096;
// The longest stretch of reading on the interface thread before it handles events.
constexpr qint64 kSliceMs = 15;
}  // namespace

TableSortJob::TableSortJob(SortKeyReader reader, bool readApart, bool ascending, QObject* parent)
    : QObject(parent), reader_(std::move(reader)), readApart_(readApart), ascending_(ascending)
{
    slices_.setInterval(0);
    connect(&slices_, &QTimer::timeout, this, &TableSortJob::readSlice);
    ticker_.setInterval(100);
    connect(&ticker_, &QTimer::timeout, this, [this] { Q_EMIT progress(percentDone()); });
}

TableSortJob::~TableSortJob()
{
    cancel_.store(true);
    if (worker_) {
        worker_->wait();
        delete worker_;
    }
}

int TableSortJob::percentDone() const
{
    if (sorting_.load()) return 95;
    const int64_t expected = reader_.expected();
    if (expected <= 0) return 0;
    return int(std::min<int64_t>(90, int64_t(rowsRead_.load()) * 90 / expected));
}

void TableSortJob::start()
{
    if (running_) return;
    running_ = true;
    ticker_.start();
    Q_EMIT progress(0);
    if (readApart_)
        runWorker(true);
    else
        slices_.start();
}

void TableSortJob::cancel()
{
    if (!running_) return;
    cancelled_ = true;
    cancel_.store(true);
    if (slices_.isActive()) {
        slices_.stop();
        workerDone();
    }
}

void TableSortJob::readSlice()
{
    QElapsedTimer clock;
    clock.start();
    try {
        while (!cancel_.load() && clock.elapsed() < kSliceMs) {
            if (!reader_.readSome(256)) {
                slices_.stop();
                rowsRead_.store(reader_.rowsRead());
                runWorker(false);
                return;
            }
        }
        rowsRead_.store(reader_.rowsRead());
    } catch (const kv::com::ComError& e) {
        error_ = QString::fromStdString(e.text());
        errorDetails_ = QString::fromStdString(e.details());
        cancel_.store(true);
    }
    if (cancel_.load()) {
        slices_.stop();
        workerDone();
    }
}

void TableSortJob::runWorker(bool readThere)
{
    worker_ = QThread::create([this, readThere] {
        try {
            if (readThere) {
                while (!cancel_.load(std::memory_order_relaxed) && reader_.readSome(kWorkerBatch))
                    rowsRead_.store(reader_.rowsRead(), std::memory_order_relaxed);
                rowsRead_.store(reader_.rowsRead());
            }
            if (cancel_.load()) return;
            sorting_.store(true);
            order_ = SortRowOrder(reader_.columns(), reader_.rowsRead(), ascending_, &cancel_);
        } catch (const kv::com::ComError& e) {
            error_ = QString::fromStdString(e.text());
            errorDetails_ = QString::fromStdString(e.details());
            cancel_.store(true);
        } catch (const std::exception& e) {
            error_ = QString::fromUtf8(e.what());
            cancel_.store(true);
        }
    });
    connect(worker_, &QThread::finished, this, &TableSortJob::workerDone, Qt::QueuedConnection);
    worker_->start();
}

void TableSortJob::workerDone()
{
    if (!running_) return;
    running_ = false;
    ticker_.stop();
    const bool completed = !cancel_.load() && order_.size() == reader_.rowsRead();
    if (completed) {
        const auto& keys = reader_.rowKeys();
        sortedKeys_.resize(order_.size());
        for (size_t i = 0; i < order_.size(); ++i) sortedKeys_[i] = keys[order_[i]];
        Q_EMIT progress(100);
    }
    order_.clear();
    Q_EMIT finished(completed);
}

void TableSortJob::wait()
{
    // The events handled here may end the job and delete it (its owner's
    // handler of finished() calls deleteLater), so each look goes through a
    // guard rather than this.
    QPointer<TableSortJob> self(this);
    while (self && self->running_) {
        if (self->worker_) self->worker_->wait();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}
