#include "common/data/DisplayField.h"

#include <QString>

#include "common/data/FieldList.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/IFields.h"
#include "engine/data/ITableSource.h"

using kv::com::ComPtr;

std::string DefaultLabelField(IUnknown* layer)
{
    // A layer that names no display field is labelled by the rule for the others.
    if (auto infos = kv::com::query<IFieldInfos>(layer))
        if (std::string shown = infos->displayField(); !shown.empty()) return shown;
    ComPtr<IFields> fields = GetLayerFields(layer);
    if (!fields) return {};
    std::string named, anyCase, text;
    for (int32_t i = 0; i < fields->count(); ++i) {
        ComPtr<IField> f = fields->field(i);
        if (!f) continue;
        const std::string name = f->name();
        if (name.find("NAME") != std::string::npos) named = name;
        // Data of today writes its field names in lower case ("name", "name_long"):
        // such a field still names the feature better than any other text.
        if (QString::fromStdString(name).contains(QLatin1String("name"), Qt::CaseInsensitive)) anyCase = name;
        if (kv::engine::baseFieldType(f->type()) == kv::engine::kFieldTypeText) text = name;
    }
    if (!named.empty()) return named;
    if (!anyCase.empty()) return anyCase;
    if (!text.empty()) return text;
    ComPtr<IField> first = fields->count() > 0 ? fields->field(0) : ComPtr<IField>();
    return first ? first->name() : std::string();
}
