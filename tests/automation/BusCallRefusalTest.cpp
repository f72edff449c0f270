// A bus call that would change the document arrives while the interface
// thread waits in a loop of its own (an export drawn strip by strip, data
// read on another thread) or a menu is open: it is refused, as while a window
// waits for the user, and the document stays as it was.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QApplication>
#include <QDBusMessage>
#include <QMenu>

#include "automation/AutomationObjects.h"
#include "automation/BusServer.h"
#include "automation/DispatchBusObject.h"
#include "automation/ObjectFaces.h"
#include "platform/framework/InterfaceThreadWait.h"
#include "tests/document/DocumentFixtures.h"

using namespace kv::automation;

namespace {

struct BusCallRefusal : kv::test::ShownViewFixture {
    AutomationObjects objects;

    void SetUp() override
    {
        ShownViewFixture::SetUp();
        objects.setDocumentSource([this] { return doc.get(); });
    }
};

TEST_F(BusCallRefusal, ChangesWaitWhileTheInterfaceThreadWaitsForItsOwnWork)
{
    // No bus and no client to follow: the replies go nowhere; what the calls
    // did shows on the document.
    BusServer server(objects, QDBusConnection(QStringLiteral("kv-no-bus")));
    const QString iface = QStringLiteral("org.kestrava.Kestrava3.Document");
    DispatchBusObject document(
        server, [this] { return kv::com::ComPtr<IDispatch>(objects.documentObject()); }, CKvDoc::dispatchTable(), iface);
    const auto setModified = [&](bool on) {
        QDBusMessage call = QDBusMessage::createMethodCall(QString(), QStringLiteral("/Document"),
                                                           iface, QStringLiteral("SetModified"));
        call << QVariant(on);
        EXPECT_TRUE(document.handleMessage(call, QDBusConnection(QStringLiteral("kv-no-bus"))));
    };
    doc->SetModifiedFlag(false);
    {
        const kv::framework::InterfaceThreadWait exporting(QStringLiteral("exporting the map"));
        {
            // Nested waits (a read inside an export's step) hold it too.
            const kv::framework::InterfaceThreadWait reading(QStringLiteral("reading rivers.geojson"));
            EXPECT_EQ(kv::framework::InterfaceThreadWait::current(), QStringLiteral("reading rivers.geojson"));
            setModified(true);
            EXPECT_FALSE(doc->IsModified());
        }
        EXPECT_EQ(kv::framework::InterfaceThreadWait::current(), QStringLiteral("exporting the map"));
        setModified(true);
        EXPECT_FALSE(doc->IsModified());
    }
    EXPECT_TRUE(kv::framework::InterfaceThreadWait::current().isEmpty());
    // A context menu the user has open (its entries act on what it was opened for).
    {
        QMenu menu;
        menu.addAction(QStringLiteral("Remove"));
        menu.popup(QPoint(10, 10));
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::activePopupWidget(), &menu);
        setModified(true);
        EXPECT_FALSE(doc->IsModified());
        menu.close();
        QCoreApplication::processEvents();
    }
    // Once the wait has ended and the menu closed the same call goes through.
    setModified(true);
    EXPECT_TRUE(doc->IsModified());
}

}  // namespace
