#pragma once
// The page layout for automation clients: whether it is the view shown, its
// paper and zoom, its graphics, redrawing it, zooming to the whole page, and
// exporting it as a picture. Without a main frame or page the members change
// nothing and answer empty.
#include "automation/AutomationInterfaces.h"
#include "automation/UiObjectInterfaces.h"

namespace kv::automation {

class CKvLayout : public kv::com::DispatchObject<CKvLayout, ILayout, IBusExportable> {
public:
    static const kv::com::DispatchTable<CKvLayout>& dispatchTable();
    const kv::com::DispatchTableBase& busTable() override { return dispatchTable(); }
    QString busInterface() override;
    QString busPath() override { return QStringLiteral("/Layout"); }
};

}  // namespace kv::automation
