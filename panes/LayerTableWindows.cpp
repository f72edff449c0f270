#include "panes/CWorkSpaceBar.h"
#include "panes/CKvMapContent.h"

LayerTableWindowServices& layerTableWindowServices()
{
    static LayerTableWindowServices services;
    return services;
}

void CWorkSpaceBar::UpdateTableCaptions(bool editing)
{
    if (const auto& update = layerTableWindowServices().updateCaptions) update(editing);
}

void CWorkSpaceBar::RefreshTableWindows(int mode)
{
    if (const auto& reload = layerTableWindowServices().reloadAll) reload(mode);
}

void CWorkSpaceBar::SaveTableColumnLayouts()
{
    if (const auto& save = layerTableWindowServices().saveColumnLayouts) save();
}
