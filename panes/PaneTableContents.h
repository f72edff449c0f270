#pragma once
// The table contents as the panes provide them to the document: the frame's
// "Table Source" pane from when the frame made it until the frame goes (none:
// no table is listed). Installed once when the program starts (see
// InstallTablePane).
#include <QPointer>

#include "document/ITableContents.h"
#include "panes/CWorkSpaceTableBar.h"

namespace kv::panes {

class PaneTableContents : public ITableContents {
public:
    void setPane(CWorkSpaceTableBar* pane) { pane_ = pane; }

    bool available() override;
    void serializeTableSources(XmlNode element, bool loading) override;
    bool insertTableSource(IUnknown* tableSource) override;
    void resetTableContents() override;
    std::vector<kv::com::ComPtr<IUnknown>> listedTableSources() override;
    kv::com::ComPtr<IUnknown> tableSourceControl() override;
    int editTables(int action, bool ask) override;

private:
    QPointer<CWorkSpaceTableBar> pane_;
};

}  // namespace kv::panes
