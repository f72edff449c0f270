/*
 * Enters the data module's classes in the process-wide ClassRegistry, each under its CLSID, and
 * then has the file geodatabase module add its own. Four of them, the table source, number format,
 * join and relate, are entered as persistable.
 */
#include "engine/sources/DataClasses.h"

#include "engine/sources/DbfTableCreator.h"
#include "engine/expressions/ExpressionEvaluator.h"
#include "engine/formats/IGdbWorkspace.h"
#include "engine/sources/Join.h"
#include "engine/data/NumberFormat.h"
#include "engine/sources/Relate.h"
#include "engine/data/RowSet.h"
#include "engine/sources/TableSource.h"
#include "engine/data/WorkspaceEdit.h"
#include "platform/com/ClassRegistry.h"

namespace kv::engine {

void registerDataClasses()
{
    // This must be a reference: the entries have to land in the shared registry, not in a copy of
    // it.
    auto& r = kv::com::ClassRegistry::instance();
    r.registerClass<TableSource>(CLSID_TableSource, "", kv::com::ClassPersistable);
    r.registerClass<WorkspaceEdit>(CLSID_WorkspaceEdit, "");
    r.registerClass<DbfTableCreator>(CLSID_DbfTableCreator, "");
    r.registerClass<NumberFormat>(CLSID_NumberFormat, "", kv::com::ClassPersistable);
    r.registerClass<ExpressionEvaluator>(CLSID_ExpressionEvaluator, "");
    r.registerClass<Join>(CLSID_Join, "", kv::com::ClassPersistable);
    r.registerClass<Relate>(CLSID_Relate, "", kv::com::ClassPersistable);
    r.registerClass<RowSet>(CLSID_RowSet, "");
    // Documents hold the group layers of file geodatabases.
    registerFileGeodatabaseClasses();
}

}  // namespace kv::engine
