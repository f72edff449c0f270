/*
 * Opens a table file and hands it back wrapped in a named TableSource. canOpen decides by the
 * file's ending and existence without reading its content, and open repeats that check before it
 * does the real work, so a damaged file is noticed only there.
 */
#include "engine/sources/TableOpeners.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "engine/formats/gdal/GdalSupport.h"
#include "engine/formats/DataFormats.h"
#include "platform/com/ErrorInfo.h"

namespace kv::engine {

HRESULT TableOpener::canOpen(const std::string& path, std::string& text, int32_t& number)
{
    // The first opener reads dBase, CSV and delimited text; the second spreadsheets.
    static constexpr std::string_view first[] = {"dbase", "csv", "text"};
    const DataFormat* format = dataFormats().forEnding(path);
    const bool mine = format && (secondary_ ? format->id() == std::string_view("spreadsheet")
                                            : std::find(std::begin(first), std::end(first), format->id()) != std::end(first));
    // With an error code the file check answers false for a path that cannot be examined, instead
    // of throwing.
    std::error_code ec;
    if (!mine || !std::filesystem::is_regular_file(path, ec)) return E_FAIL;
    text = fileExtension(path).substr(1);
    number = 0;
    return S_OK;
}

HRESULT TableOpener::open(const std::string& path, kv::com::ComPtr<IUnknown>& out)
{
    // Cleared first so that a refusal by canOpen is not reported with the reason of an earlier
    // call.
    kv::com::clearErrorInfo();
    std::string text;
    int32_t number = 0;
    if (FAILED(canOpen(path, text, number))) return E_FAIL;
    try {
        auto table = openFeatureClass(path);
        auto source = kv::com::make<TableSource>();
        source->setName(std::filesystem::path(path).stem().string());
        source->setDataset(table.query<IUnknown>().get());
        out = source.query<IUnknown>();
        return S_OK;
    } catch (...) {
        // Exceptions must not leave a method that answers by HRESULT, so whatever was thrown is
        // turned into one here.
        return kv::com::resultOfCaughtError();
    }
}

}  // namespace kv::engine
