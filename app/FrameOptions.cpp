// Tools > Options...: the Options sheet on the application's settings.
#include "app/CMainFrame.h"
#include "app/COptionSheet.h"
#include "app/ProxySettings.h"

void RunOptionsSheet(CMainFrame& frame)
{
    COptionSheet sheet(frame.programParts().settings, SystemProxyServer(), &frame);
    // What OK or Apply stored is felt at once: the map view reads its copy
    // of the settings (wheel direction and centre, resizing, new layers).
    QObject::connect(&sheet, &kv::framework::PropertySheet::applied, &frame, [&frame] { Q_EMIT frame.optionsApplied(); });
    sheet.DoModal();
}
