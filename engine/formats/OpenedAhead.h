#pragma once
// Data opened ahead on a worker thread, for the opens that follow on the
// interface thread. Reading data over the network may take as long as the
// server lets it (up to GDAL's timeouts); a document's network data is
// therefore opened here first while the window stays live, and the
// document's own reading then takes each class or raster from here instead
// of reaching the server itself.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/ComError.h"
#include "platform/com/ComPtr.h"

namespace kv::engine {

struct DataToOpen {
    std::string path;
    std::string name;  // the class in a file of many; "" for the first
    bool raster = false;
    // Every class of the file, from one reading of it (name is then unused).
    bool everyClass = false;
};

class OpenedAhead {
public:
    // Starts a worker that opens each entry in order. The worker ends within
    // GDAL's network timeouts of cancel(); the program's end does not wait
    // for it more than a moment.
    static std::shared_ptr<OpenedAhead> start(std::vector<DataToOpen> data);

    // True once every entry was opened or failed.
    bool finished() const { return left_.load() == 0; }
    // How far the entry being opened is, where it tells (a source read
    // whole and copied, its parse included): 0..100, -1 while not known.
    int percent() const { return percent_.load(); }
    // Stops after the entry being opened (a source read whole stops at its
    // next read); the entries not opened by then are taken as failures that
    // say so. False when it came too late: every entry was opened by then,
    // and take() gives what they opened. The worker's end and a cancel are
    // ordered by the lock, so the answer holds for the caller's next take().
    bool cancel();

    struct OpenedClass {
        std::string name;
        kv::com::ComPtr<IUnknown> object;
        std::optional<kv::com::ComError> error;
    };
    struct Result {
        kv::com::ComPtr<IUnknown> object;
        std::optional<kv::com::ComError> error;
        // Of an entry of every class: each class of the file, in its order.
        std::vector<OpenedClass> classes;
    };
    // The result for one entry, once; none when no entry is left for it.
    std::optional<Result> take(bool raster, const std::string& path, const std::string& name);
    // The workers of this program still opening (those abandoned after a
    // cancel included: what they open goes with them).
    static size_t working();

private:
    struct Entry {
        DataToOpen data;
        bool done = false;
        bool taken = false;
        Result result;
    };
    void run();

    mutable std::mutex lock_;
    std::vector<Entry> entries_;
    std::atomic<size_t> left_{0};
    std::atomic<bool> cancelled_{false};
    std::atomic<int> percent_{-1};
};

// While alive, the opens of feature classes and rasters on this thread take
// what `ahead` holds for them first.
class OpenedAheadScope {
public:
    explicit OpenedAheadScope(std::shared_ptr<OpenedAhead> ahead);
    ~OpenedAheadScope();
    OpenedAheadScope(const OpenedAheadScope&) = delete;
    OpenedAheadScope& operator=(const OpenedAheadScope&) = delete;

private:
    std::shared_ptr<OpenedAhead> previous_;
};

// What the scope of this thread holds for the open; none outside a scope.
// Inside a scope, network data it does not hold fails, saying so, instead
// of being read on this thread.
std::optional<OpenedAhead::Result> takeOpenedAhead(bool raster, const std::string& path, const std::string& name);

}  // namespace kv::engine
