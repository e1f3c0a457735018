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
    {"abcdefgh", "4857013", "56FF-E110-BA14-1E11"},     // key starts again at position 1
    {"abcdefghi", "4857013", "1203-2020-1B4B-2E7C"},    // key starts at position 2
    {QString(3000, 'x'), "4857013", "2017-1534-2BAD-3916"},   // sums overflow: steps skipped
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
