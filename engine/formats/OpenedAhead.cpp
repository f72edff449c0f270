#include "engine/formats/OpenedAhead.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <cpl_vsi.h>

#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/DataPathReach.h"
#include "engine/formats/gdal/GdalErrorTrap.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/data/IRaster.h"
#include "engine/formats/gdal/NetworkAccess.h"
#include "engine/formats/raster/RasterDataset.h"
#include "engine/formats/gdal/ReferencedData.h"
#include "engine/formats/WholeFileCopy.h"

namespace kv::engine {

namespace {

// How long the program's end waits for a worker still reading.
constexpr std::chrono::seconds kExitWait{2};

// The workers of the program run: waited for at its end, since they use
// GDAL and the format table, which end with it. They are threads of their
// own rather than jobs of the program's runner (engine/display/Job.h): the
// runner waits for every job as the program ends, and a read that GDAL
// cannot stop may outlast any wait.
struct Workers {
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex lock;
    std::vector<Worker> running;
    // A worker may be waiting on a server that does not answer, up to GDAL's
    // timeouts, and GDAL cannot be told to stop a read: the program waits a
    // moment for its workers, and ends at once when one is still waiting
    // (the rest of the ending would take away what the worker uses).
    ~Workers()
    {
        const auto until = std::chrono::steady_clock::now() + kExitWait;
        for (Worker& w : running) {
            while (!w.done->load() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!w.done->load()) {
                std::fflush(nullptr);
                std::_Exit(EXIT_SUCCESS);
            }
            w.thread.join();
        }
    }
    size_t working()
    {
        std::lock_guard<std::mutex> hold(lock);
        return size_t(std::count_if(running.begin(), running.end(), [](const Worker& w) { return !w.done->load(); }));
    }
    void add(std::thread thread, std::shared_ptr<std::atomic<bool>> done)
    {
        std::lock_guard<std::mutex> hold(lock);
        for (auto it = running.begin(); it != running.end();) {
            if (it->done->load()) {
                it->thread.join();
                it = running.erase(it);
            } else {
                ++it;
            }
        }
        running.push_back({std::move(thread), std::move(done)});
    }
};

Workers& workers()
{
    // Made after what the workers use, so it ends before them.
    ensureGdal();
    dataFormats();
    allowedNetworkPlaces();
    static Workers w;
    return w;
}

thread_local std::shared_ptr<OpenedAhead> currentAhead;

// GDAL keeps what it learnt of a network file (also that it could not be
// read) for the whole program run; a new attempt asks the server again.
void forgetNetworkFile(const std::string& path)
{
    if (dataPathReach(path).kind != DataPathReach::Network) return;
    VSICurlPartialClearCache(path.starts_with("/vsi") ? path.c_str() : ("/vsicurl/" + path).c_str());
}

// GDAL tells a server that gave no answer as "HTTP response code ...: 0"
// or in the words of its web library; the user is told what happened.
std::string failureWords(const std::string& path, const std::string& text)
{
    const DataPathReach reach = dataPathReach(path);
    if (reach.kind != DataPathReach::Network) return text;
    const bool noReply = (text.find("response code") != std::string::npos && text.ends_with(": 0")) ||
                         text.find("too slow") != std::string::npos || text.find("timed out") != std::string::npos ||
                         text.find("onnect") != std::string::npos || text.find("resolve") != std::string::npos;
    if (!noReply) return text;
    return "\"" + path + "\": " + reach.place + " did not answer in time or could not be reached (" + text + ")";
}

OpenedAhead::Result failedOpen(HRESULT hr, bool raster, const std::string& text)
{
    OpenedAhead::Result r;
    r.error = kv::com::ComError(hr, raster ? IRasterDataset::iid : IFeatureClass::iid, text);
    return r;
}

// Every class of a file: a source read whole is read once for all of them.
OpenedAhead::Result openEveryClass(const std::string& path)
{
    OpenedAhead::Result out;
    // Held while the classes open, which take them.
    const std::vector<WholeFileCopy::OfClass> copies = WholeFileCopy::ofEach(path);
    std::vector<std::string> names;
    for (const WholeFileCopy::OfClass& c : copies) names.push_back(c.name);
    if (copies.empty()) {
        const auto formats = dataFormats().identify(path);
        const DataFormat* format = formats.empty() ? dataFormats().byId("gdal-vector") : formats.front();
        names = format->classNames(path);
    }
    for (const std::string& name : names) {
        OpenedAhead::OpenedClass opened{name, nullptr, std::nullopt};
        try {
            opened.object = openFeatureClass(path, name).query<IUnknown>();
        } catch (const kv::com::ComError& e) {
            opened.error = e;
        } catch (const std::exception& e) {
            opened.error = kv::com::ComError(E_FAIL, IFeatureClass::iid, e.what());
        }
        out.classes.push_back(std::move(opened));
    }
    return out;
}

}  // namespace

size_t OpenedAhead::working() { return workers().working(); }

std::shared_ptr<OpenedAhead> OpenedAhead::start(std::vector<DataToOpen> data)
{
    auto ahead = std::make_shared<OpenedAhead>();
    ahead->left_ = data.size();
    for (DataToOpen& d : data) ahead->entries_.push_back({std::move(d), false, false, {}});
    auto done = std::make_shared<std::atomic<bool>>(false);
    Workers& w = workers();
    w.add(std::thread([ahead, done]() mutable {
              ahead->run();
              // Abandoned after a cancel, what was opened goes here, before the end is told.
              ahead.reset();
              done->store(true);
          }),
          done);
    return ahead;
}

void OpenedAhead::run()
{
    for (size_t i = 0;; ++i) {
        DataToOpen data;
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (i >= entries_.size() || cancelled_.load()) return;
            data = entries_[i].data;
        }
        Result result;
        {
            // A copy written while opening tells how far it is, and stops on cancel().
            percent_.store(-1);
            WholeFileCopyProgress progress([this](int percent) {
                percent_.store(percent);
                return !cancelled_.load();
            });
            GdalErrorTrap trap;
            try {
                forgetNetworkFile(data.path);
                if (data.everyClass)
                    result = openEveryClass(data.path);
                else if (data.raster)
                    result.object = openRasterDataset(data.path).query<IUnknown>();
                else
                    result.object = openFeatureClass(data.path, data.name).query<IUnknown>();
            } catch (const kv::com::ComError& e) {
                // The words an open on the interface thread would give.
                const std::string gdal = trap.text();
                result.error = kv::com::ComError(e.result(), e.interfaceId(),
                                                 failureWords(data.path, gdal.empty() ? e.text() : gdal));
            } catch (const std::exception& e) {
                result = failedOpen(E_FAIL, data.raster, e.what());
            }
        }
        std::lock_guard<std::mutex> hold(lock_);
        entries_[i].result = std::move(result);
        entries_[i].done = true;
        --left_;
    }
}

