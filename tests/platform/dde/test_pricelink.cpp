/*
 * Runs PriceLink against a fake server in the same process, listening on the socket path that
 * ServerPath derives from an application name. Connect takes "application|topic" and opens the
 * link; Request then asks for an item and waits up to the given milliseconds. Failures are raised
 * as numbers: 282 for no server, 285 for a refused, malformed or broken exchange, 286 for a wait
 * that ran out, 297 for an unusable topic string and 380 for a bad item or wait. The server
 * records requests and counts connections, which shows whether a link was kept or opened again.
 */
#include "dde/PriceLink.h"

#include "ErrorOf.h"
#include "FakeLinkServer.h"
#include "QStringPrinter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using zv::dde::PriceLink;
using zv::dde::ServerPath;
using zvtest::ErrorOf;
using zvtest::FakeLinkServer;
using zvtest::LinkAnswer;

namespace {

// Short enough to keep the tests quick, long enough for a loaded machine to answer.
constexpr int kWait = 2000;

// Each test starts with a listening server and a link that is not yet connected. The link is
// declared after the server, so it is destroyed first.
class LinkTest : public ::testing::Test {
protected:
    FakeLinkServer server{ServerPath("BDA")};
    PriceLink link;

    void SetUp() override { ASSERT_TRUE(server.isListening()); }
};

} // namespace

TEST(ServerPath, LiesInTheRuntimeFolderAndRefusesNamesThatCouldLeaveIt)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    ASSERT_FALSE(runtime.isEmpty());
    // The application name is put in lower case for the file name, so spellings that differ only
    // in case lead to the same socket.
    EXPECT_EQ(ServerPath("BDA"), runtime + "/zv-dde-bda.sock");
    EXPECT_EQ(ServerPath("MisData"), ServerPath("MISDATA"));
    EXPECT_EQ(ServerPath("a.b_c-9"), runtime + "/zv-dde-a.b_c-9.sock");
    // An empty path is the refusal. A dot may stand inside a name, as in "a.b_c-9" above, but not
    // at its start, and 65 characters are one too many.
    for (const QString &bad : {QString(), QString(".."), QString(".x"), QString("a/b"), QString("../a"), QString("a b"),
                               QString("a\\b"), QString("\u00e9t\u00e9"), QString(65, 'a')})
        EXPECT_TRUE(ServerPath(bad).isEmpty()) << bad.toStdString();
    EXPECT_FALSE(ServerPath(QString(64, 'a')).isEmpty());
}

struct AnswerCase {
    const char *name;
    LinkAnswer answer;
    QString text;
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const AnswerCase &c, std::ostream *os)
{
    *os << c.name;
}

class LinkAnswers : public LinkTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(LinkAnswers, GiveTheServersTextAsItIs)
{
    server.setAnswer("VAL", "ABC_C", GetParam().answer);
    link.Connect("BDA|VAL");
    EXPECT_EQ(link.Request("ABC_C", kWait), GetParam().text);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].topic, "VAL");
    EXPECT_EQ(server.requests()[0].item, "ABC_C");
}

// A bare "VALUE" is an empty answer, not an error. The carriage return of the line end is dropped,
// while tabs and spaces in the text stay. The longest line is 6 bytes of "VALUE" and tab, 4089
// digits and the line feed, 4096 in all. The case names become part of the test names, so they
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    PriceLink, LinkAnswers,
    ::testing::Values(
        AnswerCase{"number", LinkAnswer::value("12.34"), "12.34"},
        AnswerCase{"not_a_number", LinkAnswer::value("N/A"), "N/A"},
        AnswerCase{"empty", {LinkAnswer::Raw, "VALUE\n", 0}, ""},
        AnswerCase{"tabs_kept", LinkAnswer::value("1\t2 "), "1\t2 "},
        AnswerCase{"crlf_line_end", {LinkAnswer::Raw, "VALUE\t1.5\r\n", 0}, "1.5"},
        AnswerCase{"utf8", LinkAnswer::value("\xe2\x82\xac 3"), QString::fromUtf8("\xe2\x82\xac 3")},
        AnswerCase{"in_two_pieces_within_the_wait", {LinkAnswer::Value, "7", 50}, "7"},
        AnswerCase{"longest_line", {LinkAnswer::Raw, "VALUE\t" + QByteArray(4089, '9') + '\n', 0}, QString(4089, '9')}),
    [](const auto &info) { return std::string(info.param.name); });

// The fault of a case may lie in the topic, the item, the answer or the wait; the other fields
// then hold values that would work.
struct FailureCase {
    const char *name;
    QString linkTopic;
    QString item;
    LinkAnswer answer;
    int timeoutMs;
    long error;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class LinkFailures : public LinkTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LinkFailures, RaiseTheirNumber)
{
    const FailureCase &c = GetParam();
    server.setAnswer("VAL", "ABC_C", c.answer);
    // Connect and Request share one ErrorOf, because 282 and 297 come from Connect and the other
    // numbers from Request.
    EXPECT_EQ(ErrorOf([&] {
                  link.Connect(c.linkTopic);
                  link.Request(c.item, c.timeoutMs);
              }),
              c.error);
}

