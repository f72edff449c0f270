#pragma once
// The default styles of new graphics for automation clients: copies of the
// six default symbols (a client that changes one changes only its copy), the
// callout type and the callout margins.
#include "automation/AutomationInterfaces.h"
#include "automation/UiObjectInterfaces.h"

class CGraphicTool;

namespace kv::automation {

class CKvDefaultGraphicsStyle
    : public kv::com::DispatchObject<CKvDefaultGraphicsStyle, IDefaultGraphicsStyle, IBusExportable> {
public:
    static const kv::com::DispatchTable<CKvDefaultGraphicsStyle>& dispatchTable();
    const kv::com::DispatchTableBase& busTable() override { return dispatchTable(); }
    QString busInterface() override;
    QString busPath() override { return QStringLiteral("/DefaultGraphicsStyle"); }
};

}  // namespace kv::automation
