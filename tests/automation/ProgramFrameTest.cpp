// The running program's main frame and its automation clients: a close asked
// for while the program still starts (a client's Exit, the window's close
// button) is neither carried out under the start-up's feet nor forgotten, and
// switching between the map and the page tells the document's clients.
#include <QCoreApplication>
#include <QPointer>

#include <vector>

#include "app/WithoutAutomation.h"
#include "automation/AutomationObjects.h"
#include "document/EventSink.h"
#include "tests/app/AppTestSupport.h"

namespace {
// The program's start-up without a server on the session bus of whoever runs the tests.
struct NoBusServer {
    WithoutAutomation none;
    kv::framework::ScopedInterface<IAutomationServer> inPlace{automationServerSlot(), none};
};
}  // namespace

TEST_F(AppTest, ACloseAskedDuringStartupIsCarriedOutWhenStartupEnds)
{
    const NoBusServer noServer;
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    QPointer<CMainFrame> frame = app.mainFrame();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(frame->isVisible());

    frame->startupFinished = false;
    ExitAskingServer clients([](int) { return false; });
    EXPECT_FALSE(frame->close());
    QCoreApplication::processEvents();
    EXPECT_EQ(clients.asked, 0);
    ASSERT_TRUE(frame && frame->isVisible());

    app.FinishStartup();
    QCoreApplication::processEvents();
    EXPECT_EQ(clients.asked, 1);
    EXPECT_TRUE(!frame || !frame->isVisible());
    app.ExitInstance();
}

TEST_F(AppTest, SwitchingBetweenMapAndPageTellsTheDocumentsClients)
{
    const NoBusServer noServer;
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    ASSERT_TRUE(frame);
    auto doc = kv::automation::AutomationObjects::program().documentObject();
    ASSERT_TRUE(doc);
    std::vector<DISPID> got;
    auto sink = kv::com::make<EventSink<_IDualDocumentEvents>>([&](DISPID id, DISPPARAMS*) { got.push_back(id); });
    uint32_t cookie = 0;
    ASSERT_EQ(doc->events().Advise(sink->identity(), &cookie), S_OK);
    frame->OnLayoutView();
    frame->OnLayoutView();  // shown already: no switch, no event
    frame->OnMapView();
    EXPECT_EQ(got, (std::vector<DISPID>{5, 5}));
    doc->events().Unadvise(cookie);
    app.ExitInstance();
}
