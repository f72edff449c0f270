/*
 * Holds the settings of each renderer next to the lookup state derived from them. The settings are
 * what Save writes and Load reads; field indexes come from prepare and are valid only for the
 * feature class it was given. The shared base supplies class identity, copying, field lookup and
 * the dirty flag, which the renderers with settings clear in Save and Load.
 */
#pragma once
// Feature renderers: one symbol, a symbol per value, a symbol per class of
// values.
#include <unordered_map>
#include <vector>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IFeatureRenderer.h"
#include "engine/persist/ObjectCopy.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/ComObject.h"
#include "platform/com/Persist.h"

namespace kv::engine {

// Joins a renderer's own interface to the ones for drawing, persistence and copying. Clsid is what
// GetClassID reports, so it must be the id under which the derived class is registered.
template <const CLSID& Clsid, class... Ifaces>
class RendererBase : public kv::com::ComObject<IFeatureRenderer, Ifaces..., IPersist, IPersistXML, IObjectCopy> {
public:
    HRESULT GetClassID(CLSID* out) override
    {
        if (!out) return E_POINTER;
        *out = Clsid;
        return S_OK;
    }
    // S_FALSE is a success code too, so callers must compare with S_OK instead of using SUCCEEDED.
    HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
    kv::com::ComPtr<IUnknown> Copy() override;

protected:
    // Index of a field of the class; E_INVALIDARG naming the field when absent.
    static int32_t resolveField(IFeatureClass* fc, const std::string& name);
    bool dirty_ = false;
};

class SimpleRenderer : public RendererBase<CLSID_SimpleRenderer, ISimpleRenderer> {
public:
    void prepare(IFeatureClass*) override {}
    // The pointer is borrowed: it stays good only while this renderer or another owner holds the
    // symbol, and setSymbol may release it.
    ISymbol* symbolFor(IFeature*) override { return symbol_.get(); }
    std::vector<kv::com::ComPtr<ISymbol>> symbols() override;
    std::string requiredFields() override { return {}; }

    kv::com::ComPtr<ISymbol> symbol() override { return symbol_; }
    void setSymbol(ISymbol* s) override
    {
        symbol_ = s;
        dirty_ = true;
    }
    std::string label() override { return label_; }
    void setLabel(const std::string& l) override
    {
        label_ = l;
        dirty_ = true;
    }

    void Load(pugi::xml_node e) override;
    void Save(pugi::xml_node e) override;

private:
    kv::com::ComPtr<ISymbol> symbol_;
    std::string label_;
};

// Draws nothing: a mapnote layer's notes are its labels.
class NoteRenderer : public RendererBase<CLSID_NoteRenderer, INoteRenderer> {
public:
    void prepare(IFeatureClass*) override {}
    ISymbol* symbolFor(IFeature*) override { return nullptr; }
    std::vector<kv::com::ComPtr<ISymbol>> symbols() override { return {}; }
    std::string requiredFields() override { return {}; }

    void Load(pugi::xml_node) override {}
    void Save(pugi::xml_node e) override;
};

class UniqueValueRenderer : public RendererBase<CLSID_UniqueValueRenderer, IUniqueValueRenderer> {
public:
    void prepare(IFeatureClass* featureClass) override;
    ISymbol* symbolFor(IFeature* feature) override;
    std::vector<kv::com::ComPtr<ISymbol>> symbols() override;
    // May be a comma-separated list already, since prepare splits the same text.
    std::string requiredFields() override { return field_; }

    std::string field() override { return field_; }
    void setField(const std::string& name) override
    {
        field_ = name;
        dirty_ = true;
    }
    void addValue(const std::string& value, const std::string& label, ISymbol* symbol) override;
    void removeAllValues() override;
    int32_t valueCount() override { return static_cast<int32_t>(classes_.size()); }
    std::string value(int32_t index) override { return at(index).value; }
    std::string valueLabel(int32_t index) override { return at(index).label; }
    void setValueLabel(int32_t index, const std::string& label) override { at(index).label = label; }
    kv::com::ComPtr<ISymbol> valueSymbol(int32_t index) override { return at(index).symbol; }
    kv::com::ComPtr<ISymbol> defaultSymbol() override { return default_; }
    void setDefaultSymbol(ISymbol* s) override
    {
        default_ = s;
        dirty_ = true;
    }
    bool useDefaultSymbol() override { return useDefault_; }
    void setUseDefaultSymbol(bool on) override
    {
        useDefault_ = on;
        dirty_ = true;
    }
    std::string defaultLabel() override { return defaultLabel_; }
    void setDefaultLabel(const std::string& l) override
    {
        defaultLabel_ = l;
        dirty_ = true;
    }

