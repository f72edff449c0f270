/*
 * Runs a job on a new thread while a local event loop, polled by a timer, moves the bar and waits
 * for the end flag.
 */
#include "tools/ToolWorker.h"

#include <QEventLoop>
#include <QProgressBar>
#include <QTimer>
#include <exception>
#include <thread>

namespace kv::tools {

void RunToolOnWorker(QProgressBar* bar, const std::function<void(std::atomic<int>& progress)>& job)
{
    std::atomic<int> progress{0};
    std::atomic<bool> ended{false};
    std::exception_ptr error;
    QEventLoop loop;
    QTimer poll;
    // The bar follows often enough to look smooth, and the end is seen within a tick.
    poll.setInterval(25);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (bar) {
            const int p = progress.load(std::memory_order_relaxed);
            if (p > bar->value()) bar->setValue(p);
        }
        if (ended.load(std::memory_order_acquire)) loop.quit();
    });
    std::thread worker([&] {
        try {
            job(progress);
        } catch (...) {
            error = std::current_exception();
        }
        // Set last, after any exception is stored, since the loop quits on seeing it.
        ended.store(true, std::memory_order_release);
    });
    poll.start();
    loop.exec(QEventLoop::AllEvents);
    // The worker uses this function's locals by reference, so it must be joined before they go.
    worker.join();
    // Shows progress made since the last tick.
    if (bar && progress.load() > bar->value()) bar->setValue(progress.load());
    if (error) std::rethrow_exception(error);
}

}  // namespace kv::tools
