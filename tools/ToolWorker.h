#pragma once
// A tool's long run off the interface thread: the job runs on a worker while
// the dialog keeps answering (its Cancel button sets the job's flag), and the
// job's progress appears on the dialog's bar.
#include <atomic>
#include <functional>

class QProgressBar;

namespace kv::tools {

// Runs job on a new thread and serves the calling thread's events until it
// has ended. job receives where to put its progress (0..100); the bar (none:
// no bar) shows it, never moving back. An exception of the job comes out here.
void RunToolOnWorker(QProgressBar* bar, const std::function<void(std::atomic<int>& progress)>& job);

}  // namespace kv::tools
