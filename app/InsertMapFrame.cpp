// Edit > Insert > Map Frame...: a new empty map with a name no frame met on
// the way has, added to the map view as the active frame.
#include "app/AppStrings.h"
#include "app/CMainFrame.h"
#include "document/CKestrava3View.h"
#include "engine/carto/CartoClassIds.h"
#include "platform/com/Activation.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

QString NextMapFrameName(const QString& base, const std::vector<QString>& names)
{
    // One pass: a frame is compared again after a clash, frames already passed
    // are not (so "base 2" before "base" leaves "base 2" as the answer).
    QString candidate = base;
    int n = 2;
    for (size_t i = 0; i < names.size();) {
        if (names[i] == candidate) {
            candidate = base + QString::number(n++);
            continue;
        }
        ++i;
    }
    return candidate;
}

void CMainFrame::OnInsertMapFrame()
{
    CKestrava3View* view = mapViewWnd();
    if (!view) return;
    std::vector<QString> names;
    for (int i = 0; i < view->frameCount(); ++i)
        if (auto naming = view->GetMapFrameMap(i).query<IMapNaming>()) names.push_back(QString::fromStdString(naming->name()));
    auto naming = kv::com::createInstance<IMapNaming>(kv::engine::CLSID_Map);
    naming->setName(NextMapFrameName(kv::app::LoadAppString(IDS_NEW_LAYERS), names).toStdString());
    auto map = naming.query<IMap>();
    view->AddMapFrame(map.get(), true);
    view->ActivateMapFrame(map.get(), true);
}

void CMainFrame::registerInsertMapFrame()
{
    onCommand(ID_INSERT_MAP_FRAME, [this] { OnInsertMapFrame(); });
    onUpdate(ID_INSERT_MAP_FRAME, [this](kv::framework::CmdUI& ui) { ui.Enable(mapViewWnd() != nullptr); });
}
