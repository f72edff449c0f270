#pragma once
// The running program's map view for Python (kvpy.view): the active map's
// layers, its extent, zooming, adding data and selecting features of a layer
// by a where clause, as a late-bound object like
// the other automation objects. Reaches the main frame's view at each call;
// without one its members fail with a message.
#include "automation/AutomationInterfaces.h"

namespace kv::automation::python {

class MapViewFace : public kv::com::DispatchObject<MapViewFace, IDispatch, IBusExportable> {
public:
    static const kv::com::DispatchTable<MapViewFace>& dispatchTable();
    const kv::com::DispatchTableBase& busTable() override { return dispatchTable(); }
    QString busInterface() override;
    // Not published on the bus (the bus has /MapView): an unused path base.
    QString busPath() override { return QStringLiteral("/ActiveView/"); }
};

}  // namespace kv::automation::python
