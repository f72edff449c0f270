#pragma once
// What a layer keeps beside its drawing: a description for its readers, how
// see-through it is drawn, the field whose values are links, hyperlinks of
// its features, and the way a broken layer is pointed at its moved data.
#include <cstdint>
#include <string>

#include "platform/com/ComPtr.h"
#include "platform/com/Guid.h"

struct ILayerDescription : IUnknown {
    static constexpr IID iid = kv::com::guid("{F992E9F4-C774-475E-B143-617FE47EAF6A}");
    using Base = IUnknown;

    // Free text of any number of lines ("" = none).
    virtual std::string description() = 0;
    virtual void setDescription(const std::string& text) = 0;
};

struct ILayerTransparency : IUnknown {
    static constexpr IID iid = kv::com::guid("{D491A7A9-1369-431F-98C5-273AFCB776FB}");
    using Base = IUnknown;

    // Percent 0 (opaque) .. 100 (invisible); the layer's geography is drawn
    // as a whole at that transparency. Outside 0..100: E_INVALIDARG.
    virtual int32_t transparency() = 0;
    virtual void setTransparency(int32_t percent) = 0;
};

struct IHyperlinkField : IUnknown {
    static constexpr IID iid = kv::com::guid("{C282FF2A-AC4F-4046-9148-E6D9909C8DDA}");
    using Base = IUnknown;

    // The field whose values are links to open for a feature ("" = none).
    virtual std::string hyperlinkField() = 0;
    virtual void setHyperlinkField(const std::string& field) = 0;
};

// Hyperlinks attached to single features of a layer, by feature id.
struct ILayerHyperlinks : IUnknown {
    static constexpr IID iid = kv::com::guid("{D0556A2C-F559-43C4-A40B-BB35D0ADBF14}");
    using Base = IUnknown;

    virtual void add(int32_t featureId, const std::string& link) = 0;
    virtual int32_t count(int32_t featureId) = 0;
    // Out of range: E_INVALIDARG.
    virtual std::string link(int32_t featureId, int32_t index) = 0;
    virtual void removeFeature(int32_t featureId) = 0;
    virtual void removeAll() = 0;
    virtual bool isEmpty() = 0;
};
using IFeatureHyperlinks = ILayerHyperlinks;

struct ILayerSourceRepair : IUnknown {
    static constexpr IID iid = kv::com::guid("{09DEFDD7-C29B-4834-B9F7-873D8410FE04}");
    using Base = IUnknown;

    // Points the layer at other data of the same kind, keeping its symbology,
    // labels, query and name. Data that cannot be opened or holds another
    // geometry kind raises a ComError naming the file; the layer is then
    // left as it was.
    virtual void setDataSource(const std::string& path) = 0;
};
