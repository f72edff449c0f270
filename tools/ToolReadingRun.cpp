/*
 * Runs a job on a worker if the data yields a reading copy, otherwise on the calling thread.
 */
#include "tools/ToolReadingRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>

#include "tools/ReadingCopy.h"
#include "tools/ToolWorker.h"

namespace kv::tools {

void RunToolReading(IFeatureClass* data, QProgressBar* bar, const ReadingJob& job)
{
    if (kv::com::ComPtr<IFeatureClass> reader = ReadingCopyOf(data)) {
        RunToolOnWorker(bar, [&](std::atomic<int>& shown) {
            // The tick is an empty function here, and calling it would throw, so a job must test
            // it first.
            job(reader.get(), [&shown](int p) { shown.store(p, std::memory_order_relaxed); }, {});
        });
        return;
    }
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    job(
        data,
        [bar](int p) {
            if (bar) bar->setValue(p);
        },
        [&sinceEvents] {
            // Events are served at most every 50 ms, which keeps frequent ticks cheap.
            if (sinceEvents.elapsed() < 50) return;
            QCoreApplication::processEvents();
            sinceEvents.restart();
        });
}

}  // namespace kv::tools
