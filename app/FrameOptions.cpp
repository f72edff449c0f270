// Tools > Options...: the Options sheet on the application's settings.
#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "app/COptionSheet.h"
#include "app/ProxySettings.h"

void RunOptionsSheet(CMainFrame& frame)
{
    CKestrava3App* app = CKestrava3App::theApp();
    if (!app) return;
    COptionSheet sheet(*app, SystemProxyServer(), &frame);
    // What OK or Apply stored is felt at once: the map view reads its copy
    // of the settings (wheel direction and centre, resizing, new layers).
    QObject::connect(&sheet, &kv::framework::PropertySheet::applied, &frame, [app] { app->syncMapViewSettings(); });
    sheet.DoModal();
}
