#include "engine/formats/WholeFileCopy.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gdal_utils.h>
#include <malloc.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <ogrsf_frmts.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/formats/gdal/OpenablePath.h"
#include "engine/formats/gdal/WatchedFileRead.h"
#include "engine/display/Job.h"
#include "platform/com/ComError.h"

namespace kv::engine {

using kv::com::ComError;
namespace fs = std::filesystem;

namespace {

thread_local WholeFileCopyProgress* currentCopyProgress = nullptr;
std::atomic<const std::function<bool(WholeCopyStep)>*> g_copyStepHook{nullptr};

// The step and then the progress: false when either asks to stop.
bool stepGoesOn(WholeCopyStep step, int percent)
{
    const auto* hook = g_copyStepHook.load();
    if (hook && !(*hook)(step)) return false;
    return WholeFileCopyProgress::tell(percent);
}

// The copies alive in this program, by source key.
struct LiveWholeCopies {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<WholeFileCopy>> byKey;
};

LiveWholeCopies& liveWholeCopies()
{
    static LiveWholeCopies live;
    return live;
}

// What names a source's copy: where the source lies, the class asked for,
// its size and time of change; empty when path is no regular file.
std::string wholeCopyKey(const std::string& path, const std::string& layerName, int64_t* size = nullptr)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    std::error_code ec;
    fs::path where = fs::canonical(path, ec);
    if (ec) where = fs::absolute(path, ec);
    const uint64_t place = std::hash<std::string>{}(where.string() + '\n' + layerName);
    const int64_t changed = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    char text[80];
    char* end = text;
    end = std::to_chars(end, text + sizeof text, place, 16).ptr;
    *end++ = '-';
    end = std::to_chars(end, text + sizeof text, int64_t(st.st_size)).ptr;
    *end++ = '-';
    end = std::to_chars(end, text + sizeof text, changed).ptr;
    if (size) *size = int64_t(st.st_size);
    return std::string(text, end);
}

// The driver GDAL would read path with, "" when none claims it.
std::string identifiedVectorDriver(const std::string& path)
{
    ensureGdal();
    GDALDriverH driver = GDALIdentifyDriverEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr);
    return driver ? GDALGetDriverShortName(driver) : "";
}

void removeCopyFiles(const std::string& path)
{
    std::error_code ec;
    for (const char* extra : {"", "-journal", "-wal", "-shm"}) fs::remove(path + extra, ec);
}

constexpr double kParsePercent = WholeFileCopy::kParsedPercent;

// The part of the progress one class's copy takes: from `first`, `share` percent.
struct CopySpan {
    double first = kParsePercent;
    double share = 100 - kParsePercent;
};

// A copy under way: its span, and whether the progress asked it to stop.
struct CopyRun {
    CopySpan span;
    bool stopped = false;
};

int CPL_STDCALL copyProgress(double complete, const char*, void* data)
{
    auto* run = static_cast<CopyRun*>(data);
    if (!stepGoesOn(WholeCopyStep::Rows, int(run->span.first + complete * run->span.share))) run->stopped = true;
    return run->stopped ? FALSE : TRUE;
}

enum class CopyWritten { Whole, Failed, Stopped };

// Writes class layerName of the open source into a new GeoPackage at target.
// Unless whole, the file is removed: GDAL's translation that the progress
// stops ends early and may still hand back the file it made, holding only
// the rows written until then, which must never pass for the copy.
CopyWritten writeWholeCopy(GDALDataset& source, OGRLayer& layer, const std::string& target, CopySpan span)
{
    CPLStringList args;
    for (const char* a : {"-f", "GPKG", "-preserve_fid", "-gt", "65536", "-lco", "SPATIAL_INDEX=YES", "-nln"})
        args.AddString(a);
    args.AddString(layer.GetName());
    args.AddString(layer.GetName());
    GDALVectorTranslateOptions* options = GDALVectorTranslateOptionsNew(args.List(), nullptr);
    if (!options) return CopyWritten::Failed;
    CopyRun run{span};
    GDALVectorTranslateOptionsSetProgress(options, copyProgress, &run);
    GDALDatasetH sources[] = {GDALDataset::ToHandle(&source)};
    int failed = FALSE;
    GdalDatasetPtr out(
        GDALDataset::FromHandle(GDALVectorTranslate(target.c_str(), nullptr, 1, sources, options, &failed)));
    GDALVectorTranslateOptionsFree(options);
    const bool made = out != nullptr;
    // Closing writes the spatial index.
    bool closed = false;
    if (made) {
        CPLErrorReset();
        out.reset();
        closed = CPLGetLastErrorType() != CE_Failure && CPLGetLastErrorType() != CE_Fatal;
    }
    // The copy is complete: a cancel that came meanwhile still stops it.
    if (!run.stopped && made && !failed && closed && !stepGoesOn(WholeCopyStep::Closed, int(span.first + span.share)))
        run.stopped = true;
    if (run.stopped || !made || failed || !closed) {
        removeCopyFiles(target);
        return run.stopped ? CopyWritten::Stopped : CopyWritten::Failed;
    }
    return CopyWritten::Whole;
}

