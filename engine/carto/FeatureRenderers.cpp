/*
 * Chooses the symbol for a feature and stores the settings behind that choice as XML. prepare
 * turns field names into indexes for one feature class, and symbolFor then works from those
 * indexes for each feature, so prepare has to run first and again after the field or the class
 * changes. One renderer looks up the feature's text in a table of values, another compares a
 * number with a list of upper limits, and the simple one ignores the feature. symbolFor returns a
 * borrowed pointer, null when there is no symbol for the feature.
 */
#include "engine/carto/FeatureRenderers.h"

#include <cmath>

#include "engine/carto/CartoXml.h"
#include "engine/carto/IChartRenderers.h"
#include "engine/data/FieldValue.h"
#include "platform/com/ComError.h"

namespace kv::engine {

template <const CLSID& C, class... I>
kv::com::ComPtr<IUnknown> RendererBase<C, I...>::Copy()
{
    return cartoxml::copyThroughXml(this->identity());
}

// The result is never negative, so callers store it unchecked. The empty name is tested before the
// class, and a class that gives no field list is reported like a missing field.
template <const CLSID& C, class... I>
int32_t RendererBase<C, I...>::resolveField(IFeatureClass* fc, const std::string& name)
{
    if (name.empty()) throw kv::com::ComError(E_INVALIDARG, IFeatureRenderer::iid, "The renderer names no field.");
    if (!fc) throw kv::com::ComError(E_POINTER, IFeatureRenderer::iid, "The renderer has no feature class.");
    auto fields = fc->fields();
    const int32_t index = fields ? fields->find(name) : -1;
    if (index < 0)
        throw kv::com::ComError(E_INVALIDARG, IFeatureRenderer::iid,
                                "The renderer's field \"" + name + "\" does not exist in the layer's data.");
    return index;
}

// The template's members are defined in this .cpp, so other sources can link only against the
// instantiations listed here. A new renderer built on RendererBase needs its own line.
template class RendererBase<CLSID_SimpleRenderer, ISimpleRenderer>;
template class RendererBase<CLSID_NoteRenderer, INoteRenderer>;
template class RendererBase<CLSID_UniqueValueRenderer, IUniqueValueRenderer>;
template class RendererBase<CLSID_ClassBreaksRenderer, IClassBreaksRenderer>;
template class RendererBase<CLSID_ChartRenderer, IChartRenderer>;
template class RendererBase<CLSID_DotDensityRenderer, IDotDensityRenderer>;

// Simple.

std::vector<kv::com::ComPtr<ISymbol>> SimpleRenderer::symbols()
{
    // No symbol gives an empty list rather than a list holding a null pointer.
    if (!symbol_) return {};
    return {symbol_};
}

void SimpleRenderer::Save(pugi::xml_node e)
{
    e.append_attribute("version") = "1.0.0.0";
    e.append_attribute("label") = label_.c_str();
    cartoxml::saveChild(e, "Symbol", symbol_.get());
    dirty_ = false;
}

// Nothing in this renderer sets dirty_, so there is no flag to clear here.
void NoteRenderer::Save(pugi::xml_node e) { e.append_attribute("version") = "1.0.0.0"; }

void SimpleRenderer::Load(pugi::xml_node e)
{
    // Loaded into a local first: if this throws, the old symbol and label stay.
    auto s = cartoxml::loadChildAs<ISymbol>(e, "Symbol");
    symbol_ = s;
    label_ = cartoxml::readText(e, "label");
    dirty_ = false;
}

// Unique values.

UniqueValueRenderer::ValueClass& UniqueValueRenderer::at(int32_t index)
{
    if (index < 0 || index >= valueCount())
        throw kv::com::ComError(E_INVALIDARG, IUniqueValueRenderer::iid,
                                "Value index " + std::to_string(index) + " is out of range.");
    return classes_[static_cast<size_t>(index)];
}

// A value already listed keeps its place and gets the new label and symbol. Adding A, B and A
// again leaves two classes in the order A, B, with A carrying the later symbol.
void UniqueValueRenderer::addValue(const std::string& value, const std::string& label, ISymbol* symbol)
{
    if (auto it = lookup_.find(value); it != lookup_.end()) {
        classes_[it->second].label = label;
        classes_[it->second].symbol = symbol;
    } else {
        // The size before the push is the index the new class will get.
        lookup_.emplace(value, classes_.size());
        classes_.push_back({value, label, kv::com::ComPtr<ISymbol>(symbol)});
    }
    dirty_ = true;
}

void UniqueValueRenderer::removeAllValues()
{
    classes_.clear();
    lookup_.clear();
    dirty_ = true;
}

// Splits field_ at its commas: "STATE,COUNTY" gives substr(0, 5), then from = 6 and the rest of
// the text. Blanks are not trimmed, and an empty part, as in "A,,B" or an empty field_, makes
// resolveField throw.
void UniqueValueRenderer::prepare(IFeatureClass* fc)
{
    fieldIndexes_.clear();
    size_t from = 0;
    for (;;) {
        const size_t comma = field_.find(',', from);
        fieldIndexes_.push_back(resolveField(fc, field_.substr(from, comma - from)));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    if (fieldIndexes_.size() > 3)
        throw kv::com::ComError(E_INVALIDARG, IUniqueValueRenderer::iid,
                                "Unique values are drawn by at most three fields, not \"" + field_ + "\".");
}

// Joins the field texts in the order of field_, so values of several fields must be added with the
// same separator and order to be found. A listed value whose symbol is null returns null, not the
// default. key_ is rewritten by each call, so calls on one renderer must not overlap.
ISymbol* UniqueValueRenderer::symbolFor(IFeature* f)
{
    if (f && !fieldIndexes_.empty()) {
        key_.clear();
        for (size_t i = 0; i < fieldIndexes_.size(); ++i) {
            if (i > 0) key_ += kValueFieldSeparator;
            key_ += toText(f->value(fieldIndexes_[i]));
        }
        if (auto it = lookup_.find(key_); it != lookup_.end()) return classes_[it->second].symbol.get();
    }
    return useDefault_ ? default_.get() : nullptr;
}

std::vector<kv::com::ComPtr<ISymbol>> UniqueValueRenderer::symbols()
{
    std::vector<kv::com::ComPtr<ISymbol>> out;
    for (auto& c : classes_)
        if (c.symbol) out.push_back(c.symbol);
    // Listed even while useDefault_ is off.
    if (default_) out.push_back(default_);
    return out;
}

void UniqueValueRenderer::Save(pugi::xml_node e)
{
    e.append_attribute("version") = "1.0.0.0";
    e.append_attribute("field") = field_.c_str();
    e.append_attribute("useDefault") = useDefault_;
    e.append_attribute("defaultLabel") = defaultLabel_.c_str();
    cartoxml::saveChild(e, "DefaultSymbol", default_.get());
    pugi::xml_node values = e.append_child("Values");
    for (auto& c : classes_) {
        pugi::xml_node v = values.append_child("Value");
        v.append_attribute("value") = c.value.c_str();
        v.append_attribute("label") = c.label.c_str();
        cartoxml::saveChild(v, "Symbol", c.symbol.get());
    }
    dirty_ = false;
}

void UniqueValueRenderer::Load(pugi::xml_node e)
{
    std::vector<ValueClass> classes;
    for (pugi::xml_node v : e.child("Values").children("Value")) {
        // Tests that the attribute exists, not that it has text: value="" is a class of its own.
        if (!v.attribute("value")) cartoxml::fail("<Value> of a unique-value renderer lacks its value.");
        classes.push_back({v.attribute("value").value(), cartoxml::readText(v, "label"),
                           cartoxml::loadChildAs<ISymbol>(v, "Symbol")});
    }
    const bool useDefault = cartoxml::readBool(e, "useDefault", true);
    auto def = cartoxml::loadChildAs<ISymbol>(e, "DefaultSymbol");
    field_ = cartoxml::readText(e, "field");
    defaultLabel_ = cartoxml::readText(e, "defaultLabel", defaultLabel_);
    useDefault_ = useDefault;
    default_ = def;
    // Adding the classes one by one rebuilds lookup_, which is not stored. Both calls set dirty_,
    // so it is cleared only after them.
    removeAllValues();
    for (auto& c : classes) addValue(c.value, c.label, c.symbol.get());
    dirty_ = false;
}

// Class breaks.

ClassBreaksRenderer::Break& ClassBreaksRenderer::at(int32_t index)
{
    if (index < 0 || index >= breakCount())
        throw kv::com::ComError(E_INVALIDARG, IClassBreaksRenderer::iid,
                                "Break index " + std::to_string(index) + " is out of range.");
    return breaks_[static_cast<size_t>(index)];
}

// Shrinking drops the last breaks. Growing appends breaks with value 0 and no symbol, which the
// caller then has to fill.
void ClassBreaksRenderer::setBreakCount(int32_t count)
{
    if (count < 0 || count > 1024)
        throw kv::com::ComError(E_INVALIDARG, IClassBreaksRenderer::iid, "The number of breaks must be 0..1024.");
    breaks_.resize(static_cast<size_t>(count));
    dirty_ = true;
}

void ClassBreaksRenderer::setBreakValue(int32_t index, double value)
{
    // A NaN limit would compare false with every number, and its class would never be chosen.
    if (!std::isfinite(value))
        throw kv::com::ComError(E_INVALIDARG, IClassBreaksRenderer::iid, "A break must be a finite number.");
    at(index).value = value;
    dirty_ = true;
}

void ClassBreaksRenderer::prepare(IFeatureClass* fc)
{
    fieldIndex_ = resolveField(fc, field_);
    normalizationIndex_ = normalization_.empty() ? -1 : resolveField(fc, normalization_);
}

// Takes the first break in list order that is not below the value, so the limits must rise. With
// minimum 0 and breaks 10 and 20, the value 10 gets the first symbol, 10.5 the second, and 25 or
// -1 none.
ISymbol* ClassBreaksRenderer::symbolFor(IFeature* f)
{
    if (!f || fieldIndex_ < 0) return nullptr;
    std::optional<double> v = toNumber(f->value(fieldIndex_));
    if (v && normalizationIndex_ >= 0) {
        const std::optional<double> d = toNumber(f->value(normalizationIndex_));
        // A missing or zero divisor leaves no value, so the feature gets no symbol. Otherwise 50
        // normalized by 200 is classed as 0.25.
        v = d && *d != 0 ? std::optional<double>(*v / *d) : std::nullopt;
    }
    if (!v || *v < minimum_) return nullptr;
    for (auto& b : breaks_)
        if (*v <= b.value) return b.symbol.get();
    return nullptr;
}

std::vector<kv::com::ComPtr<ISymbol>> ClassBreaksRenderer::symbols()
{
    std::vector<kv::com::ComPtr<ISymbol>> out;
    for (auto& b : breaks_)
        if (b.symbol) out.push_back(b.symbol);
    return out;
}

void ClassBreaksRenderer::Save(pugi::xml_node e)
{
    e.append_attribute("version") = "1.0.0.0";
    e.append_attribute("field") = field_.c_str();
    if (!normalization_.empty()) e.append_attribute("normalization") = normalization_.c_str();
    cartoxml::writeDouble(e, "minimum", minimum_);
    pugi::xml_node list = e.append_child("Breaks");
    for (auto& b : breaks_) {
        pugi::xml_node n = list.append_child("Break");
        cartoxml::writeDouble(n, "value", b.value);
        n.append_attribute("label") = b.label.c_str();
        cartoxml::saveChild(n, "Symbol", b.symbol.get());
    }
    dirty_ = false;
}

void ClassBreaksRenderer::Load(pugi::xml_node e)
{
    std::vector<Break> breaks;
    for (pugi::xml_node n : e.child("Breaks").children("Break")) {
        // Without this test the fallback 0 below would pass for a real limit.
        if (!n.attribute("value")) cartoxml::fail("<Break> lacks its value.");
        breaks.push_back({cartoxml::readDouble(n, "value", 0), cartoxml::readText(n, "label"),
                          cartoxml::loadChildAs<ISymbol>(n, "Symbol")});
    }
    const double minimum = cartoxml::readDouble(e, "minimum", 0);
    field_ = cartoxml::readText(e, "field");
    normalization_ = cartoxml::readText(e, "normalization");
    minimum_ = minimum;
    breaks_ = std::move(breaks);
    dirty_ = false;
}

}  // namespace kv::engine
