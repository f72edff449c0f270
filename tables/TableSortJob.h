#pragma once
// A sort of a table window's rows that runs while the window stays usable:
// the keys are read in a job when the data can be read apart (a reading
// copy), else in short slices on the interface thread; the sort itself always
// runs in the job. Progress is reported as it goes; cancel() stops it at the
// next slice of records. The job holds the reader and the order it makes: a
// sort deleted while it runs is cancelled and ends on its own.
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <vector>

#include "engine/display/Job.h"
#include "tables/SortKeyReader.h"

class TableSortJob : public QObject {
    Q_OBJECT
public:
    // readApart: the reader's data is this job's own and may be read on the worker.
    TableSortJob(SortKeyReader reader, bool readApart, bool ascending, QObject* parent = nullptr);
    ~TableSortJob() override;

    void start();
    void cancel();
    bool isRunning() const { return running_; }
    bool wasCancelled() const { return cancelled_; }
    // After finished(true): the row keys in their new order.
    const std::vector<int32_t>& sortedKeys() const { return sortedKeys_; }
    // After finished(false) without cancel: why reading failed.
    const QString& error() const { return error_; }
    // Its result code and interface, for the message's details.
    const QString& errorDetails() const { return errorDetails_; }
    // Blocks until the job ended and finished() was emitted, serving no
    // events (the slices left are read here): for tests and benchmarks. The
    // owner's handler of finished() may delete the sort only later
    // (deleteLater).
    void wait();

Q_SIGNALS:
    // 0..100 while the job runs.
    void progress(int percent);
    // completed is false when the job was cancelled or failed.
    void finished(bool completed);

private:
    // What the job uses, held by it while it runs.
    struct Shared {
        explicit Shared(SortKeyReader r) : reader(std::move(r)) {}
        SortKeyReader reader;
        std::vector<uint32_t> order;
    };
    void readSlice();
    void runJob(bool readThere);
    void jobDone(const kv::engine::JobEnd& end);
    void ended(bool completed);

    std::shared_ptr<Shared> shared_;
    bool readApart_;
    bool ascending_;
    bool running_ = false;
    bool cancelled_ = false;
    kv::engine::Job job_;
    QTimer slices_;
    std::vector<int32_t> sortedKeys_;
    QString error_;
    QString errorDetails_;
};
