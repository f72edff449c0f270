#pragma once
// Adding and deleting fields of a layer's class or a stand-alone table, and
// turning fields off, as the field commands of both table windows do it: the
// messages the user sees and what happens to the field display settings.
#include <QString>
#include <string>

#include "engine/data/IFields.h"
#include "engine/data/ITableSource.h"
#include "platform/com/ComPtr.h"

class QWidget;

namespace kv::tables {

// What a field command works on.
struct FieldSource {
    // Parent of the messages.
    QWidget* window = nullptr;
    // The class or table whose fields change (it answers IFieldsAlter).
    kv::com::ComPtr<IUnknown> dataset;
    kv::com::ComPtr<IFields> fields;
    // The display settings kept with the layer or table; may be none.
    kv::com::ComPtr<IFieldInfos> infos;
    // The data's path or name, for messages.
    QString dataName;
};

// Runs Add Field and adds the field described; true when it was added (the
// caller reloads with rebuilt columns). The new field's display entry takes
// the alias typed.
bool RunAddField(const FieldSource& source);

// Asks, then deletes field `field` (an index of the fields); true when it
// was deleted. Nothing is changed when the user says No; the question says
// that the deletion cannot be undone.
bool RunDeleteField(const FieldSource& source, int32_t field);

// The type code of an object value (geometry, binary object) that Delete
// Field leaves alone.
bool IsObjectFieldType(int32_t type);

// The names of the fields of a collection (the key field not included).
QStringList FieldNames(IFields* fields);

}  // namespace kv::tables
