#pragma once
// Replaces the files of one data set all or nothing: a shapefile's .shp,
// .shx and .dbf with the files beside them, or a folder of data. The new
// files are made in a staging folder beside the data; when every one is
// complete and on disk, a journal beside the data names them, and only then
// do they take the old files' places. A save that stops before the journal
// leaves the old set untouched; one that stops after it is finished by the
// next open. The layout and the steps are in SaveJournal.h. A set with a
// symbolic link among its files is refused before anything is written: the
// link would be replaced by a file.
//
//   FileSetSwap swap(path);             // the staging folder, locked for this save
//   swap.stage(file);                   // copies, then changed in place: swap.staged(name)
//   swap.drop(name);                    // a file of the old set the new one has not
//   swap.replace();                     // throws ComError; the data is old or new, never a mix
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kv::engine {

// The steps of a replacement, for the test seam below.
enum class SwapStep { Staged,
                      Prepared,
                      Committed,
                      Moved,
                      Finished };

class FileSetSwap {
public:
    // Makes the staging folder beside the data at target (a file, or a
    // folder of data). Throws ComError with the system's reason, also when
    // another save of the same data is under way or was cut short.
    explicit FileSetSwap(const std::string& target);
    // Unless the new files took their places: the staging folder goes and
    // the data stays as it was.
    ~FileSetSwap();
    FileSetSwap(const FileSetSwap&) = delete;
    FileSetSwap& operator=(const FileSetSwap&) = delete;

    // Where the new file of that name is made.
    std::string staged(const std::string& name) const;
    // Copies a file of the data's folder (or a folder, with all it holds)
    // into staging; the copy, changed or not, takes the original's place.
    // Throws ComError for a symbolic link (at any depth), naming it, and for
    // a file (or folder) this user may not write: it stays as it is.
    void stage(const std::string& path);
    // A file made anew at staged(name) (no copy of an old one); it takes
    // its namesake's place, or is added beside the data.
    void add(const std::string& name);
    // A file beside the data that the new set has not; it goes with the old set.
    void drop(const std::string& name);
    // Puts the new set in place of the old one. Throws ComError naming the
    // file and the reason; the data is then as it was (or, when even that
    // cannot be done, finished by the next open, as the reason says).
    void replace();

    // A failure's words as the user knows the data: a file in the staging
    // folder is named by the data's own name and, when the staging folder's
    // disk has no room left (a writer that failed there may give no reason
    // of the system's), the words say the disk is full.
    std::string inUserTerms(const std::string& text) const;

private:
    // The data's own name for a file (or folder) in the staging folder.
    std::filesystem::path userPath(const std::filesystem::path& staged) const;
    // Called at each step; stops the save when the test hook asks.
    void step(SwapStep kind, int index);
    [[noreturn]] void takeBackAndThrow(int error, const std::string& what);

    std::filesystem::path target_;
    std::filesystem::path folder_;
    std::filesystem::path staging_;
    std::filesystem::path journal_;
    int owner_ = -1;
    std::vector<std::string> puts_;
    std::vector<std::string> drops_;
    enum class State { Staging,
                       Committed,
                       Done,
                       Left } state_ = State::Staging;
};

// Test seam: while one lives, every replacement calls it after each step:
// Staged after each file copied (index: its number), Prepared when every new
// file is on disk, Committed when the journal is written, Moved after each
// file put in place (index: its number, drops first), Finished when the
// journal is gone. It answers 0 to go on, an error number to fail that step
// as the system would, or kStopLikeAKill to stop there as a killed program
// would: nothing more happens, nothing is cleaned up, the lock goes.
class ScopedSwapHook {
public:
    static constexpr int kStopLikeAKill = -1;
    explicit ScopedSwapHook(std::function<int(SwapStep, int)> hook);
    ~ScopedSwapHook();
    ScopedSwapHook(const ScopedSwapHook&) = delete;
    ScopedSwapHook& operator=(const ScopedSwapHook&) = delete;
};

// Test seam: while one lives, every file and folder a replacement puts on
// disk (each staged file and folder before the journal, the data's folder
// after the journal and after the moves) is handed to it first. It answers 0
// to sync it as always, or an error number to fail that sync as the system
// would; a test counts what was synced, or fails one sync.
class ScopedSyncHook {
public:
    explicit ScopedSyncHook(std::function<int(const std::filesystem::path&)> hook);
    ~ScopedSyncHook();
    ScopedSyncHook(const ScopedSyncHook&) = delete;
    ScopedSyncHook& operator=(const ScopedSyncHook&) = delete;
};

}  // namespace kv::engine
