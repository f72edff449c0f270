#include "app/CKvDToolBar.h"

#include "app/AppStrings.h"
#include "app/CKestrava3App.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/ControlId.h"

CKvDToolBar::CKvDToolBar(int resourceId, kv::framework::CommandRouter& router, QWidget* parent)
    : QToolBar(parent), resourceId_(resourceId), router_(router)
{
    setObjectName(QStringLiteral("toolbar%1").arg(resourceId));
    kv::framework::setControlId(this, resourceId);
    setIconSize(QSize(16, 16));
}

int CKvDToolBar::CaptionStringId(int resourceId)
{
    switch (resourceId) {
    case 127: return 30519;
    case 128: return 30371;
    case 129: return 30129;
    case 139: return 30517;
    case 140: return 30229;
    case 141: return 30574;
    default: return 0;
    }
}

int CKvDToolBar::RestoreOriginalstate()
{
    CKestrava3App* app = CKestrava3App::theApp();
    const kv::framework::ToolbarResource* res = app ? app->resources().toolbar(resourceId_) : nullptr;
    if (!res) return 0;
    clear();
    kv::framework::buildToolBar(this, *res, router_);
    const int sid = CaptionStringId(resourceId_);
    setWindowTitle(sid ? kv::app::LoadAppString(uint32_t(sid)) : QString());
    return 1;
}

CKvDMenuBar::CKvDMenuBar(kv::framework::CommandRouter& router, QWidget* parent) : QMenuBar(parent), router_(router)
{
    setObjectName(QStringLiteral("menubar59398"));
    kv::framework::setControlId(this, 59398);
}

int CKvDMenuBar::RestoreOriginalstate()
{
    CKestrava3App* app = CKestrava3App::theApp();
    if (!app) return 0;
    const kv::framework::MenuResource menu = app->LoadMenu(127);
    if (menu.items.empty()) return 0;
    clear();
    kv::framework::buildMenuBar(this, menu, router_);
    return 1;
}
