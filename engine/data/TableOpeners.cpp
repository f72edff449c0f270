/*
 * Decides by extension and file presence whether an opener takes a path, then opens it through OGR
 * and wraps the result in a TableSource. The secondary_ flag picks the set of extensions, and a
 * ComError thrown on the way is answered as its HRESULT.
 */
#include "engine/data/TableOpeners.h"

#include <filesystem>

#include "engine/data/GdalSupport.h"
#include "engine/data/OgrFeatureClass.h"
#include "platform/com/ComError.h"

namespace kv::engine {

HRESULT TableOpener::canOpen(const std::string& path, std::string& text, int32_t& number)
{
    const std::string ext = fileExtension(path);
    const bool mine = secondary_ ? (ext == ".xls" || ext == ".xlsx" || ext == ".ods")
                                 : (ext == ".dbf" || ext == ".csv" || ext == ".txt");
    // With the error_code overload a failed file check reads as "not a file" instead of throwing.
    std::error_code ec;
    if (!mine || !std::filesystem::is_regular_file(path, ec)) return E_FAIL;
    text = ext.substr(1);
    number = 0;
    return S_OK;
}

HRESULT TableOpener::open(const std::string& path, kv::com::ComPtr<IUnknown>& out)
{
    std::string text;
    int32_t number = 0;
    if (FAILED(canOpen(path, text, number))) return E_FAIL;
    try {
        auto table = openOgrClass(path);
        auto source = kv::com::make<TableSource>();
        // "data/roads.dbf" gives the name "roads".
        source->setName(std::filesystem::path(path).stem().string());
        source->setDataset(table.query<IUnknown>().get());
        out = source.query<IUnknown>();
        return S_OK;
    } catch (const kv::com::ComError& e) {
        return e.result();
    }
}

}  // namespace kv::engine
