#pragma once
// Feature renderers choose the symbol of each feature.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/carto/ISymbol.h"
#include "engine/data/IFeature.h"

struct IFeatureRenderer : IUnknown {
    static constexpr IID iid = kv::com::guid("{658923BA-C770-4296-BA51-B8169EC8A0FC}");
    using Base = IUnknown;

    // Binds to the class before a drawing; a field the renderer names that the
    // class lacks raises E_INVALIDARG with the field's name.
    virtual void prepare(IFeatureClass* featureClass) = 0;
    // The symbol of the feature (borrowed; valid until the renderer changes),
    // none = not drawn.
    virtual ISymbol* symbolFor(IFeature* feature) = 0;
    // Every symbol the renderer may hand out, for setup and reset.
    virtual std::vector<kv::com::ComPtr<ISymbol>> symbols() = 0;
    // Field names the renderer reads (comma-separated, "" = none).
    virtual std::string requiredFields() = 0;
};

struct ISimpleRenderer : IUnknown {
    static constexpr IID iid = kv::com::guid("{5A3AB662-A057-4ABF-9B2E-1421FACD814F}");
    using Base = IUnknown;

    virtual kv::com::ComPtr<ISymbol> symbol() = 0;
    virtual void setSymbol(ISymbol* symbol) = 0;
    virtual std::string label() = 0;
    virtual void setLabel(const std::string& label) = 0;
};

// The renderer of a layer whose features are notes (a mapnote layer): each
// note shows as the layer's label, drawn as stored, so the note's point
// draws no symbol and the layer has no legend rows of its own.
struct INoteRenderer : IUnknown {
    static constexpr IID iid = kv::com::guid("{2448750A-7F22-4CC1-B748-1DFFBB931FA6}");
    using Base = IUnknown;
};

struct IUniqueValueRenderer : IUnknown {
    static constexpr IID iid = kv::com::guid("{FA4D0D26-51D9-404A-B391-5BCD9F858C04}");
    using Base = IUnknown;

    // One field, or up to three separated by commas: a feature's value is
    // then the texts of its fields joined by kValueFieldSeparator.
    virtual std::string field() = 0;
    virtual void setField(const std::string& name) = 0;
    // Values compare as text (numbers in their shortest form).
    virtual void addValue(const std::string& value, const std::string& label, ISymbol* symbol) = 0;
    virtual void removeAllValues() = 0;
    virtual int32_t valueCount() = 0;
    virtual std::string value(int32_t index) = 0;
    virtual std::string valueLabel(int32_t index) = 0;
    virtual void setValueLabel(int32_t index, const std::string& label) = 0;
    virtual kv::com::ComPtr<ISymbol> valueSymbol(int32_t index) = 0;
    virtual kv::com::ComPtr<ISymbol> defaultSymbol() = 0;
    virtual void setDefaultSymbol(ISymbol* symbol) = 0;
    virtual bool useDefaultSymbol() = 0;
    virtual void setUseDefaultSymbol(bool on) = 0;
    virtual std::string defaultLabel() = 0;
    virtual void setDefaultLabel(const std::string& label) = 0;
};

inline constexpr const char* kValueFieldSeparator = ", ";

// The unique-value renderer of earlier versions, which renderers made by
// other programs may still offer. Adding a layer replaces it by the current
// renderer with the same classes.
struct IUniqueValueRendererOld : IUniqueValueRenderer {
    static constexpr IID iid = kv::com::guid("{155BBEA5-6B49-42E3-A6DC-E7D91AB992C9}");
    using Base = IUniqueValueRenderer;
};

// Class i takes values v with break(i-1) < v <= break(i); class 0 starts at
// the minimum break (inclusive).
struct IClassBreaksRenderer : IUnknown {
    static constexpr IID iid = kv::com::guid("{46FE6170-859A-461A-83A0-C712CD683BD1}");
    using Base = IUnknown;

    virtual std::string field() = 0;
    virtual void setField(const std::string& name) = 0;
    virtual int32_t breakCount() = 0;
    virtual void setBreakCount(int32_t count) = 0;
    virtual double breakValue(int32_t index) = 0;
    virtual void setBreakValue(int32_t index, double value) = 0;
    virtual double minimumBreak() = 0;
    virtual void setMinimumBreak(double value) = 0;
    virtual kv::com::ComPtr<ISymbol> breakSymbol(int32_t index) = 0;
    virtual void setBreakSymbol(int32_t index, ISymbol* symbol) = 0;
    virtual std::string breakLabel(int32_t index) = 0;
    virtual void setBreakLabel(int32_t index, const std::string& label) = 0;
    // Classifies the field's value divided by this field's ("" = the value
    // itself); a feature whose divisor is 0 or no number is in no class.
    virtual std::string normalizationField() = 0;
    virtual void setNormalizationField(const std::string& name) = 0;
};