bool OpenedAhead::cancel()
{
    std::lock_guard<std::mutex> hold(lock_);
    if (left_.load() == 0) return false;
    cancelled_.store(true);
    return true;
}

std::optional<OpenedAhead::Result> OpenedAhead::take(bool raster, const std::string& path, const std::string& name)
{
    std::lock_guard<std::mutex> hold(lock_);
    for (Entry& e : entries_) {
        if (e.taken || e.data.raster != raster || e.data.path != path || (!raster && e.data.name != name)) continue;
        e.taken = true;
        if (e.done) return std::move(e.result);
        // Not opened when the wait ended: the interface thread does not try again.
        return failedOpen(E_ABORT, raster,
                          "\"" + path + "\": the wait for " + dataPathReach(path).place +
                              " was cancelled before it answered; opening the document again asks it again");
    }
    return std::nullopt;
}

OpenedAheadScope::OpenedAheadScope(std::shared_ptr<OpenedAhead> ahead) : previous_(std::move(currentAhead))
{
    currentAhead = std::move(ahead);
}

OpenedAheadScope::~OpenedAheadScope() { currentAhead = std::move(previous_); }

std::optional<OpenedAhead::Result> takeOpenedAhead(bool raster, const std::string& path, const std::string& name)
{
    if (!currentAhead) return std::nullopt;
    if (auto result = currentAhead->take(raster, path, name)) return result;
    // Network data not opened ahead is not opened here either: the reading
    // on this thread would hold the window for as long as the server lets it.
    if (dataReach(path).kind != DataPathReach::Network) return std::nullopt;
    return failedOpen(E_ABORT, raster,
                      "\"" + path + "\" reads over the network and was not opened while the document "
                      "was waiting for its data; it is not read while the window waits");
}

}  // namespace kv::engine
