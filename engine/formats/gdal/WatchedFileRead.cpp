/*
 * Puts a read-only layer over a local file as a GDAL virtual filesystem, so that a long parse can
 * report progress and be ended from outside. Building a watch registers its state under a fresh
 * number and makes a path carrying that number. When GDAL opens the path, the number leads back to
 * the state, and the handle forwards its calls to the real file. Reads move a shared furthest
 * mark, and a refusal from the callback sets a flag that makes later reads return nothing and
 * later opens fail.
 */
#include "engine/formats/gdal/WatchedFileRead.h"

#include <atomic>
#include <charconv>
#include <cstring>
#include <map>
#include <mutex>

#include <cpl_vsi.h>

#include "engine/formats/gdal/GdalSupport.h"

namespace kv::engine {

struct WatchedFileRead::State {
    std::string path;
    std::function<bool(double)> goOn;
    // Taken once when the watch is built; stays 0 if the file cannot be examined, and progress is
    // then told as 1.0.
    vsi_l_offset size = 0;
    std::atomic<bool> stopped{false};
    // The furthest byte read; told only as it grows.
    std::atomic<vsi_l_offset> reached{0};
};

namespace {

constexpr const char* kWatchPrefix = "/vsikvwatch/";

// The watches alive, by the number in their path.
struct WatchRegistry {
    std::mutex lock;
    // Weak, so the registry keeps no state alive: the watch object and the open handles own it.
    std::map<uint64_t, std::weak_ptr<WatchedFileRead::State>> byNumber;
    uint64_t last = 0;
};

WatchRegistry& watchRegistry()
{
    static WatchRegistry registry;
    return registry;
}

struct WatchHandle {
    std::shared_ptr<WatchedFileRead::State> state;
    VSILFILE* file = nullptr;
};

// "<number>/<file>" (GDAL takes the prefix away): the watch and the file's
// own path.
std::shared_ptr<WatchedFileRead::State> watchOf(const char* name, std::string* file)
{
    const size_t prefix = std::strlen(kWatchPrefix);
    const char* first = std::strncmp(name, kWatchPrefix, prefix) == 0 ? name + prefix : name;
    const char* last = first + std::strlen(first);
    uint64_t number = 0;
    const auto [end, ec] = std::from_chars(first, last, number);
    // "7/data/a.json" gives number 7 and file "/data/a.json", the slash being part of the file's
    // path. No digits, a number too large, or nothing after the number gives no watch.
    if (ec != std::errc() || end == last || *end != '/') return nullptr;
    std::lock_guard<std::mutex> hold(watchRegistry().lock);
    const auto it = watchRegistry().byNumber.find(number);
    if (it == watchRegistry().byNumber.end()) return nullptr;
    auto state = it->second.lock();
    if (state && file) *file = end;
    return state;
}

void* openWatched(void*, const char* name, const char* access)
{
    // Read only: the watch is for parsing a source.
    if (!access || std::strchr(access, 'w') || std::strchr(access, 'a') || std::strchr(access, '+')) return nullptr;
    std::string file;
    auto state = watchOf(name, &file);
    // Any name but the watched file's own is refused here, even under a live number.
    if (!state || file != state->path || state->stopped.load()) return nullptr;
    VSILFILE* real = VSIFOpenL(file.c_str(), "rb");
    if (!real) return nullptr;
    return new WatchHandle{std::move(state), real};
}

size_t readWatched(void* handle, void* buffer, size_t size, size_t count)
{
    auto* h = static_cast<WatchHandle*>(handle);
    WatchedFileRead::State& s = *h->state;
    if (s.stopped.load()) return 0;
    const size_t got = VSIFReadL(buffer, size, count, h->file);
    const vsi_l_offset at = VSIFTellL(h->file);
    vsi_l_offset reached = s.reached.load();
    // A failed exchange reloads reached, so after the loop at > reached holds just for the thread
    // that moved the mark, and a step forward is told once.
    while (at > reached && !s.reached.compare_exchange_weak(reached, at)) {
    }
    // Byte 4096 of 16384 is told as 0.25. A false answer also drops the bytes just read, so the
    // parser sees a short read at once.
    if (at > reached && s.goOn && !s.goOn(s.size ? double(at) / double(s.size) : 1.0)) {
        s.stopped.store(true);
        return 0;
    }
    return got;
}

int seekWatched(void* handle, vsi_l_offset offset, int whence)
{
    return VSIFSeekL(static_cast<WatchHandle*>(handle)->file, offset, whence);
}

vsi_l_offset tellWatched(void* handle) { return VSIFTellL(static_cast<WatchHandle*>(handle)->file); }

int eofWatched(void* handle)
{
    auto* h = static_cast<WatchHandle*>(handle);
    return h->state->stopped.load() || VSIFEofL(h->file);
}

int closeWatched(void* handle)
{
    auto* h = static_cast<WatchHandle*>(handle);
    const int result = VSIFCloseL(h->file);
    delete h;
    return result;
}

int statWatched(void*, const char* name, VSIStatBufL* stat, int flags)
{
    std::string file;
    if (!watchOf(name, &file)) return -1;
    return VSIStatExL(file.c_str(), stat, flags);
}

void installWatchHandler()
{
    static const bool installed = [] {
        ensureGdal();
        VSIFilesystemPluginCallbacksStruct* cb = VSIAllocFilesystemPluginCallbacksStruct();
        cb->open = openWatched;
        cb->read = readWatched;
        cb->seek = seekWatched;
        cb->tell = tellWatched;
        cb->eof = eofWatched;
        cb->close = closeWatched;
        cb->stat = statWatched;
        const bool ok = VSIInstallPluginHandler(kWatchPrefix, cb) == 0;
        VSIFreeFilesystemPluginCallbacksStruct(cb);
        return ok;
    }();
    (void)installed;
}

}  // namespace

WatchedFileRead::WatchedFileRead(const std::string& path, std::function<bool(double)> goOn)
    : state_(std::make_shared<State>())
{
    installWatchHandler();
    state_->path = path;
    state_->goOn = std::move(goOn);
    VSIStatBufL st {};
    if (VSIStatL(path.c_str(), &st) == 0) state_->size = vsi_l_offset(st.st_size);
    uint64_t number = 0;
    {
        // The state is filled before it is entered here, so a lookup from another thread finds
        // path, goOn and size complete.
        std::lock_guard<std::mutex> hold(watchRegistry().lock);
        number = ++watchRegistry().last;
        watchRegistry().byNumber[number] = state_;
    }
    watchedPath_ = std::string(kWatchPrefix) + std::to_string(number) + (path.starts_with('/') ? "" : "/") + path;
}

// Ends new opens by this number; a handle still open keeps the state through its own reference.
WatchedFileRead::~WatchedFileRead()
{
    std::lock_guard<std::mutex> hold(watchRegistry().lock);
    for (auto it = watchRegistry().byNumber.begin(); it != watchRegistry().byNumber.end(); ++it)
        if (it->second.lock() == state_) {
            watchRegistry().byNumber.erase(it);
            break;
        }
}

bool WatchedFileRead::stopped() const { return state_->stopped.load(); }

}  // namespace kv::engine
