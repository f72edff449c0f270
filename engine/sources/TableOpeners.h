#pragma once
// The two table openers; they return stand-alone table sources. The
// first opens dBase, delimited text and CSV files; the second spreadsheets
// (.xls, .xlsx) and anything else GDAL reads as a table.
#include <string>

#include "engine/data/ITableSource.h"
#include "engine/sources/TableSource.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

inline constexpr CLSID CLSID_TableOpener = kv::com::guid("{70FE8575-123E-41A7-B767-AA2D4016AA20}");
inline constexpr CLSID CLSID_SecondTableOpener = kv::com::guid("{B8E7A8E5-7B28-49BE-907F-0802474B5805}");

class TableOpener : public kv::com::ComObject<ITableOpener> {
public:
    // secondary = the spreadsheet opener.
    explicit TableOpener(bool secondary = false) : secondary_(secondary) {}
    HRESULT canOpen(const std::string& path, std::string& text, int32_t& number) override;
    HRESULT open(const std::string& path, kv::com::ComPtr<IUnknown>& out) override;

private:
    bool secondary_;
};

class SecondTableOpener : public TableOpener {
public:
    SecondTableOpener() : TableOpener(true) {}
};

}  // namespace kv::engine
