#pragma once
// Stand-alone tables as the contents of a map hold them, their per-field
// display settings, and the objects that open table files.
#include <cstdint>
#include <string>

#include "engine/data/FieldValue.h"
#include "engine/data/IFeature.h"
#include "engine/data/IFields.h"
#include "platform/com/ComPtr.h"

// Turns a value into display text.
struct IFormatter : IUnknown {
    static constexpr IID iid = kv::com::guid("{E1D2C3B4-A596-4877-8C9D-0A1B2C3D4E5F}");
    using Base = IUnknown;
    virtual std::string format(const kv::engine::FieldValue& value) = 0;
    // What the format does, in a few words, for the field's properties.
    virtual std::string name() = 0;
};

// Display settings of one field.
struct IFieldInfo : IUnknown {
    static constexpr IID iid = kv::com::guid("{C37A25D2-5F2B-47B4-80CC-B5C2648315CF}");
    using Base = IUnknown;
    virtual bool hidden() = 0;
    virtual void setHidden(bool hidden) = 0;
    virtual std::string alias() = 0;
    virtual void setAlias(const std::string& alias) = 0;
    // The formatter object, or none.
    virtual kv::com::ComPtr<IUnknown> formatter() = 0;
    virtual void setFormatter(IUnknown* formatter) = 0;
};

// Where a field's column stands in table windows, on the same entry as IFieldInfo.
struct IFieldInfoLayout : IUnknown {
    static constexpr IID iid = kv::com::guid("{6B1F3E27-8C4D-4A95-B2E0-7D3C9A1F5E68}");
    using Base = IUnknown;
    virtual bool frozen() = 0;
    virtual void setFrozen(bool frozen) = 0;
    // The display position (1 = first after the record selectors), 0 when none was kept.
    virtual int32_t position() = 0;
    virtual void setPosition(int32_t position) = 0;
    // The column width in pixels, 0 when none was kept.
    virtual int32_t width() = 0;
    virtual void setWidth(int32_t width) = 0;
};

// Display settings of every field of a layer or table.
struct IFieldInfos : IUnknown {
    static constexpr IID iid = kv::com::guid("{F2E3D4C5-B6A7-4988-9DAE-1B2C3D4E5F60}");
    using Base = IUnknown;
    virtual std::string displayField() = 0;
    virtual void setDisplayField(const std::string& name) = 0;
    // Map tips: the display field's value shown where the pointer rests on the map.
    virtual bool mapTips() = 0;
    virtual void setMapTips(bool on) = 0;
    // The configured field collection.
    virtual kv::com::ComPtr<IUnknown> fieldCollection() = 0;
    // Entry of field index (-2 = the key field); none when there is none.
    virtual kv::com::ComPtr<IFieldInfo> entry(int32_t index) = 0;
    virtual kv::com::ComPtr<IFieldInfo> entryByName(const std::string& name) = 0;
};

// The selection a data set keeps by the values of its field "Value" (the
// attribute table of a raster).
struct ITableSelection : IUnknown {
    static constexpr IID iid = kv::com::guid("{9A4E1C73-5B28-4F06-8D3A-E7C2B95F1064}");
    using Base = IUnknown;
    virtual int32_t count() = 0;
    virtual void add(int32_t value) = 0;
    virtual void clear() = 0;
    virtual bool contains(int32_t value) = 0;
    // Takes one value out of the selection (nothing when it is not selected).
    virtual void removeValue(int32_t value) = 0;
};

struct ITableSource : IUnknown {
    static constexpr IID iid = kv::com::guid("{FF85576F-4043-46DA-88C7-071D0D2C7E64}");
    using Base = IUnknown;
    virtual std::string name() = 0;
    virtual void setName(const std::string& name) = 0;
    // The table, feature class or edit wrapper behind the source.
    virtual kv::com::ComPtr<IUnknown> dataset() = 0;
    virtual void setDataset(IUnknown* dataset) = 0;
};

struct IStandaloneTable : IUnknown {
    static constexpr IID iid = kv::com::guid("{A3B4C5D6-E7F8-4A09-8B1C-2D3E4F506172}");
    using Base = IUnknown;
    virtual std::string name() = 0;
    virtual kv::com::ComPtr<ITable> table() = 0;
};

// Opens table files (dBase, spreadsheets, delimited text). Results are codes:
// callers only test success.
struct ITableOpener : IUnknown {
    static constexpr IID iid = kv::com::guid("{04952EE2-76F5-4343-88E1-DEBD883E4C89}");
    using Base = IUnknown;
    virtual HRESULT canOpen(const std::string& path, std::string& text, int32_t& number) = 0;
    virtual HRESULT open(const std::string& path, kv::com::ComPtr<IUnknown>& out) = 0;
};
using IDataSourceFactory = ITableOpener;
