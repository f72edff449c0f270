// The program's event dispatch: an error that a handler raises and nothing
// caught stops there. The user is told in words with the result code behind
// Details, and the dispatch goes on with the next event.
#include <gtest/gtest.h>

#include <QEvent>
#include <QObject>
#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/com/ComError.h"
#include "platform/com/Unknown.h"
#include "platform/framework/EventApplication.h"
#include "platform/framework/UiSeam.h"

using namespace kv::framework;

namespace {

// A receiver whose handler fails on the user event with the error it is given.
class FailingReceiver : public QObject {
public:
    std::function<void()> fail;
    int handled = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User) return QObject::event(e);
        ++handled;
        if (fail) fail();
        return true;
    }
};

}  // namespace

TEST(EventApplication, AnErrorEscapingAHandlerIsToldInWordsAndTheNextEventIsDelivered)
{
    ScopedResponders responders;
    std::vector<MessageRequest> asked;
    UiSeam::setMessageResponder([&](const MessageRequest& r) {
        asked.push_back(r);
        return int(IDOK);
    });
    FailingReceiver receiver;
    QEvent event(QEvent::User);

    receiver.fail = [] { throw kv::com::ComError(E_INVALIDARG, IUnknown::iid, "Field index out of range"); };
    bool delivered = true;
    EXPECT_NO_THROW(delivered = EventApplication::Deliver(&receiver, &event));
    EXPECT_FALSE(delivered);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].text.startsWith(QStringLiteral("Field index out of range"))) << asked[0].text.toStdString();
    EXPECT_TRUE(asked[0].details.contains(QStringLiteral("0x80070057"))) << asked[0].details.toStdString();
    EXPECT_EQ(asked[0].flags & 0xF0, unsigned(MB_ICONERROR));

    // The same failure again at once (a paint handler repainting behind the
    // box) is not asked about twice.
    EXPECT_NO_THROW(EventApplication::Deliver(&receiver, &event));
    EXPECT_EQ(asked.size(), 1u);

    // Another failure is; one that carries no result code gets the general one.
    receiver.fail = [] { throw std::runtime_error("The disk is full"); };
    EXPECT_NO_THROW(EventApplication::Deliver(&receiver, &event));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[1].text.startsWith(QStringLiteral("The disk is full")));
    EXPECT_TRUE(asked[1].details.contains(QStringLiteral("0x80004005"))) << asked[1].details.toStdString();

    // A handler that succeeds is delivered to as ever.
    receiver.fail = nullptr;
    EXPECT_TRUE(EventApplication::Deliver(&receiver, &event));
    EXPECT_EQ(receiver.handled, 4);
    EXPECT_EQ(asked.size(), 2u);
}
