#include "engine/sources/Relate.h"

#include "engine/sources/JoinedFeatureClass.h"

using kv::com::ComPtr;

namespace kv::engine {

RelateBuilderUi& relateBuilderUi()
{
    static RelateBuilderUi ui;
    return ui;
}

ComPtr<IRelate> Relate::build(const std::string& name, IUnknown* item, IUnknown* application)
{
    const RelateBuilderUi& ui = relateBuilderUi();
    return ui ? ui(name, item, application) : ComPtr<IRelate>();
}

std::vector<int32_t> Relate::relatedRows(IFeature* feature)
{
    std::vector<int32_t> out;
    auto table = kv::com::query<ITable>(keyed_.table.get());
    auto featureFields = feature ? feature->fields() : ComPtr<IFields>();
    auto tableFields = table ? table->tableFields() : ComPtr<IFields>();
    if (!featureFields || !tableFields) return out;
    const int32_t own = featureFields->find(keyed_.sourceField);
    const int32_t key = tableFields->find(keyed_.tableField);
    if (own < 0 || key < 0) return out;
    // Keys match as joins match them: whole numbers alike whether stored as integer or real.
    const std::string wanted = JoinedFeatureClass::keyText(feature->value(own));
    auto cursor = table->rows(nullptr);
    for (int32_t position = 0; cursor; ++position) {
        auto row = cursor->nextRow();
        if (!row) break;
        if (JoinedFeatureClass::keyText(row->value(key)) == wanted) out.push_back(position);
    }
    return out;
}

void Relate::Save(pugi::xml_node element)
{
    element.append_attribute("name") = name_.c_str();
    keyed_.save(element);
}

// A relate whose table is missing is kept as stored; it relates no rows.
void Relate::Load(pugi::xml_node element)
{
    name_ = element.attribute("name").as_string();
    keyed_.load(element);
}

}  // namespace kv::engine