// The process that wrote a copy, from its name ("<key>-<pid>.gpkg"); 0 when
// the name is none of ours.
pid_t writerOf(std::string name)
{
    // SQLite's side files of a copy cut short go with it.
    for (const char* side : {"-journal", "-wal", "-shm"})
        if (name.ends_with(side)) name.resize(name.size() - std::strlen(side));
    if (!name.ends_with(".gpkg")) return 0;
    std::string stem = name.substr(0, name.size() - 5);
    if (stem.ends_with(".part")) stem.resize(stem.size() - 5);
    const size_t dash = stem.rfind('-');
    if (dash == std::string::npos) return 0;
    long pid = 0;
    const char* first = stem.data() + dash + 1;
    const auto [end, ec] = std::from_chars(first, stem.data() + stem.size(), pid);
    if (ec != std::errc() || end != stem.data() + stem.size() || pid <= 0) return 0;
    return pid_t(pid);
}

}  // namespace

namespace {

// Gives the heap's free memory back to the system in a job of its own: on a
// large heap that takes a while, and a copy usually ends on the interface
// thread. One such job at a time does it for all, again when asked again
// meanwhile; nobody waits for it but the program's end.
void trimHeapAside()
{
    static std::atomic<int> asked{0};
    if (asked.fetch_add(1) > 0) return;
    Job::start([](JobControl&) {
        for (;;) {
            int seen = asked.load();
            ::malloc_trim(0);
            if (asked.compare_exchange_strong(seen, 0)) break;
        }
    }).leave();
}

}  // namespace

WholeFileCopy::~WholeFileCopy()
{
    removeCopyFiles(path_);
    // The copy's datasets are closed by now; what their reading held goes
    // back to the system.
    trimHeapAside();
}

std::string WholeFileCopy::folder()
{
    fs::path base;
    if (const char* home = std::getenv("KESTRAVA_HOME"); home && *home) {
        base = fs::path(home) / "cache";
    } else {
        const char* cache = std::getenv("XDG_CACHE_HOME");
        if (cache && *cache && fs::path(cache).is_absolute()) base = cache;
        else if (const char* user = std::getenv("HOME"); user && *user) base = fs::path(user) / ".cache";
        else base = fs::temp_directory_path();
        base /= "Kestrava";
    }
    const fs::path folder = base / "ReadingCopies";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder.string();
}

void WholeFileCopy::removeStale()
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder(), ec)) {
        const pid_t writer = writerOf(entry.path().filename().string());
        if (writer == 0) continue;
        // A program still running keeps its copies; another user's process
        // (EPERM) is running too.
        if (writer != ::getpid() && (::kill(writer, 0) == 0 || errno != ESRCH)) continue;
        if (writer == ::getpid()) {
            std::lock_guard<std::mutex> hold(liveWholeCopies().lock);
            bool alive = false;
            for (const auto& [key, copy] : liveWholeCopies().byKey)
                if (auto c = copy.lock(); c && c->path() == entry.path().string()) alive = true;
            if (alive) continue;
        }
        std::error_code rec;
        fs::remove(entry.path(), rec);
    }
}

