// Tools > Options...: the Options sheet on the user's settings.
#include "app/COptionSheet.h"
#include "app/ProxySettings.h"

void RunOptionsSheet(CustomSettings& settings, QWidget* parent, const std::function<void()>& applied)
{
    COptionSheet sheet(settings, SystemProxyServer(), parent);
    // What OK or Apply stored is felt at once: the map view reads its copy
    // of the settings (wheel direction and centre, resizing, new layers).
    QObject::connect(&sheet, &kv::framework::PropertySheet::applied, &sheet, [&applied] {
        if (applied) applied();
    });
    sheet.DoModal();
}
