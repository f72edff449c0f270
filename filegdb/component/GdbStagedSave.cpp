#include "filegdb/component/GdbStagedSave.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <sys/statvfs.h>

#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "engine/saving/FileSetSwap.h"
#include "engine/data/IEditOperation.h"
#include "engine/saving/SaveJournal.h"
#include "engine/saving/SavedSetFiles.h"
#include "filegdb/api/GdbTable.h"
#include "filegdb/api/GdbTableFiles.h"
#include "filegdb/api/Geodatabase.h"
#include "filegdb/component/GdbSaveSteps.h"
#include "platform/com/AsciiChars.h"
#include "platform/com/ComError.h"

namespace kv::filegdb {

using kv::com::ComError;
namespace fs = std::filesystem;
namespace sj = kv::engine::savejournal;

namespace {

// The catalogue tables the driver reads to open a geodatabase: the system
// catalogue (which tables there are) and the items (their definitions).
constexpr const char* kCatalogueStems[] = {"a00000001", "a00000004"};

std::string megabytes(uint64_t bytes)
{
    if (bytes < (1 << 20)) return std::to_string((bytes + 1023) >> 10) + " KB";
    return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB";
}

}  // namespace

bool isGdbTableFile(const std::string& stem, const std::string& name)
{
    if (name.size() <= stem.size() + 1 || !kv::com::asciiStartsWithNoCase(name, stem + ".")) return false;
    const std::string_view ending = std::string_view(name).substr(stem.size() + 1);
    for (const char* e : {"gdbtable", "gdbtablx", "gdbindexes", "spx", "freelist", "horizon"})
        if (kv::com::asciiEqualsNoCase(ending, e)) return true;
    return kv::com::asciiEndsWithNoCase(ending, ".atx");
}

namespace {

bool isTableStem(std::string_view stem)
{
    return stem.size() == 9 && (stem[0] == 'a' || stem[0] == 'A') && std::all_of(stem.begin() + 1, stem.end(), [](char c) {
               return kv::com::asciiIsDigit(c) || (kv::com::asciiLower(c) >= 'a' && kv::com::asciiLower(c) <= 'f');
           });
}

class TableSetFiles final : public kv::engine::ISavedSetFiles {
public:
    bool isSavedSetFile(std::string_view stem, std::string_view name) const override
    {
        const std::string_view table = name.substr(0, std::min(name.find('.'), name.size()));
        if (!isTableStem(stem) || !isTableStem(table) || !isGdbTableFile(std::string(table), std::string(name))) return false;
        // An attribute index, "a0000000c.<index name>.atx": a plain name.
        constexpr std::string_view atx = ".atx";
        const std::string_view ending = name.substr(table.size() + 1);
        if (!kv::com::asciiEndsWithNoCase(ending, atx)) return true;
        const std::string_view index = ending.substr(0, ending.size() - atx.size());
        return !index.empty() &&
               std::all_of(index.begin(), index.end(), [](char c) { return kv::com::asciiIsAlnum(c) || c == '_'; });
    }
};

}  // namespace

const kv::engine::ISavedSetFiles& gdbTableSetFiles()
{
    static const TableSetFiles files;
    return files;
}

bool sameFileBytes(const std::string& a, const std::string& b)
{
    std::error_code ec1, ec2;
    if (fs::file_size(a, ec1) != fs::file_size(b, ec2) || ec1 || ec2) return false;
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    if (!x || !y) return false;
    std::vector<char> p(1 << 16), q(1 << 16);
    while (x && y) {
        x.read(p.data(), std::streamsize(p.size()));
        y.read(q.data(), std::streamsize(q.size()));
        if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) return false;
    }
    return !x.bad() && !y.bad();
}

