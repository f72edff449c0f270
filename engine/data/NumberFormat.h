#pragma once
// The number format of a field's display: decimal places, thousands
// separators and alignment in a fixed width. Values are shown with the
// program's locale (its decimal and group signs); the settings are stored
// with C-locale numbers, so a document reads the same in every locale.
#include <cstdint>
#include <string>

#include "engine/data/ITableSource.h"
#include "engine/persist/ObjectCopy.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/ComObject.h"
#include "platform/com/Persist.h"

enum NumberAlignment : int32_t { kNumberAlignLeft = 0,
                                 kNumberAlignRight = 1 };

struct INumberFormat : IUnknown {
    static constexpr IID iid = kv::com::guid("{E86AB969-7580-45AA-9246-62256BBF78EE}");
    using Base = IUnknown;
    // 0 to 15; anything else raises E_INVALIDARG.
    virtual int32_t decimals() = 0;
    virtual void setDecimals(int32_t decimals) = 0;
    // Groups of thousands separated by the locale's group sign.
    virtual bool thousandsSeparators() = 0;
    virtual void setThousandsSeparators(bool on) = 0;
    // NumberAlignment; the text is padded with blanks to width characters
    // (0: no padding, at most 64).
    virtual int32_t alignment() = 0;
    virtual void setAlignment(int32_t alignment) = 0;
    virtual int32_t width() = 0;
    virtual void setWidth(int32_t characters) = 0;
};

namespace kv::engine {

inline constexpr CLSID CLSID_NumberFormat = kv::com::guid("{29841A7E-39F7-411B-BE51-0D820557D867}");

class NumberFormat : public kv::com::ComObject<INumberFormat, IFormatter, IPersist, IPersistXML, IObjectCopy> {
public:
    // INumberFormat
    int32_t decimals() override { return decimals_; }
    void setDecimals(int32_t decimals) override;
    bool thousandsSeparators() override { return thousands_; }
    void setThousandsSeparators(bool on) override;
    int32_t alignment() override { return alignment_; }
    void setAlignment(int32_t alignment) override;
    int32_t width() override { return width_; }
    void setWidth(int32_t characters) override;
    // IFormatter: numbers (and texts that read as numbers) formatted; other
    // texts as they are; null as the empty text.
    std::string format(const FieldValue& value) override;
    std::string name() override;
    // IPersist: the class a stored format is made again from.
    HRESULT GetClassID(CLSID* out) override
    {
        if (!out) return E_POINTER;
        *out = CLSID_NumberFormat;
        return S_OK;
    }
    // IPersistXML: attributes decimals, thousands, alignment, width.
    HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
    void Load(pugi::xml_node element) override;
    void Save(pugi::xml_node element) override;
    // IObjectCopy
    kv::com::ComPtr<IUnknown> Copy() override;

private:
    int32_t decimals_ = 2;
    bool thousands_ = false;
    int32_t alignment_ = kNumberAlignRight;
    int32_t width_ = 0;
    bool dirty_ = false;
};

}  // namespace kv::engine