bool WholeFileCopy::wanted(const std::string& path)
{
    int64_t size = 0;
    if (wholeCopyKey(path, {}, &size).empty() || size < kMinBytes) return false;
    return driverReadsWholeFile(identifiedVectorDriver(path));
}

namespace {

ComError copyStopped(const std::string& path)
{
    return ComError(E_ABORT, IFeatureClass::iid, "Reading " + path + " was cancelled");
}

// The copy alive under key, if any.
std::shared_ptr<WholeFileCopy> liveCopy(const std::string& key)
{
    std::lock_guard<std::mutex> hold(liveWholeCopies().lock);
    if (auto it = liveWholeCopies().byKey.find(key); it != liveWholeCopies().byKey.end()) return it->second.lock();
    return nullptr;
}

// Writes the copy of one class of the open source and keeps it under key;
// none when it cannot be written. Throws when the progress stops it.
std::shared_ptr<WholeFileCopy> writeLiveCopy(GDALDataset& source, OGRLayer& layer, const std::string& path,
                                             const std::string& key, CopySpan span)
{
    if (!stepGoesOn(WholeCopyStep::Begun, int(span.first))) throw copyStopped(path);
    // Two writes of one source at once each have a file of their own.
    static std::atomic<int> written{0};
    const std::string name = key + "-" + std::to_string(++written) + "-" + std::to_string(::getpid());
    const std::string stem = (fs::path(WholeFileCopy::folder()) / name).string();
    const std::string part = stem + ".part.gpkg";
    const std::string done = stem + ".gpkg";
    removeCopyFiles(part);
    const CopyWritten outcome = writeWholeCopy(source, layer, part, span);
    if (outcome == CopyWritten::Stopped) throw copyStopped(path);
    if (outcome == CopyWritten::Failed) {
        if (!WholeFileCopyProgress::tell(int(span.first + span.share))) throw copyStopped(path);
        // No room or no rights for the copy: the source is read as it always was.
        return nullptr;
    }
    std::error_code ec;
    fs::rename(part, done, ec);
    if (ec) {
        removeCopyFiles(part);
        return nullptr;
    }
    auto copy = std::make_shared<WholeFileCopy>(path, done);
    std::lock_guard<std::mutex> hold(liveWholeCopies().lock);
    auto& slot = liveWholeCopies().byKey[key];
    // Written twice at once: the first one stays, the other goes with its object.
    if (auto alive = slot.lock()) return alive;
    slot = copy;
    return copy;
}

// One reading of a file at a time in this program: a reading abandoned after
// a cancel stops at its next read, and a new one waits for it to end instead
// of parsing beside it (and then takes the copy it made, if it made one).
class ReadingTurn {
public:
    ReadingTurn(const std::string& path, std::string key) : key_(std::move(key))
    {
        std::unique_lock<std::mutex> hold(turns().lock);
        while (turns().reading.count(key_)) {
            ++turns().waiting;
            turns().changed.wait_for(hold, std::chrono::milliseconds(50));
            --turns().waiting;
            // The waiting reading may be cancelled too.
            if (!WholeFileCopyProgress::tell(-1)) throw copyStopped(path);
        }
        turns().reading.insert(key_);
    }
    ~ReadingTurn()
    {
        {
            std::lock_guard<std::mutex> hold(turns().lock);
            turns().reading.erase(key_);
        }
        turns().changed.notify_all();
    }
    ReadingTurn(const ReadingTurn&) = delete;
    ReadingTurn& operator=(const ReadingTurn&) = delete;

