#pragma once
// The two table openers and the stand-alone table source they return. The
// first opens dBase, delimited text and CSV files; the second spreadsheets
// (.xls, .xlsx) and anything else GDAL reads as a table.
#include <string>

#include "engine/data/ITableSource.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

inline constexpr CLSID CLSID_TableOpener = kv::com::guid("{70FE8575-123E-41A7-B767-AA2D4016AA20}");
inline constexpr CLSID CLSID_SecondTableOpener = kv::com::guid("{B8E7A8E5-7B28-49BE-907F-0802474B5805}");
inline constexpr CLSID CLSID_TableSource = kv::com::guid("{1A29EFE2-D60B-4537-88B3-17228D9E6198}");

class TableSource : public kv::com::ComObject<ITableSource> {
public:
    std::string name() override { return name_; }
    void setName(const std::string& name) override { name_ = name; }
    kv::com::ComPtr<IUnknown> dataset() override { return dataset_; }
    void setDataset(IUnknown* dataset) override { dataset_ = dataset; }

private:
    std::string name_;
    kv::com::ComPtr<IUnknown> dataset_;
};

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
