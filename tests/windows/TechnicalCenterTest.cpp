// Help > Online Technical Center opens the technical-resources site in the
// desktop's browser, and only a web address that the installation records.
#include <gtest/gtest.h>

#include <QAction>

#include "platform/framework/CommandRouter.h"
#include "platform/framework/UiSeam.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryKey.h"
#include "resources/ids/Ids.h"
#include "tests/app/ShownProgram.h"
#include "tests/windows/FakeUrlHandler.h"

using namespace kv::registry;

TEST(TechnicalCenter, TheCommandOpensTheRecordedWebAddressAndRefusesAnythingElse)
{
    // Clears whatever record exists, so the first trigger meets none.
    RegDeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Morvanta\\Kestrava Desktop");
    kv::test::ShownProgram program;
    ASSERT_TRUE(program.start());
    // Collects the addresses the command opens; the checks read them from its list.
    kv::test::FakeUrlHandler browser;
    kv::framework::ScopedResponders responders;
    std::vector<QString> messages;
    // Answers at once, so a refusal does not wait for a user, and keeps the text for the checks.
    kv::framework::UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& m) {
        messages.push_back(m.text);
        return int(kv::framework::IDOK);
    });
    QAction* command = program.frame->router()->action(kv::ids::ID_HELP_ONLINE_TECHNICAL_CENTER);
    ASSERT_TRUE(command);
    ASSERT_TRUE(program.enabled(kv::ids::ID_HELP_ONLINE_TECHNICAL_CENTER));

    // Without a record of the installation: the product's own site.
    command->trigger();
    ASSERT_EQ(browser.opened.size(), 1u);
    EXPECT_EQ(browser.opened[0].scheme(), QStringLiteral("https"));
    EXPECT_FALSE(browser.opened[0].host().isEmpty());
    EXPECT_TRUE(messages.empty());

    // One web address and three records that a desktop could open or run but that are no web
    // address: a file, a script and a bare path.
    const struct {
        const char* recorded;
        bool opened;
    } cases[] = {
        {"https://help.example.org/kestrava", true},
        {"file:///bin/sh", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
    };
    for (const auto& c : cases) {
        // Written while the program runs, so the command has to read the record at each trigger
        // and not once at the start.
        Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Morvanta\\Kestrava Desktop").setString("TechnicalCenter", c.recorded);
        // Both lists start empty in each case, so the counts belong to this trigger alone.
        browser.opened.clear();
        messages.clear();
        command->trigger();
        if (c.opened) {
            ASSERT_EQ(browser.opened.size(), 1u) << c.recorded;
            EXPECT_EQ(browser.opened[0], QUrl(QString::fromLatin1(c.recorded)));
            EXPECT_TRUE(messages.empty()) << c.recorded;
        } else {
            EXPECT_TRUE(browser.opened.empty()) << c.recorded;
            ASSERT_EQ(messages.size(), 1u) << c.recorded;
            // The refusal must quote the record, so the user can see what was not opened.
            EXPECT_TRUE(messages[0].contains(QString::fromLatin1(c.recorded))) << messages[0].toStdString();
        }
    }
    // Removes the last case's refused record, so it does not outlive the test.
    RegDeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Morvanta\\Kestrava Desktop");
}
