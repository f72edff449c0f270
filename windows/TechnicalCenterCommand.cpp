// Help > Online Technical Center: the maker's technical-resources site in the
// desktop's browser. The installation may record another address (value
// "TechnicalCenter" of its key); whatever is recorded goes through the same
// allow-list as a feature's hyperlink, so only a web address is opened.
#include <QString>

#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "platform/framework/CmdUI.h"
#include "platform/registry/RegistryKey.h"
#include "platform/registry/SettingsKeys.h"
#include "resources/ids/Ids.h"
#include "windows/HyperlinkOpening.h"

namespace {

constexpr const char* kTechnicalCenterDefault = "https://www.morvanta.com/support/";

QString technicalCenterAddress()
{
    using namespace kv::registry;
    const auto stored = Key::open(HKEY_LOCAL_MACHINE, kv::registry::keys::kProduct).getString("TechnicalCenter");
    if (stored && !QString::fromStdString(*stored).trimmed().isEmpty()) return QString::fromStdString(*stored);
    return QString::fromLatin1(kTechnicalCenterDefault);
}

void installTechnicalCenter(CMainFrame& frame)
{
    frame.onCommand(kv::ids::ID_HELP_ONLINE_TECHNICAL_CENTER,
                    [&frame] { kv::windows::OpenHyperlink(technicalCenterAddress(), &frame); });
    frame.onUpdate(kv::ids::ID_HELP_ONLINE_TECHNICAL_CENTER, [](kv::framework::CmdUI& ui) { ui.Enable(true); });
}

const bool technicalCenterRegistered = [] {
    QObject::connect(&framePanes(), &FramePanes::created, &installTechnicalCenter);
    return true;
}();

}  // namespace
