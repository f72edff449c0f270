#pragma once
// Labels of a feature layer.
#include <string>

#include "engine/carto/ISymbol.h"

struct ILabelProperties : IUnknown {
    static constexpr IID iid = kv::com::guid("{C43E8053-12EE-487D-937A-F3DA0555E086}");
    using Base = IUnknown;

    virtual bool enabled() = 0;
    virtual void setEnabled(bool on) = 0;
    virtual std::string fieldName() = 0;
    virtual void setFieldName(const std::string& name) = 0;
    virtual kv::com::ComPtr<ITextSymbol> textSymbol() = 0;
    virtual void setTextSymbol(ITextSymbol* symbol) = 0;
    // A placement object (point, line or polygon placement), none = by kind.
    virtual kv::com::ComPtr<IUnknown> placement() = 0;
    virtual void setPlacement(IUnknown* placement) = 0;
};

struct ILayerLabels : IUnknown {
    static constexpr IID iid = kv::com::guid("{AF94CAD9-4E73-4360-BAC9-BE77523D7643}");
    using Base = IUnknown;

    virtual kv::com::ComPtr<ILabelProperties> properties() = 0;
    virtual void setProperties(ILabelProperties* props) = 0;
};