GdbStagedSave::GdbStagedSave(Geodatabase& gdb, const std::string& tablePath, uint64_t growth)
    : gdb_(gdb), tablePath_(tablePath)
{
    const fs::path folder(gdb.folder());
    // What the geodatabase's own handle holds unwritten is in the files copied.
    gdb.dataset()->FlushCache(false);
    for (int i = 0; i < gdb.dataset()->GetLayerCount(); ++i) gdb.dataset()->GetLayer(i)->SyncToDisk();
    stem_ = gdb.tableFileStem(tablePath);
    if (stem_.empty()) failed(ENOENT, "its files are not named in the geodatabase's catalogue");

    std::vector<fs::path> copies;
    uint64_t needed = growth + (256 << 10);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        if (!it->is_regular_file(kind) || it->is_symlink(kind)) continue;
        bool catalogue = false;
        for (const char* s : kCatalogueStems) catalogue = catalogue || (s != stem_ && isGdbTableFile(s, name));
        if (isGdbTableFile(stem_, name)) tableFiles_.push_back(name);
        else if (catalogue || name == "gdb" || name == "timestamps") catalogue_.push_back(name);
        else continue;
        copies.push_back(it->path());
        needed += it->file_size(kind);
    }
    if (ec) failed(ec.value(), "the geodatabase folder cannot be read");
    if (std::find(tableFiles_.begin(), tableFiles_.end(), stem_ + ".gdbtable") == tableFiles_.end())
        failed(ENOENT, stem_ + ".gdbtable cannot be found");

    // Room for the copies and for what the edits add, before anything is written.
    struct statvfs fsInfo {};
    if (::statvfs(folder.c_str(), &fsInfo) == 0) {
        const uint64_t free = uint64_t(fsInfo.f_bavail) * uint64_t(fsInfo.f_frsize);
        if (free < needed)
            throw ComError(STG_E_MEDIUMFULL, IEditOperation::iid,
                           gdb_.folder() + tablePath_ + ": the changes could not be saved: " + sj::errorWords(ENOSPC) +
                               " (saving needs " + megabytes(needed) + " for a copy of the table, " + megabytes(free) +
                               " are free); the table was left as it was");
    }

    try {
        swap_ = std::make_unique<kv::engine::FileSetSwap>((folder / (stem_ + ".gdbtable")).string());
    } catch (const ComError& e) {
        throw ComError(e.result(), IEditOperation::iid,
                       std::string(e.text()) + "; the table was left as it was");
    }
    work_ = swap_->staged("work.gdb");
    if (!fs::create_directory(work_, ec)) failed(ec ? ec.value() : EEXIST, "a staging folder cannot be made");
    // GDAL 3.6 puts a row that grew into a hole of its list of free areas
    // that can be too small for it, spoiling the rows after it (non-ASCII
    // text grown by a byte shows it first). A folder in the list's place
    // keeps the driver from keeping one: a row that grows goes to the end
    // of the file, and the old list, naming holes of the old file, goes
    // with the old set.
    if (!fs::create_directory(fs::path(work_) / (stem_ + ".freelist"), ec))
        failed(ec ? ec.value() : EEXIST, "a staging folder cannot be made");
    int copied = 0;
    for (const fs::path& from : copies) {
        if (kv::com::asciiEqualsNoCase(from.filename().string(), stem_ + ".freelist")) continue;
        fs::copy_file(from, fs::path(work_) / from.filename(), ec);
        if (ec) {
            // The library tells a copy that the disk cut short as an
            // input/output error: the room left says it was the disk.
            int error = ec.value();
            struct statvfs room {};
            std::error_code sizeError;
            if (error == EIO && ::statvfs(work_.c_str(), &room) == 0 &&
                uint64_t(room.f_bavail) * uint64_t(room.f_frsize) < fs::file_size(from, sizeError))
                error = ENOSPC;
            failed(error, from.filename().string() + " could not be copied");
        }
        gdbsavesteps::reach(gdbsavesteps::Step::Copied, ++copied);
    }
    openCopy(true);
}

GdbStagedSave::~GdbStagedSave() { closeCopy(); }

void GdbStagedSave::failed(int error, const std::string& what) const
{
    throw ComError(error == ENOSPC || error == EDQUOT ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT,
                   IEditOperation::iid,
                   gdb_.folder() + tablePath_ + ": the changes could not be saved (" + what + ": " +
                       sj::errorWords(error) + "); the table was left as it was");
}

void GdbStagedSave::openCopy(bool forWriting)
{
    if (Geodatabase::open(work_, copy_) == kGdbOk) copy_->trustTables();
    if (!copy_ || copy_->openTable(tablePath_, table_) != kGdbOk || !table_)
        failed(EIO, "the staged copy of the table cannot be opened");
    if (forWriting && !copy_->writable())
        failed(EIO, std::string("the staged copy of the table cannot be opened for writing: ") + CPLGetLastErrorMsg());
}

void GdbStagedSave::closeCopy()
{
    table_.reset();
    copy_.reset();
}

GdbTable& GdbStagedSave::table() { return *table_; }

GdbTable& GdbStagedSave::reread()
{
    // Closing the copy writes what the driver still holds.
    table_->flush();
    closeCopy();
    gdbsavesteps::reach(gdbsavesteps::Step::Written, 0);
    // Reading back the rows written misses a row the driver spoilt beside
    // them (a grown row put over its neighbour): the rows file and its index
    // must still agree, every row whole and apart from the others.
    if (const GdbTableFilesCheck check = checkTableFiles(work_, stem_); !check.sound)
        failed(EIO, "the copy of the table was spoilt as it was written: " + check.problem);
    openCopy(false);
    return *table_;
}

void GdbStagedSave::replace()
{
    closeCopy();
    const fs::path folder(gdb_.folder()), work(work_), staging = fs::path(work_).parent_path();
    std::error_code ec;
    // The table's files as the copy has them: each takes its namesake's
    // place, one the driver removed goes with the old set.
    std::vector<std::string> now;
    for (fs::directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_regular_file(kind) && !it->is_symlink(kind)) now.push_back(it->path().filename().string());
    }
    if (ec) failed(ec.value(), "the staged copy cannot be read");
    for (const std::string& name : now) {
        const bool table = isGdbTableFile(stem_, name);
        const bool catalogue = std::find(catalogue_.begin(), catalogue_.end(), name) != catalogue_.end() &&
                               name != "gdb" && name != "timestamps";
        // A catalogue table takes part only when the save changed it.
        if (!table && !(catalogue && !sameFileBytes((work / name).string(), (folder / name).string()))) continue;
        fs::rename(work / name, staging / name, ec);
        if (ec) failed(ec.value(), name + " could not be staged");
        swap_->add(name);
    }
    for (const std::string& name : tableFiles_)
        if (std::find(now.begin(), now.end(), name) == now.end()) swap_->drop(name);
    fs::remove_all(work, ec);
    try {
        swap_->replace();
    } catch (const ComError& e) {
        // Only a swap that could go neither on nor back says it is finished later.
        const std::string text = e.text();
        const bool left = text.find("the next time it is opened") == std::string::npos;
        throw ComError(e.result(), IEditOperation::iid,
                       gdb_.folder() + tablePath_ + ": the changes could not be saved: " + text +
                           (left ? "; the table was left as it was" : ""));
    }
    swap_.reset();
}

}  // namespace kv::filegdb
