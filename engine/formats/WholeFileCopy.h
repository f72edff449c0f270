#pragma once
// Sources that GDAL can only serve by reading the whole file (GeoJSON, KML,
// GML, CSV with geometry ...) have no index of their own: every open parses
// the file again, and every drawing copy would hold a parse of its own. Past a
// size, such a source is read once and written to a GeoPackage (with its
// R-tree) in the user's cache folder; the class and its reading copies read
// that copy, while the class still names the source as its data. The copy is
// shared by every class of the same source, size and time of change in this
// program, and removed when the last of them lets go.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kv::engine {

class WholeFileCopy {
public:
    WholeFileCopy(std::string source, std::string path) : source_(std::move(source)), path_(std::move(path)) {}
    ~WholeFileCopy();
    WholeFileCopy(const WholeFileCopy&) = delete;
    WholeFileCopy& operator=(const WholeFileCopy&) = delete;

    const std::string& source() const { return source_; }
    // The GeoPackage that holds the copy; its layer has the source layer's name.
    const std::string& path() const { return path_; }

    // Sources of at least this many bytes are copied.
    static constexpr int64_t kMinBytes = 2 * 1024 * 1024;
    // The progress of a copy: the parse of the source up to this percent
    // (by the bytes read), the writing of the copy the rest.
    static constexpr int kParsedPercent = 50;

    // The copy of class `layerName` (empty: the first) of the file at path:
    // one alive already, else written now (reporting to the progress of this
    // thread, which may stop it). None when the source is not read whole or
    // is small, or when no copy can be written (the source is then read as it
    // always was). Throws ComError E_ABORT when stopped (a parse under way
    // stops at its next read), or naming the file when GDAL cannot read it.
    // One reading of a file at a time: another one waits for it to end, and
    // takes the copy it made.
    static std::shared_ptr<WholeFileCopy> of(const std::string& path, const std::string& layerName);
    // The copies of every class of the file at path from one reading of it,
    // in the file's order: the name of each class, and its copy (none for a
    // class without shapes). Alive while held, so that the opens of these
    // classes that follow take them. Empty when path is no such source; throws
    // as of() does.
    struct OfClass {
        std::string name;
        std::shared_ptr<WholeFileCopy> copy;
    };
    static std::vector<OfClass> ofEach(const std::string& path);
    // Whether opening path would write such a copy (by its driver and size).
    static bool wanted(const std::string& path);

    // The folder the copies are written in.
    static std::string folder();
    // Removes the copies that programs no longer running left behind.
    static void removeStale();

private:
    std::string source_;
    std::string path_;
};

// While alive, the copies written on this thread report their progress to
// report (percent 0..100, -1 until the source's reading starts); when it
// returns false, the parse or the copy stops and nothing is left.
class WholeFileCopyProgress {
public:
    explicit WholeFileCopyProgress(std::function<bool(int percent)> report);
    ~WholeFileCopyProgress();
    WholeFileCopyProgress(const WholeFileCopyProgress&) = delete;
    WholeFileCopyProgress& operator=(const WholeFileCopyProgress&) = delete;

    // Tells this thread's progress; false when it asks to stop.
    static bool tell(int percent);

private:
    std::function<bool(int)> report_;
    WholeFileCopyProgress* previous_;
};

// Test seam: the steps of writing a copy, in order: the source read whole,
// the copy begun, each report of the rows written, the copy closed. While one
// lives, each step is told to it first; it answers false to cancel there as
// the user's Cancel would.
enum class WholeCopyStep { Parsed, Begun, Rows, Closed };
class ScopedWholeCopyStepHook {
public:
    explicit ScopedWholeCopyStepHook(std::function<bool(WholeCopyStep)> hook);
    ~ScopedWholeCopyStepHook();
    ScopedWholeCopyStepHook(const ScopedWholeCopyStepHook&) = delete;
    ScopedWholeCopyStepHook& operator=(const ScopedWholeCopyStepHook&) = delete;
};

}  // namespace kv::engine
