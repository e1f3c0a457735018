/*
 * Checks the password scramble and the stored login password. EncodePassword gives the same code
 * for the same text and key, so it is compared with known results. modPassword keeps a salted
 * digest in the settings instead, which differs each time and can only be checked through
 * CheckPassword. An older scramble code is still accepted and is turned into a digest at the first
 * successful check. The login key, itself a setting, goes into both.
 */
#include "AppEnvironment.h"
#include "common/SettingsStore.h"
#include "common/modPassword.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct Encoded {
    QString text;
    QString key;
    QString code;
};

// Worked out with a separate implementation of the scramble's steps.
const Encoded kCodes[] = {
    {"", "4857013", "192B-2DD0-FB2F-2A2B"},
    {"secret", "4857013", "3519-1880-1F26-1110"},
    {"Secret", "4857013", "751B-1A60-0128-F312"},
    {"secret", "4857014", "3619-187F-1F26-1110"},
    {"abcdefgh", "4857013", "56FF-E110-BA14-1E11"}, // key starts again at position 1
    {"abcdefghi", "4857013", "1203-2020-1B4B-2E7C"}, // key starts at position 2
    {QString(3000, 'x'), "4857013", "2017-1534-2BAD-3916"}, // sums overflow: steps skipped
    {QString::fromUtf8("pässwörd"), "4857013", "1020-4C1C-1511-2765"},
};

} // namespace

TEST(EncodePassword, GivesTheKnownCodes)
{
    for (const Encoded &c : kCodes) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        EXPECT_EQ(EncodePassword(c.text, c.key), c.code);
    }
}

// Whatever the text, the code has four groups of four digits and three dashes, 19 characters in
// all. The lengths of 40000 and 70000 lie beyond the signed and unsigned 16-bit ranges, and a null
// character counts as text.
TEST(EncodePassword, AlwaysGivesFourGroupsOfUpperCaseHex)
{
    const QRegularExpression shape("^[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}$");
    for (const QString &text : {QString(), QString("a"), QString(40000, QChar(0x263A)), QString(70000, QChar(255)),
                                QString("\t \n"), QString(QChar(0))}) {
        const QString code = EncodePassword(text, "4857013");
        EXPECT_EQ(code.size(), 19);
        EXPECT_TRUE(shape.match(code).hasMatch()) << code.toStdString();
        EXPECT_EQ(code, EncodePassword(text, "4857013"));
    }
}

namespace {

class PasswordTest : public testing::Test {
protected:
    zvtest::AppEnvironment env;
    // Reads the raw setting, so that tests can see the form in which the password is kept.
    QString stored() { return Settings().GetSetting("Settings", "Password"); }
};

} // namespace

TEST_F(PasswordTest, SetVerifyAndClear)
{
    EXPECT_FALSE(modPassword::PasswordIsSet());
    EXPECT_FALSE(modPassword::CheckPassword("")); // nothing set: nothing matches

    ASSERT_TRUE(modPassword::SetPassword("Open Sesame"));
    EXPECT_TRUE(modPassword::PasswordIsSet());
    EXPECT_FALSE(stored().contains("Open Sesame"));
    EXPECT_NE(stored(), EncodePassword("Open Sesame", "4857013")); // not the reversible scramble
    struct Case {
        const char *typed;
        bool match;
    };
    // Case and blanks count, also at the ends, and the beginning of the password is not enough.
    for (const Case &c : {Case{"Open Sesame", true}, Case{"open sesame", false}, Case{"Open Sesame ", false},
                          Case{" Open Sesame", false}, Case{"", false}, Case{"Open", false}}) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(modPassword::CheckPassword(c.typed), c.match);
    }

    ASSERT_TRUE(modPassword::ClearPassword());
    EXPECT_EQ(stored(), "");
    EXPECT_FALSE(modPassword::PasswordIsSet());
    EXPECT_FALSE(modPassword::CheckPassword("Open Sesame"));
}

