// Puts the automation server into the program: the application starts,
// registers and stops it through IAutomationServer; the document's and the map
// view's events reach the automation objects, and the frame asks the
// clients through the server whether the program may end.
#include <charconv>
#include <memory>

#include <QCoreApplication>
#include <QDBusConnection>

#include "app/IAutomationServer.h"
#include "automation/AutomationObjects.h"
#include "automation/BusServer.h"
#include "automation/InstallAutomation.h"
#include "automation/ProgramEvents.h"
#include "automation/ServerRegistration.h"

namespace kv::automation {
namespace {

constexpr int kDefaultIdleMs = 60000;

std::unique_ptr<BusServer>& runningServer()
{
    static std::unique_ptr<BusServer> server;
    return server;
}

// How long a program started for clients waits for the first one.
int idleMs()
{
    const QByteArray text = qgetenv("KESTRAVA_AUTOMATION_IDLE_MS");
    int ms = 0;
    const auto [end, ec] = std::from_chars(text.constData(), text.constData() + text.size(), ms);
    return ec == std::errc() && end == text.constData() + text.size() && ms > 0 ? ms : kDefaultIdleMs;
}

bool startServer(bool serverOnly, QString* why)
{
    auto& server = runningServer();
    if (server) return true;
    server = std::make_unique<BusServer>(AutomationObjects::program(), QDBusConnection::sessionBus());
    if (!server->start(why)) {
        server.reset();
        return false;
    }
    if (serverOnly) {
        server->answerPromptsForClients();
        QObject::connect(server.get(), &BusServer::lastClientGone, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        server->endWhenUnused(idleMs());
    }
    return true;
}

// The server on the session bus, as the application starts and stops it.
class AutomationServer final : public IAutomationServer {
public:
    bool start(bool serverOnly, QString* why) override { return startServer(serverOnly, why); }
    bool registerServer(bool reg, QString* why) override
    {
        return registerAutomationServer(reg, QCoreApplication::applicationFilePath(), why);
    }
    void stop() override { runningServer().reset(); }
    bool clientsCancelExit() override { return AutomationObjects::program().application()->fireBeforeExit(); }
};

}  // namespace

void installAutomation()
{
    static AutomationServer server;
    automationServerSlot().install(server);
    static bool framesHooked = false;
    if (!framesHooked) {
        framesHooked = true;
        // The document's and the map view's events reach the automation objects.
        static ProgramEvents events;
        automationEventsSlot().install(events);
    }
}

namespace {
const bool automationInstalled = [] {
    installAutomation();
    return true;
}();
}  // namespace

}  // namespace kv::automation
