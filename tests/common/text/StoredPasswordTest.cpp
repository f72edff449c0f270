/*
 * Checks the two forms in which a password may be stored: the salted lock made by
 * EncodeStoredPassword, and the older reversible text, which legacyForm rebuilds as test input. A
 * lock can only be checked against, while the older text can be decoded and turned into a lock.
 */
#include <gtest/gtest.h>

#include <QString>

#include "common/text/StoredPassword.h"
#include "common/xml/Base64.h"

namespace {

// The reversible form that documents of earlier versions carry: Base64 of the
// UTF-16LE bytes, then the first and last characters of every complete group
// of three exchanged.
QString legacyForm(const QString& password)
{
    // Example: "a" is the bytes 61 00, in Base64 "YQA=". Exchanging the first and third characters
    // gives "AQY="; the fourth belongs to no complete group of three and stays.
    QByteArray bytes;
    for (QChar c : password) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    std::string text = kv::xml::base64Encode(bytes.constData(), size_t(bytes.size()));
    for (size_t i = 0; i + 3 <= text.size(); i += 3) std::swap(text[i], text[i + 2]);
    return QString::fromStdString(text);
}

TEST(StoredPassword, LockAcceptsOnlyItsPasswordAndHidesIt)
{
    const QString password = QString::fromUtf8("Zürich – 東京");
    const QString lock = EncodeStoredPassword(password);
    ASSERT_FALSE(lock.isEmpty());
    EXPECT_TRUE(kv::text::isProtectedPassword(lock));
    EXPECT_TRUE(CheckStoredPassword(password, lock));
    for (const QString& wrong : {QString(), QString("zürich – 東京"), password + " ", password.left(3)})
        EXPECT_FALSE(CheckStoredPassword(wrong, lock)) << wrong.toStdString();

    // Two locks of one password differ, so comparing stored texts says nothing; only
    // CheckStoredPassword can tell.
    EXPECT_NE(EncodeStoredPassword(password), lock) << "each lock has its own salt";
    EXPECT_EQ(DecodeStoredPassword(lock), lock) << "a protected lock cannot be decoded";
    EXPECT_FALSE(lock.contains(password));
    EXPECT_FALSE(lock.contains(legacyForm(password)));
}

TEST(StoredPassword, EmptyMeansNoLock)
{
    EXPECT_EQ(EncodeStoredPassword(QString()), QString());
    EXPECT_EQ(DecodeStoredPassword(QString()), QString());
    EXPECT_EQ(kv::text::takeOverStoredPassword(QString()), QString());
    // An empty lock accepts nothing, not even the empty password, so callers have to handle "no
    // lock" before they check.
    EXPECT_FALSE(CheckStoredPassword(QString(), QString()));
}

TEST(StoredPassword, LegacyFormIsReadAndTakenOver)
{
    struct Case {
        QString password;
        // Two bytes per character, then four Base64 characters for every three bytes begun:
        // "secret!" is 14 bytes, so 5 groups and 20 characters.
        int storedLength;
    } cases[] = {{"a", 4}, {"abc", 8}, {"secret!", 20}, {QString::fromUtf8("東京"), 8}};
    for (const auto& c : cases) {
        const QString stored = legacyForm(c.password);
        EXPECT_EQ(stored.size(), c.storedLength);
        EXPECT_FALSE(kv::text::isProtectedPassword(stored));
        EXPECT_EQ(DecodeStoredPassword(stored), c.password);
        const QString lock = kv::text::takeOverStoredPassword(stored);
        EXPECT_TRUE(kv::text::isProtectedPassword(lock));
        EXPECT_TRUE(CheckStoredPassword(c.password, lock));
        EXPECT_FALSE(CheckStoredPassword(c.password, stored)) << "a reversible text is no lock to check against";
        EXPECT_EQ(kv::text::takeOverStoredPassword(lock), lock) << "a protected lock is taken unchanged";
    }
    // The text ends at the first character 0; damaged texts decode without harm.
    EXPECT_EQ(DecodeStoredPassword(legacyForm(QString("ab") + QChar(0) + "cd")), "ab");
    // The results are ignored; the calls only have to return.
    for (const char* damaged : {"!", "@@@@@", "A", "===="}) (void)DecodeStoredPassword(damaged);
}

}  // namespace