    struct Turns {
        std::mutex lock;
        std::condition_variable changed;
        std::set<std::string> reading;
        int waiting = 0;
    };
    static Turns& turns()
    {
        static Turns t;
        return t;
    }

private:
    std::string key_;
};

// The source opened for copying through a watch that tells the parse's
// progress and stops it when the progress asks to; the watch outlives the
// dataset, which reads through it.
struct WholeSource {
    std::shared_ptr<WatchedFileRead> watch;
    GdalDatasetPtr dataset;
    // Throws when the progress stopped the reading.
    void checkGoesOn(const std::string& path) const
    {
        if (watch->stopped()) throw copyStopped(path);
    }
};

// An open of a source on a thread of its own, and the thread that waits for
// it telling its progress: GDAL's build of what it parsed, after the last
// read, asks nothing, so the waiting thread asks the progress meanwhile.
struct OpenAside {
    std::mutex lock;
    std::condition_variable changed;
    // The parse's percent, and the last one told (the parse waits for it,
    // as it did when it told its progress itself).
    int percent = -1;
    int told = -1;
    bool readAll = false;
    bool stop = false;
    // The open's job's own cancel (the program ending): set as the job starts.
    std::atomic<bool>* jobCancel = nullptr;
    // The open returned; left: no one waits for it any more.
    bool over = false;
    bool left = false;
    GdalDatasetPtr dataset;
    std::string error;
};

// How often the waiting thread asks the progress while the open tells nothing.
constexpr std::chrono::milliseconds kAskEvery{10};

WholeSource openWholeSource(const std::string& path, std::shared_ptr<ReadingTurn> turn)
{
    if (!WholeFileCopyProgress::tell(-1)) throw copyStopped(path);
    auto aside = std::make_shared<OpenAside>();
    WholeSource source;
    source.watch = std::make_shared<WatchedFileRead>(path, [aside](double part) {
        const int percent = int(std::min(part, 1.0) * kParsePercent);
        std::unique_lock<std::mutex> hold(aside->lock);
        // Read on after the open (by the copy): on the thread that asked for it.
        if (aside->over) {
            hold.unlock();
            return WholeFileCopyProgress::tell(percent);
        }
        if (part >= 1) aside->readAll = true;
        // The job's cancel (the program ending) stops the parse too: nobody
        // may be left to tell the percent, so it is looked at meanwhile.
        auto ended = [&] { return aside->jobCancel && aside->jobCancel->load(std::memory_order_relaxed); };
        if (percent != aside->percent) {
            aside->percent = percent;
            aside->changed.notify_all();
            while (aside->told != percent && !aside->stop && !ended())
                aside->changed.wait_for(hold, std::chrono::milliseconds(50));
        }
        return !aside->stop && !ended();
    });
    // The file itself is checked as every open checks it; GDAL then reads it
    // through the watch.
    ensureGdal();
    CPLErrorReset();
    if (std::string why; !isOpenableDataPath(path, &why))
        throw ComError(STG_E_FILENOTFOUND, IFeatureClass::iid, "Cannot open " + path + ": " + why);
    // The job holds the watch, and the reading's turn: a reading left
    // behind keeps the next one of the file waiting until it has let go. It
    // is waited for below through `aside` (a cancel cannot reach GDAL's open:
    // the watch stops it), so the handle is let go at once.
    Job::start([aside, watch = source.watch, turn, path](JobControl& control) mutable {
        {
            std::lock_guard<std::mutex> hold(aside->lock);
            aside->jobCancel = control.cancelFlag();
        }
        CPLErrorReset();
        GdalDatasetPtr opened(GDALDataset::FromHandle(
            GDALOpenEx(watch->path().c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr)));
        const std::string error = opened ? std::string() : lastGdalError("Cannot open " + path);
        bool left = false;
        {
            std::lock_guard<std::mutex> hold(aside->lock);
            aside->over = true;
            aside->jobCancel = nullptr;  // the job's control ends with it
            left = aside->left;
            if (!left) {
                aside->dataset = std::move(opened);
                aside->error = error;
            }
        }
        aside->changed.notify_all();
        if (left) {
            // Closed before the watch it reads through.
            opened.reset();
            watch.reset();
            turn.reset();
            trimHeapAside();
        }
    }).leave();
    {
        std::unique_lock<std::mutex> hold(aside->lock);
        while (!aside->over) {
            aside->changed.wait_for(hold, kAskEvery, [&] { return aside->over || aside->percent != aside->told; });
            if (aside->over) break;
            const int percent = aside->percent;
            hold.unlock();
            const bool goOn = WholeFileCopyProgress::tell(percent);
            hold.lock();
            aside->told = percent;
            aside->stop = !goOn;
            aside->changed.notify_all();
            if (goOn) continue;
            if (!aside->readAll) {
                // The parse stops at its next read, and the open ends soon after.
                aside->changed.wait(hold, [&] { return aside->over; });
                break;
            }
            // GDAL's build of what it read cannot be stopped: it ends alone,
            // letting go of what it made.
            aside->left = true;
            throw copyStopped(path);
        }
    }
    source.dataset = std::move(aside->dataset);
    source.checkGoesOn(path);
    if (!source.dataset) throw ComError(STG_E_FILENOTFOUND, IFeatureClass::iid, aside->error);
    return source;
}

}  // namespace

