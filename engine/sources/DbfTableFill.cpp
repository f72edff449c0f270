#include "engine/sources/DbfTableFill.h"

#include "engine/formats/DataFormats.h"
#include "engine/sources/DbfTableCreator.h"
#include "engine/data/IEditOperation.h"
#include "engine/data/IFeature.h"
#include "engine/data/IWorkspaceEdit.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"

namespace kv::engine {

DbfTableFill fillNewDbfTable(const std::string& path, IFields* fields,
                             const std::function<bool(std::vector<FieldValue>&)>& nextRow,
                             const std::function<bool()>& keepGoing, std::string* error)
{
    auto creator = kv::com::createInstance<IDbfTableCreator>(CLSID_DbfTableCreator);
    auto failed = [&] {
        if (error) *error = creator->errorText();
        return DbfTableFill::Failed;
    };
    if (!creator->createDbfTable(path, fields, 0)) return failed();
    auto rows = creator.query<IEditableDataset>();
    auto session = creator.query<IEditSession>();
    if (!rows || !session || !session->startEdit()) return failed();
    std::vector<FieldValue> values;
    try {
        while (nextRow(values)) {
            kv::com::ComPtr<ITableRow> row = rows->createTableRow();
            for (size_t j = 0; j < values.size(); ++j) row->setValue(int32_t(j), values[j]);
            row->store();
            if (keepGoing && !keepGoing()) {
                // The rows so far are dropped with the session, whose staged
                // table goes with the creator; the empty table the creator
                // made goes too, once no save of it is under way (a removal
                // while the session stands is refused as a save in progress).
                row = nullptr;
                rows = nullptr;
                session = nullptr;
                creator = nullptr;
                dataFormats().byId("dbase")->remove(path, {});
                return DbfTableFill::Cancelled;
            }
        }
    } catch (const kv::com::ComError&) {
        session->endEdit();
        throw;
    }
    session->endEdit();
    if (FAILED(creator->status())) return failed();
    return DbfTableFill::Written;
}

}  // namespace kv::engine
