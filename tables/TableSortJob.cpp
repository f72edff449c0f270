#include "tables/TableSortJob.h"

#include <QElapsedTimer>

#include "platform/com/ComError.h"

namespace {
// Records read between looks at cancel in the job.
constexpr size_t kWorkerBatch = 4096;
// The longest stretch of reading on the interface thread before it handles events.
constexpr qint64 kSliceMs = 15;

// Reading takes the progress up to 90, the sort the rest.
int readPercent(const SortKeyReader& reader)
{
    const int64_t expected = reader.expected();
    if (expected <= 0) return 0;
    return int(std::min<int64_t>(90, int64_t(reader.rowsRead()) * 90 / expected));
}
}  // namespace

TableSortJob::TableSortJob(SortKeyReader reader, bool readApart, bool ascending, QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>(std::move(reader))), readApart_(readApart), ascending_(ascending)
{
    slices_.setInterval(0);
    connect(&slices_, &QTimer::timeout, this, &TableSortJob::readSlice);
}

// The job, if any, is cancelled as its handle goes, and ends holding what it uses.
TableSortJob::~TableSortJob() = default;

void TableSortJob::start()
{
    if (running_) return;
    running_ = true;
    Q_EMIT progress(0);
    if (readApart_)
        runJob(true);
    else
        slices_.start();
}

void TableSortJob::cancel()
{
    if (!running_) return;
    cancelled_ = true;
    job_.cancel();
    if (slices_.isActive()) {
        slices_.stop();
        ended(false);
    }
}

void TableSortJob::readSlice()
{
    QElapsedTimer clock;
    clock.start();
    SortKeyReader& reader = shared_->reader;
    try {
        while (clock.elapsed() < kSliceMs) {
            if (!reader.readSome(256)) {
                slices_.stop();
                Q_EMIT progress(readPercent(reader));
                runJob(false);
                return;
            }
        }
        Q_EMIT progress(readPercent(reader));
        return;
    } catch (const kv::com::ComError& e) {
        error_ = QString::fromStdString(e.text());
        errorDetails_ = QString::fromStdString(e.details());
    }
    slices_.stop();
    ended(false);
}

void TableSortJob::runJob(bool readThere)
{
    kv::engine::JobSetup setup;
    setup.owner = this;
    setup.work = [shared = shared_, readThere, ascending = ascending_](kv::engine::JobControl& control) {
        SortKeyReader& reader = shared->reader;
        if (readThere) {
            while (!control.cancelled() && reader.readSome(kWorkerBatch)) control.progress(readPercent(reader));
        }
        if (control.cancelled()) return;
        control.progress(95);
        shared->order = SortRowOrder(reader.columns(), reader.rowsRead(), ascending, control.cancelFlag());
    };
    setup.progress = [this](int percent) {
        if (running_) Q_EMIT progress(percent);
    };
    setup.finished = [this](const kv::engine::JobEnd& end) { jobDone(end); };
    job_ = kv::engine::Job::start(std::move(setup));
}

void TableSortJob::jobDone(const kv::engine::JobEnd& end)
{
    if (!running_) return;
    if (end.error && error_.isEmpty()) {
        error_ = end.message();
        errorDetails_ = end.details();
    }
    // A cancel asked before the end was heard wins, though the work may have
    // ended first: the rows stay as they were.
    ended(!cancelled_ && end.completed() && shared_->order.size() == shared_->reader.rowsRead());
}

void TableSortJob::ended(bool completed)
{
    if (!running_) return;
    running_ = false;
    if (completed) {
        const auto& keys = shared_->reader.rowKeys();
        const auto& order = shared_->order;
        sortedKeys_.resize(order.size());
        for (size_t i = 0; i < order.size(); ++i) sortedKeys_[i] = keys[order[i]];
        Q_EMIT progress(100);
    }
    shared_->order.clear();
    Q_EMIT finished(completed);
}

void TableSortJob::wait()
{
    // The slices left are read here, then the job is waited for; its end is
    // taken here rather than from the events (the told end finds the sort over).
    while (running_ && slices_.isActive()) readSlice();
    if (!running_) return;
    job_.wait();
    jobDone(job_.end());
}
