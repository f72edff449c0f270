/*
 * Treats a path as a workspace whose classes can be listed, opened, created and deleted. The
 * constructor settles which of two modes applies: with format_ set, that format handles the whole
 * path; with format_ null, the path is a plain folder, each class is a file or database folder in
 * it, and the format is found entry by entry. fieldsOf and kindOf work through openClass, so each
 * call opens the class again.
 */
#include "engine/sources/Workspace.h"

#include <algorithm>
#include <filesystem>

#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "platform/com/ComError.h"
#include "platform/com/ErrorInfo.h"

namespace kv::engine {

using kv::com::ComError;
using kv::com::ComPtr;
namespace fs = std::filesystem;

namespace {

// The format of a class file in a folder workspace: the one its name ends
// in, KVG for a name without an ending, none for another ending.
const DataFormat* folderClassFormat(const std::string& file)
{
    if (fileExtension(file).empty()) return dataFormats().byId("kvg");
    return dataFormats().forEnding(file);
}

}  // namespace

ComPtr<IUnknown> WorkspaceFactory::openWorkspace(const std::string& path)
{
    return kv::com::keepingReason(ComPtr<IUnknown>(),
                                  [&] { return kv::com::make<DBWorkspace>(path).query<IUnknown>(); });
}

DBWorkspace::DBWorkspace(const std::string& path) : path_(path)
{
    std::error_code ec;
    if (!fs::exists(path, ec)) throw ComError(STG_E_FILENOTFOUND, IDBWorkspace::iid, path + " does not exist");
    std::vector<const DataFormat*> found;
    // Raster formats are passed over here, so a file that only they recognise is refused below,
    // and a folder that only they recognise is treated as a plain folder.
    for (const DataFormat* f : dataFormats().identify(path))
        if (!f->isRaster()) found.push_back(f);
    if (fs::is_directory(path, ec)) {
        // A folder is a folder of class files unless a named format (a file
        // geodatabase) claims it.
        for (const DataFormat* f : found)
            if (!f->isGeneric() && f->holdsManyClasses()) format_ = f;
        if (format_) format_->classNames(path);  // a damaged database folder says why at once
        // format_ is still null for an ordinary folder, which is what the other methods test for.
        return;
    }
    // The first format found is the default, and a later one replaces it only when it holds many
    // classes and the current one does not. Given a single-class format followed by two many-class
    // formats, the first of those two is chosen.
    for (const DataFormat* f : found)
        if (!format_ || (f->holdsManyClasses() && !format_->holdsManyClasses())) format_ = f;
    if (!format_) throw ComError(E_FAIL, IDBWorkspace::iid, path + " is not a workspace");
    format_->classNames(path);  // raises the reason when the file cannot be read
}

DBWorkspace::~DBWorkspace() = default;

std::vector<std::string> DBWorkspace::names()
{
    if (format_) return format_->classNames(path_);
    std::vector<std::string> out;
    std::error_code ec;
    // With an error code, a folder that cannot be opened gives an empty list here instead of an
    // exception.
    for (const auto& e : fs::directory_iterator(path_, ec)) {
        // Pipes and devices are never data; looking into one would block.
        if (!e.is_regular_file(ec) && !e.is_directory(ec)) continue;
        const std::string p = e.path().string();
        for (const auto& f : dataFormats().all()) {
            if (f->isGeneric() || !f->identify(p)) continue;
            const bool asFolder = e.is_directory() && f->holdsManyClasses();
            // A subfolder counts only for a format that holds many classes. A file also needs its
            // format's consent, since a format may recognise a file and still not list it.
            if (asFolder || (e.is_regular_file() && f->listedInFolder(p))) {
                out.push_back(e.path().filename().string());
                // Stops at the first format that accepts the entry, otherwise a file recognised by
                // two formats would be listed twice.
                break;
            }
        }
    }
    // Directory order is unspecified, so sorting makes the list repeatable. It compares bytes,
    // which puts "Zones" before "areas".
    std::sort(out.begin(), out.end());
    return out;
}

ComPtr<IUnknown> DBWorkspace::openClass(const std::string& name)
{
    return kv::com::keepingReason(ComPtr<IUnknown>(), [&]() -> ComPtr<IUnknown> {
        if (format_) return format_->open(path_, name);
        const fs::path p = fs::path(path_) / name;
        std::error_code ec;
        // A missing file gives none without raising an error, unlike a file that exists but fails
        // to open.
        if (!fs::exists(p, ec)) return {};
        return openFeatureClass(p.string()).query<IUnknown>();
    });
}

ComPtr<IFields> DBWorkspace::fieldsOf(const std::string& name)
{
    auto c = openClass(name);
    // Asked for first because one object may be both a feature class and a table, as
    // JoinedFeatureClass is.
    if (auto fc = c.query<IFeatureClass>()) return fc->fields();
    if (auto t = c.query<ITable>()) return t->tableFields();
    return {};
}

int32_t DBWorkspace::kindOf(const std::string& name)
{
    auto c = openClass(name);
    if (auto fc = c.query<IFeatureClass>()) return fc->geometryKind();
    // Zero stands both for a table without geometry and for a class that gave no object.
    return 0;
}

ComPtr<IUnknown> DBWorkspace::createClass(const std::string& name, const std::string& geometryField, int32_t kind,
                                          IFields* fields)
{
    return createClassWithReference(name, geometryField, kind, fields, nullptr);
}

ComPtr<IUnknown> DBWorkspace::createClassWithReference(const std::string& name, const std::string& geometryField,
                                                       int32_t kind, IFields* fields, ISpatialReference* sr)
{
    // Checked before any path is built: in a folder an empty name would yield the path of the
    // folder itself.
    if (name.empty()) throw ComError(E_INVALIDARG, IDBWorkspace4::iid, "A class needs a name");
    NewClass spec;
    spec.geometryField = geometryField;
    spec.kind = kind;
    spec.fields = fields;
    spec.sr = sr;
    // Here the class lives inside the workspace's own file or folder, so the path is the
    // workspace's and the name travels separately. In a plain folder the name becomes part of the
    // path and spec.name is not set.
    if (format_) {
        if (!format_->holdsManyClasses())
            throw ComError(E_FAIL, IDBWorkspace4::iid, path_ + " holds one class only");
        spec.path = path_;
        spec.name = name;
        return format_->create(spec).query<IUnknown>();
    }
    // In a folder a class is a file of one of the tools' output formats.
    spec.path = (fs::path(path_) / name).string();
    const DataFormat* f = folderClassFormat(spec.path);
    if (!f || !f->isToolOutput())
        throw ComError(E_INVALIDARG, IDBWorkspace4::iid, "A class in a folder is a KVG file or a shapefile: " + name);
    // "towns.shp" already has its format's ending and stays as it is, while "towns" was taken as
    // KVG above and gets that format's first ending.
    if (!f->hasEnding(spec.path)) spec.path += f->endings().front();
    return f->create(spec).query<IUnknown>();
}

void DBWorkspace::deleteTable(const std::string& name)
{
    if (format_) {
        format_->remove(path_, name);
        return;
    }
    const std::string p = (fs::path(path_) / name).string();
    // A name whose ending belongs to no known format deletes nothing and raises nothing.
    if (const DataFormat* f = folderClassFormat(p)) f->remove(p, {});
}

}  // namespace kv::engine
