// The proxy password of the settings is never written in the clear, not even
// when it cannot be protected.
#include <QDir>
#include <QFile>

#include "common/text/UserSecret.h"
#include "tests/app/AppTestSupport.h"

TEST_F(AppTest, PasswordThatCannotBeProtectedKeepsTheStoredValue)
{
    custom(true).setString("conectionPassword", "~1:earlier");
    const QString keyPath = kv::text::userSecretKeyPath();
    const QString kept = keyPath + QStringLiteral(".kept");
    QFile::remove(kept);
    const bool hadKey = QFile::exists(keyPath) && QFile::rename(keyPath, kept);
    ASSERT_TRUE(QDir().mkpath(keyPath));  // a folder where the key belongs: no key can be made

    CKestrava3App app;
    app.conectionPassword = QStringLiteral("plain secret");
    app.SaveCustomSettings();
    EXPECT_EQ(custom().getString("conectionPassword").value_or(""), "~1:earlier");
    EXPECT_FALSE(app.startupNotes().isEmpty());

    QDir(keyPath).removeRecursively();
    if (hadKey) QFile::rename(kept, keyPath);

    // With a key the password is stored protected and reads back.
    app.SaveCustomSettings();
    const std::string stored = custom().getString("conectionPassword").value_or("");
    EXPECT_TRUE(kv::text::isProtectedUserSecret(QString::fromStdString(stored)));
    EXPECT_EQ(stored.find("plain secret"), std::string::npos);
    CKestrava3App again;
    again.LoadCustomSettings();
    EXPECT_EQ(again.conectionPassword, QStringLiteral("plain secret"));
}