// A good answer for the cases whose fault lies elsewhere, so that the answer cannot be what fails
// them.
const LinkAnswer kPrice = LinkAnswer::value("1.00");

// With 4090 digits the line is 4097 bytes, one over the limit. The 5000 bytes without a line end
// give 285 and not 286, so the link gives up on length without waiting for the time to run out. A
// wait of 0 is valid and runs out at once, whereas -1 is refused as an argument. Tabs and line
// breaks separate the parts of the exchange, so neither a topic nor an item may contain them.
INSTANTIATE_TEST_SUITE_P(
    PriceLink, LinkFailures,
    ::testing::Values(
        FailureCase{"no_server", "OTHER|VAL", "ABC_C", kPrice, kWait, 282},
        FailureCase{"refused", "BDA|VAL", "XYZ_C", kPrice, kWait, 285},
        FailureCase{"refused_by_the_answer", "BDA|VAL", "ABC_C", {LinkAnswer::Refuse, "", 0}, kWait, 285},
        FailureCase{"unknown_answer", "BDA|VAL", "ABC_C", {LinkAnswer::Raw, "HELLO\t1\n", 0}, kWait, 285},
        FailureCase{"value_without_its_tab", "BDA|VAL", "ABC_C", {LinkAnswer::Raw, "VALUE1\n", 0}, kWait, 285},
        FailureCase{"closed_mid_reply", "BDA|VAL", "ABC_C", {LinkAnswer::Cut, "12.34", 0}, kWait, 285},
        FailureCase{"closed_before_any_reply", "BDA|VAL", "ABC_C", {LinkAnswer::Cut, "", 0}, kWait, 285},
        FailureCase{"answer_without_end", "BDA|VAL", "ABC_C", {LinkAnswer::Raw, QByteArray(5000, '1'), 0}, kWait, 285},
        FailureCase{"answer_too_long",
                    "BDA|VAL",
                    "ABC_C",
                    {LinkAnswer::Raw, "VALUE\t" + QByteArray(4090, '9') + '\n', 0},
                    kWait,
                    285},
        FailureCase{"never_answers", "BDA|VAL", "ABC_C", {LinkAnswer::Silent, "", 0}, 100, 286},
        FailureCase{"answers_too_late", "BDA|VAL", "ABC_C", {LinkAnswer::Value, "1", 400}, 100, 286},
        FailureCase{"no_wait", "BDA|VAL", "ABC_C", kPrice, 0, 286},
        FailureCase{"no_bar", "BDAVAL", "ABC_C", kPrice, kWait, 297},
        FailureCase{"empty_application", "|VAL", "ABC_C", kPrice, kWait, 297},
        FailureCase{"empty", "", "ABC_C", kPrice, kWait, 297},
        FailureCase{"path_in_application", "../BDA|VAL", "ABC_C", kPrice, kWait, 297},
        FailureCase{"slash_in_application", "tmp/BDA|VAL", "ABC_C", kPrice, kWait, 297},
        FailureCase{"tab_in_topic", "BDA|V\tAL", "ABC_C", kPrice, kWait, 297},
        FailureCase{"line_break_in_topic", "BDA|VAL\nREQUEST\tVAL\tABC_C", "ABC_C", kPrice, kWait, 297},
        FailureCase{"topic_too_long", "BDA|" + QString(256, 'V'), "ABC_C", kPrice, kWait, 297},
        FailureCase{"negative_time_out", "BDA|VAL", "ABC_C", kPrice, -1, 380},
        FailureCase{"empty_item", "BDA|VAL", "", kPrice, kWait, 380},
        FailureCase{"tab_in_item", "BDA|VAL", "ABC\t_C", kPrice, kWait, 380},
        FailureCase{"line_break_in_item", "BDA|VAL", "ABC_C\n", kPrice, kWait, 380},
        FailureCase{"item_too_long", "BDA|VAL", QString(256, 'A'), kPrice, kWait, 380}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LinkTest, RequestsOfOneApplicationShareOneLinkAcrossTopicsAndRefusals)
{
    server.setValue("BID", "ABC.ASX", "1.01");
    server.setValue("LAST", "ABC.ASX", "1.02");
    link.Connect("bda|BID"); // application names match without regard to case
    EXPECT_EQ(link.Request("ABC.ASX", kWait), "1.01");
    // Connecting to the same application again changes only the topic; the count of one connection
    // below depends on it.
    link.Connect("BDA|LAST");
    EXPECT_EQ(link.Request("ABC.ASX", kWait), "1.02");
    EXPECT_EQ(ErrorOf([&] { link.Request("NONE", kWait); }), 285);
    EXPECT_EQ(link.Request("ABC.ASX", kWait), "1.02");
    EXPECT_TRUE(link.IsConnected());
    EXPECT_EQ(server.connections(), 1);
    // The refused request for NONE reached the server too, so there are four, and the last one is
    // at index 3.
    ASSERT_EQ(server.requests().size(), 4);
    EXPECT_EQ(server.requests()[0].topic, "BID");
    EXPECT_EQ(server.requests()[3].topic, "LAST");
}

TEST_F(LinkTest, TimeOutWaitsItsTimeAndALateAnswerNeverPassesForTheNext)
{
    // The answer comes after 300 ms and the request waits 100, so it arrives during the pause of
    // 400 below.
    server.setAnswer("VAL", "SLOW", {LinkAnswer::Value, "9.99", 300});
    server.setValue("VAL", "FAST", "1.00");
    link.Connect("BDA|VAL");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(ErrorOf([&] { link.Request("SLOW", 100); }), 286);
    EXPECT_GE(clock.elapsed(), 100);
    // Give the late answer time to arrive where the old link was.
    QTest::qWait(400);
    EXPECT_EQ(link.Request("FAST", kWait), "1.00");
    // The time-out gave up the first link, and FAST went over a second one. On a shared link, the
    // late 9.99 could be read as the answer to FAST.
    EXPECT_EQ(server.connections(), 2);
}

TEST_F(LinkTest, ABrokenLinkIsOpenedAgainAndAServerGoneIsNoServer)
{
    server.setAnswer("VAL", "CUT", {LinkAnswer::Cut, "12.34", 0});
    server.setValue("VAL", "ABC_C", "2.50");
    link.Connect("BDA|VAL");
    EXPECT_EQ(ErrorOf([&] { link.Request("CUT", kWait); }), 285);
    EXPECT_FALSE(link.IsConnected());
    // Request opens the link again by itself, with the application and topic of the last Connect.
    EXPECT_EQ(link.Request("ABC_C", kWait), "2.50");
    EXPECT_EQ(server.connections(), 2);

    server.close();
    EXPECT_EQ(ErrorOf([&] { link.Request("ABC_C", kWait); }), 285); // the link broke under the request
    EXPECT_EQ(ErrorOf([&] { link.Request("ABC_C", kWait); }), 282);
    // The topic outlives both failures.
    EXPECT_EQ(link.Topic(), "VAL");
}

TEST_F(LinkTest, AnUnusableTopicLeavesNoLinkBehind)
{
    server.setValue("VAL", "ABC_C", "2.50");
    link.Connect("BDA|VAL");
    // A failed Connect also drops the link that was there. The next Request therefore raises 297
    // instead of fetching a price under the old topic.
    EXPECT_EQ(ErrorOf([&] { link.Connect("BDA"); }), 297);
    EXPECT_FALSE(link.IsConnected());
    EXPECT_TRUE(link.Application().isEmpty());
    EXPECT_EQ(ErrorOf([&] { link.Request("ABC_C", kWait); }), 297);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(LinkTest, ARequestWhileOneWaitsIsRefusedAndSpoilsNothing)
{
    server.setAnswer("VAL", "SLOW", {LinkAnswer::Value, "3.00", 100});
    server.setValue("VAL", "FAST", "1.00");
    link.Connect("BDA|VAL");
    // Neither 0 nor an error number used here, so a timer that never fired would show.
    long inner = -1;
    // The timer can fire only because Request handles events while it waits. At 20 ms the answer
    // due at 100 is still outstanding, so the inner request meets a busy link and must be refused
    // without disturbing the outer one.
    QTimer::singleShot(20, [&] { inner = ErrorOf([&] { link.Request("FAST", kWait); }); });
    EXPECT_EQ(link.Request("SLOW", kWait), "3.00");
    EXPECT_EQ(inner, 285);
    EXPECT_EQ(link.Request("FAST", kWait), "1.00");
}

TEST(PriceLinkAlone, NoServerOrASocketFileNobodyListensOnIsError282)
{
    PriceLink link;
    EXPECT_EQ(ErrorOf([&] { link.Request("ABC_C", 100); }), 297); // no topic yet
    // Caught by hand because the description is checked as well as the number.
    try {
        link.Connect("BDA|VAL");
        ADD_FAILURE() << "no error raised";
    } catch (const zv::Error &e) {
        EXPECT_EQ(e.Number(), 282);
        EXPECT_EQ(e.Description(), "No foreign application responded to a DDE initiate");
    }
    // A plain file at the socket's path: its existence must not be taken for a server.
    QFile stale(ServerPath("STALE"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_EQ(ErrorOf([&] { link.Connect("STALE|VAL"); }), 282);
}

TEST(PriceLinkAlone, ConnectingToAnotherApplicationLeavesTheFirst)
{
    FakeLinkServer first(ServerPath("MISDATA"));
    FakeLinkServer second(ServerPath("PULSE"));
    // Both servers have the same topic and item with different values, so the answer tells which
    // of them replied.
    first.setValue("LAST", "ABC", "1");
    second.setValue("LAST", "ABC", "2");
    PriceLink link;
    link.Connect("MISDATA|LAST");
    EXPECT_EQ(link.Request("ABC", kWait), "1");
    link.Connect("PULSE|LAST");
    EXPECT_EQ(link.Application(), "PULSE");
    EXPECT_EQ(link.Request("ABC", kWait), "2");
    EXPECT_EQ(first.requests().size(), 1);
}
