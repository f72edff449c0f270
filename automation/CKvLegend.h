#pragma once
// The map contents pane for automation clients: whether it shows, its title,
// rebuilding it for the active map, and the legend patch shapes of the
// settings, handed out only as far as the client made room for them.
#include <vector>

#include <QString>

#include "automation/AutomationInterfaces.h"
#include "automation/UiObjectInterfaces.h"

namespace kv::automation {

class CKvLegend : public kv::com::DispatchObject<CKvLegend, ILegend, IBusExportable> {
public:
    static const kv::com::DispatchTable<CKvLegend>& dispatchTable();
    const kv::com::DispatchTableBase& busTable() override { return dispatchTable(); }
    QString busInterface() override;
    QString busPath() override { return QStringLiteral("/Legend"); }

    // The points x0, y0, x1, y1 ... of a patch shape that fit in room points
    // (room 0 asks only for the size); *count gets the number copied, or the
    // number there is when room is 0. A negative room is refused.
    static std::vector<int32_t> patchPoints(const QString& shape, int32_t room, int32_t* count);
};

}  // namespace kv::automation
