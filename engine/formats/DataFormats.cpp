/*
 * Keeps the ordered list of formats and answers from it which format a path belongs to, then uses
 * those answers to open feature classes and rasters. Order decides: lookups walk the list from the
 * front, named formats stand before generic ones, and picture formats are skipped when data is
 * recognised. An open passes the access check, the settling of an interrupted save and the file
 * kind check, in that order, then takes a result opened ahead if there is one, and otherwise tries
 * the recognising formats until one succeeds. Lookups by ending need no file on disk, while
 * identify asks about what exists.
 */
#include "engine/formats/DataFormats.h"

#include <algorithm>
#include <optional>
#include <sys/stat.h>

#include "engine/formats/BuiltInFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/formats/gdal/NetworkAccess.h"
#include "engine/formats/OpenedAhead.h"
#include "engine/formats/raster/RasterDataset.h"
#include "engine/saving/SaveRecovery.h"
#include "platform/com/AsciiChars.h"
#include "platform/com/ComError.h"

namespace kv::engine {

using kv::com::ComError;
using kv::com::ComPtr;

namespace {

std::string join(const std::vector<std::string>& items, const char* separator)
{
    std::string out;
    for (const std::string& s : items) {
        if (!out.empty()) out += separator;
        out += s;
    }
    return out;
}

// Regular files and folders only: a pipe or a device would block the reader.
// No GDAL virtual file that is no file, and no network place the user has
// not allowed: even recognising such a path reads it.
bool openable(const std::string& path)
{
    // Comes before stat so that a path that may not be read is not even touched on disk or
    // network.
    if (!mayReadDataPath(path)) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return true;  // the format reports the missing file by name
    return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
}

// The order matters: settling a save moves files, so it must not run for a refused path, and the
// kind of file is looked at only once settling has put the data's own file in place.
void refuseUnopenable(const std::string& path, const IID& iid)
{
    if (std::string why; !mayReadDataPath(path, &why)) throw ComError(E_ACCESSDENIED, iid, why);
    // A save cut short between its moves may have the data's own file aside:
    // settled first, the data is whole (old or new) before anything looks at it.
    settleBeforeOpen(path, dataFormats());
    if (!openable(path)) throw ComError(STG_E_ACCESSDENIED, iid, path + " is neither a file nor a folder");
}

}  // namespace

DataFormats& DataFormats::instance()
{
    // Built once, on first use. The make functions called here must not call dataFormats()
    // themselves: entering this initialisation again from within it is undefined behaviour.
    static DataFormats table = [] {
        DataFormats t;
        t.add(makeKvgFormat());
        t.add(makeShapefileFormat());
        t.add(makeDbaseFormat());
        t.add(makeCsvFormat());
        t.add(makeDelimitedTextFormat());
        t.add(makeGeoPackageFormat());
        t.add(makeGeoJsonFormat());
        t.add(makeSpatiaLiteFormat());
        t.add(makeFileGeodatabaseFormat());
        t.add(makeSpreadsheetFormat());
        t.add(makeCadDrawingFormat());
        t.add(makeRasterFormat());
        t.add(makeLayerFileFormat());
        t.add(makeOtherVectorFormat());
        t.add(makeOtherRasterFormat());
        for (auto& f : makePictureFormats()) t.add(std::move(f));
        return t;
    }();
    return table;
}

void DataFormats::add(std::unique_ptr<DataFormat> format)
{
    // Named formats stay ahead of the generic ones.
    auto at = format->isGeneric()
                  ? formats_.end()
                  : std::find_if(formats_.begin(), formats_.end(), [](const auto& f) { return f->isGeneric(); });
    // Endings that differ only in ASCII case count as one, and the spelling added first stays.
    // This has to run before the insert below, which moves format away.
    for (std::string& ending : format->savedSetEndings())
        if (std::none_of(savedSetEndings_.begin(), savedSetEndings_.end(),
                         [&](const std::string& e) { return kv::com::asciiEqualsNoCase(e, ending); }))
            savedSetEndings_.push_back(std::move(ending));
    formats_.insert(at, std::move(format));
}

const DataFormat* DataFormats::byId(std::string_view id) const
{
    for (const auto& f : formats_)
        if (id == f->id()) return f.get();
    return nullptr;
}

std::vector<const DataFormat*> DataFormats::identify(const std::string& path) const
{
    // An empty result means that the path was refused or that no format, generic ones included,
    // claims it. A missing path still gets through openable, so formats that go by ending alone
    // can claim it.
    std::vector<const DataFormat*> out;
    if (!openable(path)) return out;
    for (const auto& f : formats_)
        if (!f->isGeneric() && f->pictureKind() == PictureKind::None && f->identify(path)) out.push_back(f.get());
    if (!out.empty()) return out;
    for (const auto& f : formats_)
        if (f->isGeneric() && f->identify(path)) out.push_back(f.get());
    return out;
}

const DataFormat* DataFormats::forEnding(const std::string& path) const
{
    // Where two named formats share an ending, the one added first wins.
    for (const auto& f : formats_)
        if (!f->isGeneric() && f->pictureKind() == PictureKind::None && f->hasEnding(path)) return f.get();
    return nullptr;
}

std::vector<const DataFormat*> DataFormats::pictureFormats() const
{
    std::vector<const DataFormat*> out;
    for (const auto& f : formats_)
        if (f->pictureKind() != PictureKind::None) out.push_back(f.get());
    return out;
}

const DataFormat* DataFormats::pictureFormatFor(const std::string& path) const
{
    // Kept apart from forEnding, which passes over picture formats, so one ending can name a data
    // format there and a picture format here.
    for (const DataFormat* f : pictureFormats())
        if (f->hasEnding(path)) return f;
    return nullptr;
}

bool DataFormats::is(const std::string& path, std::string_view id) const
{
    // Goes by the ending alone, so the id of a generic or picture format gives false for any path.
    const DataFormat* f = forEnding(path);
    return f && id == f->id();
}

std::vector<const DataFormat*> DataFormats::toolOutputs() const
{
    std::vector<const DataFormat*> out;
    for (const auto& f : formats_)
        if (f->isToolOutput()) out.push_back(f.get());
    return out;
}

std::vector<std::string> DataFormats::rasterOutputEndings() const
{
    // The name "raster" is only a probe to carry the ending. An ending counts for a format only if
    // forEnding gives that same format, so one claimed by an earlier format is left out, as are
    // those of generic and picture formats.
    std::vector<std::string> out;
    for (const auto& format : formats_)
        for (const std::string& ending : format->endings())
            if (forEnding("raster" + ending) == format.get() && format->rasterWriting("raster" + ending).driver &&
                std::find(out.begin(), out.end(), ending) == out.end())
                out.push_back(ending);
    return out;
}

std::string DataFormats::ownRasterEnding() const
{
    // forEnding cannot give null here, because rasterOutputEndings returns only endings for which
    // it found a format.
    for (const std::string& ending : rasterOutputEndings())
        if (const DataFormat* format = forEnding("raster" + ending); format->rasterWriting("raster" + ending).ownFormat)
            return ending;
    return {};
}

bool DataFormats::isPersonalDatabase(const std::string& path) const
{
    // Not an entry of its own: nothing here opens, lists or makes one.
    return fileExtension(path) == ".mdb";
}

std::vector<std::string> DataFormats::attributeSharers(const std::string& path) const
{
    std::vector<std::string> out;
    const DataFormat* own = forEnding(path);
    const std::string ending = own ? own->endingOf(path) : fileExtension(path);
    // For "roads.shp" the ending ".shp" is cut off, and "roads" then takes the first ending of
    // each other format that shares attribute files.
    const std::string base = path.substr(0, path.size() - ending.size());
    for (const auto& f : formats_)
        if (f.get() != own && f->sharesAttributeFile() && !f->endings().empty()) out.push_back(base + f->endings().front());
    return out;
}

bool DataFormats::isSavedSetFile(std::string_view stem, std::string_view name) const
{
    // The length test guards the index after it and refuses a bare "dem." with nothing behind the
    // dot. The stem must match in exact case.
    if (name.size() <= stem.size() + 1 || name.substr(0, stem.size()) != stem || name[stem.size()] != '.') return false;
    const std::string_view ending = name.substr(stem.size() + 1);
    // With no dot in what follows the stem, name may be the file saved alone.
    const bool savedAlone = ending.find('.') == std::string_view::npos;
    return std::any_of(savedSetEndings_.begin(), savedSetEndings_.end(), [&](const std::string& e) {
        if (kv::com::asciiEqualsNoCase(ending, e)) return true;
        // With stem "dem.tif.aux" and name "dem.tif.aux.xml", what follows the stem is "xml". The
        // set ending "tif.aux.xml" has 11 of the name's 15 characters, so the dot before it is
        // looked for at index 3, just after "dem".
        return savedAlone && e.find('.') != std::string::npos && name.size() > e.size() + 1 &&
               name[name.size() - e.size() - 1] == '.' && kv::com::asciiEndsWithNoCase(name, e);
    });
}

std::string DataFormats::openFilter() const
{
    std::vector<std::string> all;
    std::string each;
    for (const auto& f : formats_) {
        if (f->pictureKind() != PictureKind::None) continue;
        const std::vector<std::string> patterns = f->dialogPatterns();
        if (patterns.empty()) continue;
        for (const std::string& p : patterns)
            if (std::find(all.begin(), all.end(), p) == all.end()) all.push_back(p);
        // One entry reads "File geodatabase (gdb, *.gdbtable)|gdb;*.gdbtable|": commas in the
        // shown text, semicolons in the patterns.
        each += f->displayName() + " (" + join(patterns, ", ") + ")|" + join(patterns, ";") + "|";
    }
    return "All supported data|" + join(all, ";") + "|" + each + "All files (*.*)|*||";
}

namespace {

// Opens path with the formats of one kind (rasters or not) that recognise it,
// most specific first, and gives what `open` makes with the first one that
// reads it. Without such a format GDAL's generic one says why it cannot read
// path; when none reads it, the first reason is raised.
template <class Open>
auto openWith(const std::string& path, bool raster, const IID& iid, Open open)
{
    refuseUnopenable(path, iid);
    std::vector<const DataFormat*> formats;
    for (const DataFormat* f : dataFormats().identify(path))
        if (f->isRaster() == raster) formats.push_back(f);
    // Reached also when path was recognised only as the other kind, such as a raster opened as a
    // feature class.
    if (formats.empty()) formats.push_back(dataFormats().byId(raster ? "gdal-raster" : "gdal-vector"));
    std::optional<ComError> first;
    for (const DataFormat* f : formats) {
        try {
            if (auto result = open(*f)) return result;
            // Thrown inside the try on purpose: an object without the wanted interface counts as a
            // failed open, and the next format gets its turn.
            throw ComError(E_NOINTERFACE, iid, path + (raster ? " holds no raster" : " holds no feature class"));
        } catch (const ComError& e) {
            // Later reasons are dropped. Exceptions other than ComError are not caught and end the
            // search at once.
            if (!first) first = e;
        }
    }
    // first is set by now: the list has at least one format, and each turn of the loop either
    // leaves the function or records a reason.
    throw *first;
}

}  // namespace

ComPtr<IFeatureClass> openFeatureClass(const std::string& path, const std::string& name)
{
    // Runs before the result opened ahead is taken, so that path meets the same checks as a fresh
    // open.
    refuseUnopenable(path, IFeatureClass::iid);
    if (auto ahead = takeOpenedAhead(false, path, name)) {
        // An error from opening ahead is final; no other format is tried after it.
        if (ahead->error) throw *ahead->error;
        return kv::com::query<IFeatureClass>(ahead->object);
    }
    return openWith(path, false, IFeatureClass::iid,
                    [&](const DataFormat& f) { return kv::com::query<IFeatureClass>(f.open(path, name)); });
}

ComPtr<RasterDataset> openRasterDataset(const std::string& path)
{
    refuseUnopenable(path, IRasterDataset::iid);
    if (auto ahead = takeOpenedAhead(true, path, {})) {
        if (ahead->error) throw *ahead->error;
        return ComPtr<RasterDataset>(dynamic_cast<RasterDataset*>(kv::com::query<IRasterDataset>(ahead->object).get()));
    }
    return openWith(path, true, IRasterDataset::iid, [&](const DataFormat& f) {
        auto object = f.open(path, {});
        // The cast gives null for an IRasterDataset that is not a RasterDataset, which openWith
        // turns into "holds no raster" before trying the next format.
        return ComPtr<RasterDataset>(dynamic_cast<RasterDataset*>(kv::com::query<IRasterDataset>(object).get()));
    });
}

}  // namespace kv::engine