// A new salt is drawn at each SetPassword, so equal passwords give different stored values.
// Comparing stored values therefore proves nothing.
TEST_F(PasswordTest, TheSamePasswordIsSaltedDifferentlyEachTime)
{
    modPassword::SetPassword("pw");
    const QString first = stored();
    modPassword::SetPassword("pw");
    EXPECT_NE(stored(), first);
    EXPECT_TRUE(modPassword::CheckPassword("pw"));
}

TEST_F(PasswordTest, TheLoginKeyIsASettingAndTakesPartInTheDigest)
{
    EXPECT_EQ(modPassword::LoginKey(), "4857013");
    EXPECT_EQ(Settings().GetSetting("Config", "LoginKey"), "4857013");
    modPassword::SetPassword("pw");
    // The digest was made with the former key, so changing this setting alone makes the right
    // password fail until the key is put back.
    Settings().SaveSetting("Config", "LoginKey", "1111111");
    EXPECT_FALSE(modPassword::CheckPassword("pw"));
    Settings().SaveSetting("Config", "LoginKey", "4857013");
    EXPECT_TRUE(modPassword::CheckPassword("pw"));
}

TEST_F(PasswordTest, AnOlderScrambleCodeStillLetsInAndIsReplacedByADigest)
{
    Settings().SaveSetting("Settings", "Password", EncodePassword("legacy", "4857013"));
    EXPECT_FALSE(modPassword::CheckPassword("Legacy"));
    // A failed attempt must leave the old code in place; only a match may replace it.
    EXPECT_EQ(stored(), EncodePassword("legacy", "4857013"));
    EXPECT_TRUE(modPassword::CheckPassword("legacy"));
    EXPECT_TRUE(stored().startsWith("PBKDF2-SHA256$"));
    // This second check runs against the new digest, proving that the conversion kept the
    // password.
    EXPECT_TRUE(modPassword::CheckPassword("legacy"));
}

TEST_F(PasswordTest, ADigestMadeElsewhereWithTheSameStepsLetsIn)
{
    // PBKDF2-HMAC-SHA256 of the password, salted with bytes 0..15 and the login key, from another
    // implementation of the standard.
    struct Case {
        const char *password;
        const char *stored;
    };
    // The stored form is the method's name, the number of iterations, the salt and the digest,
    // parted by dollar signs. The number is taken from the stored value, so 1000 and 1 both work.
    for (const Case &c :
         {Case{"Open Sesame",
               "PBKDF2-SHA256$1000$AAECAwQFBgcICQoLDA0ODw==$PoC48qQbpLzKLUL7FRJ1CoA1uh0DgCgD1PUcPaWBCfI="},
          Case{"p\u00e4ssw\u00f6rd",
               "PBKDF2-SHA256$1$AAECAwQFBgcICQoLDA0ODw==$Ih4SCN8897msj8i48eWoHpyTyGG0AG/YdHRLhC0lCnI="}}) {
        SCOPED_TRACE(c.password);
        Settings().SaveSetting("Settings", "Password", c.stored);
        EXPECT_TRUE(modPassword::CheckPassword(QString::fromUtf8(c.password)));
        EXPECT_FALSE(modPassword::CheckPassword(QString::fromUtf8(c.password) + "x"));
    }
}

TEST_F(PasswordTest, ADamagedStoredValueMatchesNothing)
{
    // In turn: a count that is no number, an empty salt and digest, no known form at all, and zero
    // iterations.
    for (const char *damaged :
         {"PBKDF2-SHA256$x$y$z", "PBKDF2-SHA256$1000$$", "garbage", "PBKDF2-SHA256$0$AAAA$AAAA"}) {
        SCOPED_TRACE(damaged);
        Settings().SaveSetting("Settings", "Password", damaged);
        EXPECT_FALSE(modPassword::CheckPassword(""));
        // Typing the stored text itself must not match either.
        EXPECT_FALSE(modPassword::CheckPassword(damaged));
    }
}
