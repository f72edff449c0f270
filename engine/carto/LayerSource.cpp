#include "engine/carto/LayerSource.h"

#include <filesystem>
#include <system_error>

#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalErrorTrap.h"
#include "engine/saving/SaveRecovery.h"
#include "engine/persist/StoredPaths.h"
#include "platform/com/ComError.h"

namespace kv::engine {

std::string dataSourceName(const std::string& path)
{
    if (!kv::persist::isLocalFilePath(path)) return path;
    std::filesystem::path p(path);
    if (!p.has_filename()) p = p.parent_path();
    const std::string name = p.filename().string();
    return name.empty() ? path : name;
}

void openLayerSource(const std::string& path, const IID& iid, const std::function<void()>& open)
{
    const std::string name = dataSourceName(path);
    std::error_code ec;
    // A save of the data cut short between its renames may have its file
    // aside: settled first, it is there (old or new) before it is looked for.
    if (kv::persist::isLocalFilePath(path)) settleBeforeOpen(path, dataFormats());
    if (kv::persist::isLocalFilePath(path) && !std::filesystem::exists(path, ec))
        throw kv::com::ComError(STG_E_FILENOTFOUND, iid, name + ": the file does not exist");
    GdalErrorTrap trap;
    try {
        open();
    } catch (const kv::com::ComError& e) {
        const std::string gdal = trap.text();
        const std::string text = gdal.empty() ? e.text() : gdal;
        // A refusal names the whole path already.
        const bool named = text.starts_with("\"" + path + "\"");
        throw kv::com::ComError(e.result(), e.interfaceId(), named ? text : name + ": " + text);
    }
}

}  // namespace kv::engine
