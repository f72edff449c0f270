#pragma once
// A sort of a table window's rows that runs while the window stays usable:
// the keys are read on a worker thread when the data can be read apart (a
// reading copy), else in short slices on the interface thread; the sort itself
// always runs on the worker. Progress is reported as it goes; cancel() stops
// it at the next slice of records.
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <memory>
#include <vector>

#include "tables/SortKeyReader.h"

class QThread;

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
    // Blocks until the job ended (tests, and a window that goes away). The job
    // may be gone on return when its owner deletes it on finished().
    void wait();

Q_SIGNALS:
    // 0..100 while the job runs.
    void progress(int percent);
    // completed is false when the job was cancelled or failed.
    void finished(bool completed);

private:
    void readSlice();
    void runWorker(bool readThere);
    void workerDone();
    int percentDone() const;

    SortKeyReader reader_;
    bool readApart_;
    bool ascending_;
    bool running_ = false;
    bool cancelled_ = false;
    // Raised by cancel() and by a failure: the worker stops at its next look.
    std::atomic<bool> cancel_{false};
    std::atomic<size_t> rowsRead_{0};
    std::atomic<bool> sorting_{false};
    QThread* worker_ = nullptr;
    QTimer slices_;
    QTimer ticker_;
    std::vector<uint32_t> order_;
    std::vector<int32_t> sortedKeys_;
    QString error_;
    QString errorDetails_;
};
