#pragma once
// The map contents as the panes provide them to the document and the map
// view: the frame's "Map" pane from when the frame made it until the frame
// goes (none: nothing to follow or show). Installed once when the program
// starts (see InstallPanes).
#include <QPointer>

#include "document/IMapContents.h"
#include "panes/CWorkSpaceBar.h"

namespace kv::panes {

class PaneMapContents : public IMapContents {
public:
    void setPane(CWorkSpaceBar* pane);

    void contentsLayerAdded(IMap* map, ILayerGroup* group, IMapLayer* layer) override;
    void contentsLayerDeleted(IMap* map, ILayerGroup* group, IMapLayer* layer) override;
    void insertMapFrameNode(IMap* map) override;
    void deleteMapFrameNode(IMap* map) override;
    void serializeCollapseState(XmlNode element, bool loading) override;
    void restoreContentsCollapseState() override;
    void resetContents() override;
    void setContentsMap(IUnknown* target) override;
    kv::com::ComPtr<IUnknown> contentsControl() override;
    void contentsFollowLayers(bool on) override;
    bool contentsDragInProgress() override;
    void contentsMapScale() override;
    void saveTableColumnLayouts() override;
    void applyContentsSettings() override;
    void refreshTableWindows() override;
    void showCoordinateSystemProperties() override;

private:
    CKvMapContent* tree() const;

    QPointer<CWorkSpaceBar> pane_;
};

}  // namespace kv::panes
