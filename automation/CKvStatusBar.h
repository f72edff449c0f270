#pragma once
// The status bar for automation clients: whether it shows, the texts of its
// panes and a pane's progress bar, which a client drives step by step. A
// pane that the bar does not have is refused; without a main frame the
// members change nothing and answer empty.
#include "automation/AutomationInterfaces.h"
#include "automation/UiObjectInterfaces.h"

namespace kv::automation {

class CKvStatusBar : public kv::com::DispatchObject<CKvStatusBar, IStatusBar, IBusExportable> {
public:
    static const kv::com::DispatchTable<CKvStatusBar>& dispatchTable();
    const kv::com::DispatchTableBase& busTable() override { return dispatchTable(); }
    QString busInterface() override;
    QString busPath() override { return QStringLiteral("/StatusBar"); }

private:
    // The pane a client turned into a progress bar (-1: none).
    int progressPane_ = -1;
};

}  // namespace kv::automation