std::shared_ptr<WholeFileCopy> WholeFileCopy::of(const std::string& path, const std::string& layerName)
{
    int64_t size = 0;
    const std::string key = wholeCopyKey(path, layerName, &size);
    if (key.empty() || size < kMinBytes) return nullptr;
    if (auto alive = liveCopy(key)) return alive;
    if (!driverReadsWholeFile(identifiedVectorDriver(path))) return nullptr;
    std::shared_ptr<WholeFileCopy> copy;
    {
        auto turn = std::make_shared<ReadingTurn>(path, wholeCopyKey(path, {}));
        if (auto alive = liveCopy(key)) return alive;
        const WholeSource source = openWholeSource(path, turn);
        if (!stepGoesOn(WholeCopyStep::Parsed, kParsePercent)) throw copyStopped(path);
        OGRLayer* layer = layerName.empty() ? source.dataset->GetLayer(0)
                                            : source.dataset->GetLayerByName(layerName.c_str());
        // A table (CSV without geometry) draws nothing: it is read as it is.
        if (!layer || layer->GetLayerDefn()->GetGeomFieldCount() == 0) return nullptr;
        copy = writeLiveCopy(*source.dataset, *layer, path, key, {});
        // A reading stopped under a copy leaves it short.
        source.checkGoesOn(path);
    }
    // The source's parse is gone with its dataset; give its memory back.
    ::malloc_trim(0);
    return copy;
}

std::vector<WholeFileCopy::OfClass> WholeFileCopy::ofEach(const std::string& path)
{
    int64_t size = 0;
    if (wholeCopyKey(path, {}, &size).empty() || size < kMinBytes) return {};
    if (!driverReadsWholeFile(identifiedVectorDriver(path))) return {};
    std::vector<OfClass> out;
    {
        auto turn = std::make_shared<ReadingTurn>(path, wholeCopyKey(path, {}));
        const WholeSource source = openWholeSource(path, turn);
        if (!stepGoesOn(WholeCopyStep::Parsed, kParsePercent)) throw copyStopped(path);
        const int count = source.dataset->GetLayerCount();
        for (int i = 0; i < count; ++i) {
            OGRLayer* layer = source.dataset->GetLayer(i);
            if (!layer) continue;
            OfClass entry{layer->GetName(), nullptr};
            const std::string key = wholeCopyKey(path, entry.name);
            entry.copy = liveCopy(key);
            const double share = (100 - kParsePercent) / count;
            const CopySpan span{kParsePercent + share * i, share};
            if (!entry.copy && layer->GetLayerDefn()->GetGeomFieldCount() > 0)
                entry.copy = writeLiveCopy(*source.dataset, *layer, path, key, span);
            source.checkGoesOn(path);
            out.push_back(std::move(entry));
        }
    }
    ::malloc_trim(0);
    return out;
}

WholeFileCopyProgress::WholeFileCopyProgress(std::function<bool(int)> report)
    : report_(std::move(report)), previous_(currentCopyProgress)
{
    currentCopyProgress = this;
}

WholeFileCopyProgress::~WholeFileCopyProgress() { currentCopyProgress = previous_; }

ScopedWholeCopyStepHook::ScopedWholeCopyStepHook(std::function<bool(WholeCopyStep)> hook)
{
    delete g_copyStepHook.exchange(new std::function<bool(WholeCopyStep)>(std::move(hook)));
}

ScopedWholeCopyStepHook::~ScopedWholeCopyStepHook() { delete g_copyStepHook.exchange(nullptr); }

bool WholeFileCopyProgress::tell(int percent)
{
    return !currentCopyProgress || !currentCopyProgress->report_ || currentCopyProgress->report_(percent);
}

}  // namespace kv::engine
