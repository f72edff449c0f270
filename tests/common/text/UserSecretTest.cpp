/*
 * Checks that a text protected for storage comes back unchanged, that its stored form is
 * recognizable yet shows none of the text, and that a changed or cut value yields nothing at all.
 * The tests use the real key file on disk, which the first one expects under KESTRAVA_HOME and
 * inspects with stat.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>

#include "common/text/UserSecret.h"

namespace {

TEST(UserSecret, RoundTripsAndKeepsTheKeyPrivate)
{
    const QString secret = QString::fromUtf8("proxy–pässwörd 東京");
    const QString stored = kv::text::protectUserSecret(secret);
    ASSERT_TRUE(kv::text::isProtectedUserSecret(stored));
    EXPECT_FALSE(stored.contains("proxy"));
    EXPECT_NE(kv::text::protectUserSecret(secret), stored) << "a fresh nonce every time";
    EXPECT_EQ(kv::text::unprotectUserSecret(stored), secret);

    const QString keyPath = kv::text::userSecretKeyPath();
    EXPECT_TRUE(keyPath.startsWith(qEnvironmentVariable("KESTRAVA_HOME") + "/config/"));
    struct stat st {};
    // ASSERT rather than EXPECT, because st holds nothing worth comparing if the call fails.
    ASSERT_EQ(stat(QFile::encodeName(keyPath).constData(), &st), 0);
    // The mask drops the file type bits, so only the permissions are compared.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);

    // A key file that others could read is tightened before use.
    chmod(QFile::encodeName(keyPath).constData(), 0644);
    EXPECT_EQ(kv::text::unprotectUserSecret(stored), secret);
    ASSERT_EQ(stat(QFile::encodeName(keyPath).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(UserSecret, PlainOldValuesPassAndDamagedOnesFail)
{
    EXPECT_EQ(kv::text::unprotectUserSecret("plain-old"), QString("plain-old"));
    EXPECT_EQ(kv::text::protectUserSecret(QString()), QString());

    QString stored = kv::text::protectUserSecret("secret");
    // A character in the middle carries six whole bits, so any change counts.
    const int middle = stored.size() / 2;
    // The nonce makes the character here differ from run to run, so the replacement depends on it:
    // an 'A' becomes 'z', anything else becomes 'A'.
    stored[middle] = stored[middle] == 'A' ? 'z' : 'A';
    EXPECT_EQ(kv::text::unprotectUserSecret(stored), std::nullopt) << "tampering is detected";
    for (const char* damaged : {"~1:", "~1:!!!!", "~1:AAAA", "~1:Zm9v"})
        EXPECT_EQ(kv::text::unprotectUserSecret(damaged), std::nullopt) << damaged;
}

}  // namespace
