#pragma once
// The program's snapshot of the fields a layer or stand-alone table shows: the
// display order, names and formatters. Position -2 names the object-identifier
// field of the source.
#include <QString>
#include <cstdint>
#include <vector>

#include "engine/data/IFields.h"
#include "engine/data/ITableSource.h"
#include "platform/com/ComPtr.h"

struct FieldList {
    int32_t hasGeometryField = 0;
    QString geometryFieldName;
    kv::com::ComPtr<IFormatter> geometryFormatter;
    int32_t ordered = 0;
    std::vector<int32_t> fieldToPosition;
    std::vector<int32_t> positionToField;
    std::vector<QString> names;
    std::vector<kv::com::ComPtr<IFormatter>> formatters;
};

// Fills a fresh list from a feature layer (IFeatureLayer, maybe IFieldInfos).
// No layer raises the COM error E_POINTER.
void BuildFieldList(FieldList& list, IUnknown* layer, bool skipNames);
// The same for a stand-alone table given as ITableSource.
void BuildTableFieldList(FieldList& list, ITableSource* source, bool skipNames);

int32_t MapFieldListIndex(const FieldList& list, int32_t position);
QString GetFieldListName(const FieldList& list, int32_t position);
kv::com::ComPtr<IFormatter> GetFieldListFormatter(const FieldList& list, int32_t position);
// The number of displayed fields.
int32_t GetFieldListCount(const FieldList& list);

kv::com::ComPtr<IFields> GetLayerFields(IUnknown* layer);
kv::com::ComPtr<IFields> GetTableFields(IUnknown* tableSource);
// Writes the name of field -2 into name (when given) and returns 1; else
// empties name and returns 0.
int32_t GetShapeFieldName(IFields* fields, QString* name);