    void Load(pugi::xml_node e) override;
    void Save(pugi::xml_node e) override;

private:
    // For several fields, value is their joined text, exactly as symbolFor builds it.
    struct ValueClass {
        std::string value;
        std::string label;
        kv::com::ComPtr<ISymbol> symbol;
    };
    // Throws E_INVALIDARG for an index outside 0..valueCount()-1. The reference lasts until
    // classes_ next grows or is cleared.
    ValueClass& at(int32_t index);

    std::string field_;
    std::vector<ValueClass> classes_;
    // Index into classes_ by value. The two must change together: removing or moving a single
    // class would shift the positions stored here.
    std::unordered_map<std::string, size_t> lookup_;
    kv::com::ComPtr<ISymbol> default_;
    bool useDefault_ = true;
    std::string defaultLabel_ = "<all other values>";
    // Filled by prepare, one to three entries in the order of field_. While it is empty, symbolFor
    // can only give the default symbol.
    std::vector<int32_t> fieldIndexes_;
    std::string key_;  // reused for the joined texts of several fields
};

class ClassBreaksRenderer : public RendererBase<CLSID_ClassBreaksRenderer, IClassBreaksRenderer> {
public:
    void prepare(IFeatureClass* featureClass) override;
    ISymbol* symbolFor(IFeature* feature) override;
    std::vector<kv::com::ComPtr<ISymbol>> symbols() override;
    // Both fields are needed to draw, for example "POP,AREA" for a field POP normalized by AREA.
    std::string requiredFields() override { return normalization_.empty() ? field_ : field_ + "," + normalization_; }

    std::string field() override { return field_; }
    void setField(const std::string& name) override
    {
        field_ = name;
        dirty_ = true;
    }
    int32_t breakCount() override { return static_cast<int32_t>(breaks_.size()); }
    void setBreakCount(int32_t count) override;
    double breakValue(int32_t index) override { return at(index).value; }
    void setBreakValue(int32_t index, double value) override;
    double minimumBreak() override { return minimum_; }
    // Values below this get no symbol; a value equal to it falls in the first class whose limit it
    // does not exceed.
    void setMinimumBreak(double value) override
    {
        minimum_ = value;
        dirty_ = true;
    }
    kv::com::ComPtr<ISymbol> breakSymbol(int32_t index) override { return at(index).symbol; }
    void setBreakSymbol(int32_t index, ISymbol* s) override
    {
        at(index).symbol = s;
        dirty_ = true;
    }
    std::string breakLabel(int32_t index) override { return at(index).label; }
    void setBreakLabel(int32_t index, const std::string& l) override
    {
        at(index).label = l;
        dirty_ = true;
    }
    std::string normalizationField() override { return normalization_; }
    void setNormalizationField(const std::string& name) override
    {
        normalization_ = name;
        dirty_ = true;
    }

    void Load(pugi::xml_node e) override;
    void Save(pugi::xml_node e) override;

private:
    // value is the inclusive upper limit of the class. The lower limit is not stored: it is the
    // previous break's value, itself excluded, or minimum_ for the first break.
    struct Break {
        double value = 0;
        std::string label;
        kv::com::ComPtr<ISymbol> symbol;
    };
    Break& at(int32_t index);

    std::string field_, normalization_;
    std::vector<Break> breaks_;
    double minimum_ = 0;
    // -1 means unresolved for the first, which makes symbolFor return null, and no normalization
    // for the second, which leaves the value undivided.
    int32_t fieldIndex_ = -1, normalizationIndex_ = -1;
};

}  // namespace kv::engine
