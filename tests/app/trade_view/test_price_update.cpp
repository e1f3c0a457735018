// The price update on a real portfolio: the link's requests against a fake feed, the web quotes from a
// local quote service through the quote library, the stored prices and values, the stop-loss alerts,
// the statuses and the ends of an update.
#include "FakeLinkServer.h"
#include "LocalHttpServer.h"
#include "Portfolio.h"
#include "QStringPrinter.h"
#include "common/Globals.h"
#include "common/InternetState.h"
#include "common/SettingsStore.h"
#include "refdata/DefaultData.h"
#include "trade_view/PriceUpdate.h"

#include "com/Com.h"
#include "dde/PriceLink.h"
#include "registry/Registry.h"

#include <QUrl>
#include <QUrlQuery>

using namespace zvtest;
using trade_view::UpdateEnd;
using zv::Variant;

namespace {

// Instrument_ID values. SetUp sets Multipler for the first and clears it for the second, so only
// an option's value is multiplied by its SharesinOption.
constexpr int kOption = 1;
constexpr int kShare = 2;
// Values for Update_Via, the route a code's price takes: over the link, as a web quote, or not at
// all. A kNone lot sends no request but still goes through the stop-loss check with its stored
// price.
constexpr int kLink = 0, kWeb = 1, kNone = 2;

// Fixture that runs the real update on a test portfolio, with both price sources replaced by local
// servers. A test adds codes with Code() and lots with Lot(), sets the answers on feed or http,
// calls Run(), then checks the stored columns, the collected statuses and the returned result.
class PriceUpdateTest : public PortfolioTest {
protected:
    void SetUp() override
    {
        PortfolioTest::SetUp();
        refdata::AddDefaultData(db());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // feed that never opened.
        ASSERT_TRUE(feed.isListening());
        exec("UPDATE tblInstruments SET Multipler = ? WHERE Instrument_ID = ?", {Variant(true), Variant(kOption)});
        exec("UPDATE tblInstruments SET Multipler = ? WHERE Instrument_ID = ?", {Variant(false), Variant(kShare)});
        // Every code a test adds goes on this one exchange. Its prefix ends up in the web symbols
        // only: code CBA is asked for as CBA.AX on the web but as S_CBA over the link.
        exchange = zv::CLng(scalar("SELECT First(Exchange_ID) FROM tblExchanges"));
        exec("UPDATE tblExchanges SET ExchangePrefix = ? WHERE Exchange_ID = ?",
             {Variant(".AX"), Variant(int(exchange))});
        // [topic] is replaced by the field name and [code] by the lot's code, or by its option
        // code for an option. A long BHP share lot is therefore asked for with topic BID and item
        // S_BHP, which Requests() shows as "BID/S_BHP".
        settings.program = "BDA|[topic]";
        settings.itemStock = "S_[code]";
        settings.itemOptions = "O_[code]";
        settings.bid = "BID";
        settings.ask = "ASK";
        settings.last = "LAST";
        settings.preClose = "CLOSE";
        // Fixes the internet state, so the results do not depend on the machine's own connection.
        InternetState::SetForTest(true);
    }
    void TearDown() override
    {
        // Drops the forced state, so that it does not leak into other tests of the same process.
        InternetState::SetForTest(std::nullopt);
        PortfolioTest::TearDown();
    }

    // Inserts a code with the given route and returns its Code_ID. The id is read back as the last
    // row of the table, so nothing else may insert into tblCodes between the two statements.
    long Code(const char *code, int via)
    {
        exec("INSERT INTO tblCodes (Code, Company, exchange_ID, Update_Via) VALUES (?, ?, ?, ?)",
             {Variant(code), Variant(code), Variant(int(exchange)), Variant(via)});
        return zv::CLng(scalar("SELECT Last(Code_ID) FROM tblCodes"));
    }

    // The defaults describe an open long share lot of 1,000 with no stop and no price, so a test
    // names only what differs. Designated initializers must follow the declaration order:
    // reordering these fields breaks the Lot() calls that name several of them.
    struct NewLot {
        long code = 0;
        int instrument = kShare;
        bool isLong = true;
        Variant stop = Variant::Null();
        Variant price = Variant::Null();
        Variant shares = Variant::Null();
        Variant qty = Variant(1000);
        QString optionCode = QString();
        bool open = true;
    };
    // Inserts the lot and returns its Buy_ID, read back as the last row. Short is written as the
    // opposite of Long, so a lot has exactly one side.
    long Lot(const NewLot &s)
    {
        exec("INSERT INTO tblBuy (Code_ID, Instrument_ID, TradeOpen, Long, Short, intStopLoss, tempPrice, "
             "SharesinOption, Opening_Qty, OptionCode, BuyDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {Variant(int(s.code)), Variant(s.instrument), Variant(s.open), Variant(s.isLong), Variant(!s.isLong),
              s.stop, s.price, s.shares, s.qty, Variant(s.optionCode), Variant(zv::Date::FromYMD(2024, 6, 3))});
        return zv::CLng(scalar("SELECT Last(Buy_ID) FROM tblBuy"));
    }
    double Price(long id) { return Number("tempPrice", id); }
    double Value(long id) { return Number("tempValue", id); }
    // Reads one numeric column of a lot. Null comes back as -1, which lets a test tell a lot that
    // never got a price from one stored as 0. The column name goes into the SQL text, so pass only
    // fixed names; the id is bound.
    double Number(const char *column, long id)
    {
        const Variant v =
            scalar(QStringLiteral("SELECT %1 FROM tblBuy WHERE Buy_ID = ?").arg(column), {Variant(int(id))});
        return v.IsNull() ? -1 : zv::CDbl(v);
    }

    // Runs one update with the test's own hooks from extra plus the recording ones. The status,
    // noConnection and noInternet hooks are always replaced, so setting those in extra has no
    // effect. Statuses and counters add up over several runs: a test that runs twice clears
    // statuses itself if it needs only the later ones.
    trade_view::UpdateResult Run(bool notifications = true)
    {
        trade_view::UpdateHooks hooks = extra;
        hooks.status = [this](const QString &s) { statuses << s; };
        hooks.noConnection = [this] { ++noConnection; };
        hooks.noInternet = [this] { ++noInternet; };
        // The recording quote hook is used only if the test set no hook of its own and did not ask
        // for throughLibrary. In that last case the hook stays empty, the update uses its own
        // quote object, and quoted stays empty too.
        if (!hooks.quote && !throughLibrary)
            hooks.quote = [this](const QString &symbol, std::int32_t instrument) {
                quoted << QStringLiteral("%1/%2").arg(symbol).arg(instrument);
                return trade_view::WebQuote(symbol, instrument);
            };
        return trade_view::RunPriceUpdate(db(), settings, link, notifications, hooks);
    }
    // The requests the feed received, in order of arrival, as "topic/item".
    QStringList Requests() const
    {
        QStringList out;
        for (const LinkRequest &r : feed.requests())
            out << r.topic + "/" + r.item;
        return out;
    }

    // The quote service answering one symbol with a price.
    void QuoteService()
    {
        // The quote library takes its service address from this registry value, so its requests go
        // to the local server. A test that needs another address must write it after this call, or
        // it is overwritten here.
        ASSERT_TRUE(
            zv::reg::SetString(zv::reg::Hive::CurrentUser, zv::reg::ConfigPath(), "QuoteServiceURL", http.baseUrl()));
        ASSERT_TRUE(zv::com::RegisterComponent(QStringLiteral(ZV_BIN_DIR "/ZVPriceDownloader.so"), true));
    }
    void Quote(const QByteArray &line)
    {
        zvtest::HttpReply r;
        r.body = line;
        // Set for the path without a query, so the same line answers whatever symbol is asked for.
        // Use QuoteFor() where symbols need different answers.
        http.setReply("/download/quotes.csv", r);
    }
    // The service's answer for one symbol, as asked.
    void QuoteFor(const QString &symbol, const QByteArray &line, int status = 200)
    {
        zvtest::HttpReply r;
        r.status = status;
        r.reason = status == 200 ? "OK" : "Internal Server Error";
        r.body = line;
        // The key is the whole request target, query included, so it must match the library's
        // request character for character. Calling this again for a symbol replaces its answer,
        // which lets a second run see a different quote.
        http.setReply("/download/quotes.csv?format=sl&ext=.csv&symbols=" + symbol, r);
    }

    long exchange = 0;
    // Listens under the name that stands before the bar in settings.program; the two must stay the
    // same or the link finds no server. It is declared before link, so it is destroyed after it.
    FakeLinkServer feed{zv::dde::ServerPath("BDA")};
    LocalHttpServer http;
    zv::dde::PriceLink link;
    trade_view::LinkSettings settings;
    // Hooks a test sets for itself, such as progress or quote. Run() copies them, so they stay in
    // force for later runs until the test clears them.
    trade_view::UpdateHooks extra;
    bool throughLibrary = false; // the update's own quote object, not one a request
    QStringList statuses, quoted;
    int noConnection = 0, noInternet = 0;
};

} // namespace

TEST_F(PriceUpdateTest, TheLinkAsksBySideWithTheInstrumentsTemplateAndDivides)
{
    // Replies are divided by this: 1234 is stored as 12.34, and 1,000 shares give a value of
    // 12,340.
    settings.divide = 100;
    const long share = Code("BHP", kLink), option = Code("BHPO", kLink);
    const long longShare = Lot({.code = share});
    const long shortShare = Lot({.code = share, .isLong = false, .qty = Variant(200)});
    const long longOption = Lot(
        {.code = option, .instrument = kOption, .shares = Variant(100), .qty = Variant(10), .optionCode = "BHPXYZ"});
    feed.setValue("BID", "S_BHP", "1234");
    // The short lot starts at ASK. "N/A" reads as 0, and a 0 counts as no price, so it goes on to
    // LAST, which is 0 as well, and then to CLOSE: 1250 / 100 = 12.5, times 200 shares is 2,500.
    feed.setValue("ASK", "S_BHP", "N/A");
    feed.setValue("LAST", "S_BHP", "0");
    feed.setValue("CLOSE", "S_BHP", "1250");
    feed.setValue("BID", "O_BHPXYZ", "45");

    const trade_view::UpdateResult r = Run();
    EXPECT_EQ(r.end, UpdateEnd::Complete);
    // The long share and the option stop at their first usable reply, one request each, while the
    // short share needs three. The two BHP share lots do not share a price, because each side
    // starts at a different field.
    EXPECT_EQ(Requests(), QStringList({"BID/S_BHP", "ASK/S_BHP", "LAST/S_BHP", "CLOSE/S_BHP", "BID/O_BHPXYZ"}));
    EXPECT_DOUBLE_EQ(Price(longShare), 12.34);
    EXPECT_DOUBLE_EQ(Value(longShare), 12340);
    EXPECT_DOUBLE_EQ(Price(shortShare), 12.5);
    EXPECT_DOUBLE_EQ(Value(shortShare), 2500);
    // The contract multiplier applies to options: 10 contracts of 100 shares at 0.45.
    EXPECT_DOUBLE_EQ(Price(longOption), 0.45);
    EXPECT_DOUBLE_EQ(Value(longOption), 450);
    EXPECT_EQ(statuses.last(), "Update Complete");
    // One progress status for each lot, however many requests the lot took.
    EXPECT_EQ(statuses.filter("Updating Trade").size(), 3);
    EXPECT_TRUE(statuses.contains("Updating Trade 3 of 3"));
}

TEST_F(PriceUpdateTest, AShortLotWithoutAnAskFieldStartsAtTheLastPriceAndAZeroDivideKeepsTheNumber)
{
    // With no ask field, the short lot skips that step instead of sending a request with an empty
    // topic. The divisor is not set in this test, so 1234 is stored as it came, and 3 shares are
    // worth 3,702.
    settings.ask.clear();
    const long code = Code("CBA", kLink);
    const long lot = Lot({.code = code, .isLong = false, .qty = Variant(3)});
    feed.setValue("LAST", "S_CBA", "0");
    feed.setValue("CLOSE", "S_CBA", "1234");
    Run();
    EXPECT_EQ(Requests(), QStringList({"LAST/S_CBA", "CLOSE/S_CBA"}));
    EXPECT_DOUBLE_EQ(Price(lot), 1234);
    EXPECT_DOUBLE_EQ(Value(lot), 3702);
}

TEST_F(PriceUpdateTest, EachLinkFailureShowsItsStatusAndTheEndCountsTheLotsNotPriced)
{
    // A null status means that no particular status is checked for that case. In the Cut case the
    // partial text "12.5" would read as a valid number, yet the lot must keep its 2.5: an
    // unfinished reply is not a price.
    const struct {
        LinkAnswer answer;
        const char *status;
        const char *why; // at the end
    } cases[] = {
        {{LinkAnswer::Silent, "", 0}, "DDE connection timed out", "DDE connection timed out"},
        {{LinkAnswer::Refuse, "unknown", 0}, "Error connecting to DDE server", "Error connecting to DDE server"},
        {{LinkAnswer::Cut, "12.5", 0}, "Error connecting to DDE server", "Error connecting to DDE server"},
        {LinkAnswer::value("no number"), nullptr, "its replies held no price"},
    };
    const long code = Code("BHP", kLink);
    const long lot = Lot({.code = code, .price = Variant(2.5)});
    for (const auto &c : cases) {
        statuses.clear();
        // No item has a value of its own here, so each request of the run gets this answer.
        feed.setDefaultAnswer(c.answer);
        const trade_view::UpdateResult r = Run();
        EXPECT_EQ(r.end, UpdateEnd::Complete);
        if (c.status) {
            EXPECT_TRUE(statuses.contains(c.status)) << c.status;
        }
        // The last status gives only counts for each route. EndReport() adds the codes and the
        // reason on a line of their own.
        EXPECT_EQ(statuses.last(), "Update Complete (1 of 1 trades not priced: 1 without a DDE price)");
        EXPECT_EQ(
            r.EndReport(),
            QStringLiteral("Update Complete (1 of 1 trades not priced)\n1 without a DDE price: BHP: %1").arg(c.why));
        EXPECT_DOUBLE_EQ(Price(lot), 2.5); // kept
    }
    // These failures come from a server that is there. The noConnection hook is for a missing
    // server only.
    EXPECT_EQ(noConnection, 0);
}

TEST_F(PriceUpdateTest, WithoutAServerEveryRequestTellsTheUserAndWebLotsAreStillPriced)
{
    // With the server gone, the long lot still tries each of its fields, and each try calls
    // noConnection. The failure stays with that lot: the web lot after it is priced at 101.5,
    // worth 203 for 2 shares.
    feed.close();
    QuoteService();
    Quote("\"CBA.AX\",101.5,\"6/3/2024\",\"4:10pm\",-0.06,1,2,3,4\r\n");
    const long linked = Lot({.code = Code("BHP", kLink)});
    const long web = Lot({.code = Code("CBA", kWeb), .qty = Variant(2)});
    const trade_view::UpdateResult r = Run();
    EXPECT_EQ(noConnection, 3); // bid, last and close
    EXPECT_TRUE(statuses.contains("No DDE connection"));
    EXPECT_EQ(Number("tempPrice", linked), -1);
    EXPECT_DOUBLE_EQ(Price(web), 101.5);
    EXPECT_DOUBLE_EQ(Value(web), 203);
    // The number after the slash is the instrument passed along with the symbol, here kShare.
    EXPECT_EQ(quoted, QStringList({"CBA.AX/2"}));
    EXPECT_EQ(r.EndReport(),
              "Update Complete (1 of 2 trades not priced)\n1 without a DDE price: BHP: No DDE connection");
}

TEST_F(PriceUpdateTest, WithoutInternetNoWebQuoteIsAskedForAndTheEndSaysWhy)
{
    // The quote service is still up and would answer, so an empty quoted list shows that the
    // update itself held back the request.
    InternetState::SetForTest(false);
    QuoteService();
    Quote("\"CBA.AX\",101.5,\"6/3/2024\",\"4:10pm\",-0.06,1,2,3,4\r\n");
    feed.setValue("BID", "S_BHP", "9.5");
    const long web = Code("CBA", kWeb);
    const long first = Lot({.code = web, .price = Variant(1.0)});
    Lot({.code = web});
    const long linked = Lot({.code = Code("BHP", kLink)});
    Lot({.code = Code("XYZ", kNone)});
    const trade_view::UpdateResult r = Run();
    EXPECT_TRUE(quoted.isEmpty());
    // Told once for the run, although two lots wait for a web quote.
    EXPECT_EQ(noInternet, 1);
    EXPECT_DOUBLE_EQ(Price(first), 1.0);
    EXPECT_DOUBLE_EQ(Price(linked), 9.5); // the link is not the internet
    // The three unpriced lots are the two web lots and the one without a route. The BHP lot has
    // its price from the link and is not counted.
    EXPECT_EQ(r.EndStatus(), "Update Complete (3 of 4 trades not priced: no internet connection; 1 without "
                             "\"Update Via\")");
    EXPECT_EQ(statuses.last(), r.EndStatus());
}

TEST_F(PriceUpdateTest, AWebQuoteThatFailsOrHasNoPriceKeepsTheLotsOwnPrice)
{
    QuoteService();
    const long first = Lot({.code = Code("CBA", kWeb), .price = Variant(1.0)});
    const long second = Lot({.code = Code("WBC", kWeb), .price = Variant(2.0)});
    // The first code's quote comes back, the second one's reply is short.
    QuoteFor("CBA.AX", "\"CBA.AX\",7.25,a,b,0,0,0,0,0\r\n");
    QuoteFor("WBC.AX", "\"WBC.AX\",7.5\r\n");
    // The short reply for WBC fails that code only. CBA gets its 7.25, and WBC keeps the 2.0 it
    // had.
    trade_view::UpdateResult r = Run();
    EXPECT_DOUBLE_EQ(Price(first), 7.25);
    EXPECT_DOUBLE_EQ(Price(second), 2.0);
    EXPECT_TRUE(statuses.contains("Error retrieving web quote"));
    EXPECT_EQ(statuses.last(), "Update Complete (1 of 2 trades not priced: 1 without a web quote)");
    EXPECT_EQ(r.EndReport(), "Update Complete (1 of 2 trades not priced)\n1 without a web quote: WBC.AX: Subscript "
                             "out of range: the quote line has 2 fields, 9 are needed");

    // Both replies are well formed now but hold no usable price: "N/A" is not a number, and 0
    // counts as none. CBA therefore keeps the 7.25 of the first run. As both codes fail for the
    // same reason, the report names them on one line.
    QuoteFor("CBA.AX", "\"CBA.AX\",N/A,a,b,0,0,0,0,0\r\n");
    QuoteFor("WBC.AX", "\"WBC.AX\",0,a,b,0,0,0,0,0\r\n");
    r = Run();
    EXPECT_DOUBLE_EQ(Price(first), 7.25);
    EXPECT_DOUBLE_EQ(Price(second), 2.0);
    EXPECT_EQ(
        r.EndReport(),
        "Update Complete (2 of 2 trades not priced)\n2 without a web quote: CBA.AX, WBC.AX: the quote held no price");
}

TEST_F(PriceUpdateTest, EachCodeIsAskedForOnceWithAPlainGetAndPricesAllItsLots)
{
    QuoteService();
    // Leaves the quote hook empty, so the update asks through one quote object of its own. The
    // single connection checked below depends on this.
    throughLibrary = true;
    // 8 lots over 3 codes: AAA 4 lots, BBB 3, CCC 1 (an option on AAA, asked by its own code).
    const long aaa = Code("AAA", kWeb), bbb = Code("BBB", kWeb);
    std::vector<long> aaaLots, bbbLots;
    for (int i = 0; i < 4; ++i)
        aaaLots.push_back(Lot({.code = aaa, .qty = Variant(100 * (i + 1))}));
    for (int i = 0; i < 3; ++i)
        bbbLots.push_back(Lot({.code = bbb}));
    // The lot belongs to code AAA, but its symbol is built from the option code, so it cannot
    // share AAA's quote: CCC becomes CCC.AX.X.
    const long option =
        Lot({.code = aaa, .instrument = kOption, .shares = Variant(100), .qty = Variant(2), .optionCode = "CCC"});
    QuoteFor("AAA.AX", "\"AAA.AX\",2.5,a,b,0,0,0,0,0\r\n");
    QuoteFor("BBB.AX", "\"BBB.AX\",4,a,b,0,0,0,0,0\r\n");
    QuoteFor("CCC.AX.X", "\"CCC.AX.X\",0.3,a,b,0,0,0,0,0\r\n");

    const trade_view::UpdateResult r = Run();
    EXPECT_EQ(r.EndStatus(), "Update Complete");
    // Counts the symbols asked for, not the lots: 8 lots need only 3 requests.
    EXPECT_EQ(r.requests, 3);
    QStringList asked;
    for (const HttpRequest &q : http.requests())
        asked << QString::fromLatin1(q.method + " " + q.target);
    EXPECT_EQ(asked, QStringList({"GET /download/quotes.csv?format=sl&ext=.csv&symbols=AAA.AX",
                                  "GET /download/quotes.csv?format=sl&ext=.csv&symbols=BBB.AX",
                                  "GET /download/quotes.csv?format=sl&ext=.csv&symbols=CCC.AX.X"}));
    EXPECT_EQ(http.connections(), 1); // kept from one request to the next
    for (std::size_t i = 0; i < aaaLots.size(); ++i) {
        EXPECT_DOUBLE_EQ(Price(aaaLots[i]), 2.5);
        EXPECT_DOUBLE_EQ(Value(aaaLots[i]), 2.5 * 100 * double(i + 1)); // 250, 500, 750, 1,000
    }
    for (const long id : bbbLots)
        EXPECT_DOUBLE_EQ(Value(id), 4000); // 1,000 at 4
    EXPECT_DOUBLE_EQ(Value(option), 60); // 2 contracts of 100 at 0.30
    // Lots priced from an earlier answer still get their own progress status.
    EXPECT_EQ(statuses.filter("Updating Trade").size(), 8);
}

TEST_F(PriceUpdateTest, TheEndNamesEachUnpricedCodeWithItsOwnReason)
{
    QuoteService();
    throughLibrary = true;
    // Seven codes answered HTTP 500 (E1 with 4 lots: 10 lots), two with no price (N1 with 2 lots: 3 lots),
    // one priced: 14 lots, 13 not priced.
    const char *failing[] = {"E1", "E2", "E3", "E4", "E5", "E6", "E7"};
    for (const char *code : failing) {
        const long id = Code(code, kWeb);
        // The QByteArray makes this a comparison of the text; == on two plain char pointers would
        // compare addresses.
        for (int i = 0; i < (QByteArray(code) == "E1" ? 4 : 1); ++i)
            Lot({.code = id});
        QuoteFor(QString::fromLatin1(code) + ".AX", "oops", 500);
    }
    const long n1 = Code("N1", kWeb), n2 = Code("N2", kWeb);
    // The two N1 lots are added on either side of N2, so lots of one code need not be neighbours
    // to be counted together.
    Lot({.code = n1});
    Lot({.code = n2});
    Lot({.code = n1});
    QuoteFor("N1.AX", "\"N1.AX\",N/A,a,b,0,0,0,0,0\r\n");
    QuoteFor("N2.AX", "\"N2.AX\",0,a,b,0,0,0,0,0\r\n");
    Lot({.code = Code("OK", kWeb)});
    QuoteFor("OK.AX", "\"OK.AX\",1,a,b,0,0,0,0,0\r\n");

    const trade_view::UpdateResult r = Run();
    // 7 failing codes, 2 without a price and 1 priced. A failed or empty answer is remembered as
    // well: E1's other three lots and N1's second one cause no new request.
    EXPECT_EQ(r.requests, 10);
    EXPECT_EQ(r.EndStatus(), "Update Complete (13 of 14 trades not priced: 13 without a web quote)");
    // Codes are grouped by reason, each named once, while the number in front counts lots: E1's 4
    // and the six others make 10. Five codes are named and the rest become "and 2 more".
    EXPECT_EQ(r.EndReport(), "Update Complete (13 of 14 trades not priced)\n"
                             "10 without a web quote: E1.AX, E2.AX, E3.AX, E4.AX, E5.AX and 2 more: No quote: the "
                             "quote service at " +
                                 http.baseUrl() +
                                 " answered HTTP 500\n"
                                 "3 without a web quote: N1.AX, N2.AX: the quote held no price");
}

TEST_F(PriceUpdateTest, AnUnreachableQuoteServiceIsTheReasonAtTheEnd)
{
    // Called first for the library's registration. The address it writes is then replaced, so the
    // order of these two steps matters.
    QuoteService();
    // Nothing listens on port 1: the connection is refused.
    ASSERT_TRUE(zv::reg::SetString(zv::reg::Hive::CurrentUser, zv::reg::ConfigPath(), "QuoteServiceURL",
                                   "http://127.0.0.1:1/"));
    const long lot = Lot({.code = Code("CBA", kWeb), .price = Variant(1.0)});
    const trade_view::UpdateResult r = Run();
    EXPECT_DOUBLE_EQ(Price(lot), 1.0);
    const QString end = r.EndReport();
    // Only the start of the report and the address are compared. The words after the last colon,
    // which describe the failed connection, are left unchecked.
    EXPECT_TRUE(end.startsWith("Update Complete (1 of 1 trades not priced)\n1 without a web quote: CBA.AX: No quote: "))
        << end.toStdString();
    // The address tried, so a user who set another one sees which was asked.
    EXPECT_TRUE(end.contains("the quote service at http://127.0.0.1:1/ could not be reached: ")) << end.toStdString();
    EXPECT_EQ(statuses.last(), "Update Complete (1 of 1 trades not priced: 1 without a web quote)");
}

// The lots have no route, so each stop is checked against the price the test stored. A long lot
// alerts below its stop and a short one above it; a stop or price that is null or zero gives no
// alert.
TEST_F(PriceUpdateTest, StopLossAlertsByLotOfAnyRoute)
{
    const long none = Code("XYZ", kNone);
    const struct {
        const char *name;
        bool isLong;
        Variant stop, price;
        bool alert;
    } cases[] = {
        {"long below its stop", true, Variant(1.0), Variant(0.95), true},
        {"long above its stop", true, Variant(1.0), Variant(1.05), false},
        {"long without a stop", true, Variant::Null(), Variant(0.95), false},
        {"long with a zero stop", true, Variant(0.0), Variant(0.95), false},
        {"long without a price", true, Variant(1.0), Variant::Null(), false},
        {"long with a zero price", true, Variant(1.0), Variant(0.0), false},
        {"short above its stop", false, Variant(2.0), Variant(2.1), true},
        {"short below its stop", false, Variant(2.0), Variant(1.9), false},
        {"short with a zero stop", false, Variant(0.0), Variant(2.1), false},
    };
    for (const auto &c : cases) {
        // Leaves one lot for each case, so that an alert can come only from that case and the end
        // reads "1 of 1".
        exec("DELETE FROM tblBuy");
        const long lot =
            Lot({.code = none, .isLong = c.isLong, .stop = c.stop, .price = c.price, .qty = Variant(1500)});
        // The second run repeats the case with notifications off: the same lot must then give no
        // alert, and the rest of the result stays the same.
        for (bool notifications : {true, false}) {
            const trade_view::UpdateResult r = Run(notifications);
            ASSERT_EQ(r.alerts.size(), c.alert && notifications ? 1u : 0u) << c.name << " " << notifications;
            if (!r.alerts.empty()) {
                EXPECT_EQ(r.alerts[0].buyId, lot);
                // The text is built from the quantity with a thousands separator, the code and the
                // instrument's name.
                EXPECT_EQ(r.alerts[0].text, "Your trade for 1,500 XYZ Share has hit your stop loss");
            }
            // Not routed: not priced, and the end says why.
            EXPECT_EQ(r.EndStatus(), "Update Complete (1 of 1 trades not priced: 1 without \"Update Via\")") << c.name;
        }
    }
    // None of the runs sent a request over the link for a lot without a route.
    EXPECT_TRUE(feed.requests().isEmpty());
}

TEST_F(PriceUpdateTest, ANewPriceIsTheOneTheStopIsCheckedAgainst)
{
    // The stored 12.0 is above the stop of 10.0 and would give no alert. Only the new 9.5 does, so
    // the check has to come after the price is stored.
    const long lot = Lot({.code = Code("BHP", kLink), .stop = Variant(10.0), .price = Variant(12.0)});
    feed.setValue("BID", "S_BHP", "9.5");
    const trade_view::UpdateResult r = Run();
    ASSERT_EQ(r.alerts.size(), 1u);
    EXPECT_EQ(r.alerts[0].buyId, lot);
}

TEST_F(PriceUpdateTest, NoOpenLotNoDdeSettingsAndClosedLots)
{
    const long code = Code("BHP", kLink);
    // A closed lot is not part of the update, so the run ends with NoLots and a single status,
    // without contacting the feed.
    Lot({.code = code, .open = false});
    const trade_view::UpdateResult r = Run();
    EXPECT_EQ(r.end, UpdateEnd::NoLots);
    EXPECT_EQ(statuses, QStringList({"No open trades to update"}));
    EXPECT_TRUE(feed.requests().isEmpty());

    // An empty topic cannot be used: every request fails on it and the update goes on.
    settings.program.clear();
    EXPECT_FALSE(settings.Complete());
    // Beside the closed lot there is now an open one. The end still says "1 of 1", as closed lots
    // are not counted either.
    const long open = Lot({.code = code, .price = Variant(3.0)});
    statuses.clear();
    const trade_view::UpdateResult r2 = Run();
    EXPECT_EQ(r2.end, UpdateEnd::Complete);
    EXPECT_TRUE(statuses.contains("Error connecting to DDE server"));
    EXPECT_EQ(
        r2.EndReport(),
        "Update Complete (1 of 1 trades not priced)\n1 without a DDE price: BHP: no DDE settings specified in setup");
    EXPECT_DOUBLE_EQ(Price(open), 3.0);
}

TEST_F(PriceUpdateTest, CancelStopsBeforeTheNextLotAndAnUnknownFailureEndsAtOnce)
{
    // Three codes: a lot of one code would take its price with the first.
    const long a = Lot({.code = Code("BHP", kLink)}), b = Lot({.code = Code("RIO", kLink)}),
               c = Lot({.code = Code("CBA", kLink)});
    for (const char *item : {"S_BHP", "S_RIO", "S_CBA"})
        feed.setValue("BID", item, "5");
    // Returning false cancels the run. The first argument counts lots from 1, so the first lot
    // passes, and the call with 2 stops the run before the second lot is touched: done is 1 and
    // lot b stays Null.
    extra.progress = [](int n, int) { return n < 2; };
    trade_view::UpdateResult r = Run();
    EXPECT_EQ(r.end, UpdateEnd::Cancelled);
    EXPECT_EQ(r.done, 1);
    EXPECT_EQ(statuses.last(), "Update Cancelled (1 of 3 trades updated)");
    EXPECT_DOUBLE_EQ(Price(a), 5);
    EXPECT_EQ(Number("tempPrice", b), -1);

    // A failure the update does not know ends it after the rows saved so far.
    exec("UPDATE tblCodes SET Update_Via = ?", {Variant(kWeb)});
    // Clears the price left by the cancelled run, so the 6 expected below can come only from the
    // next one.
    exec("UPDATE tblBuy SET tempPrice = Null");
    // Without this, the run would be cancelled at the second lot before the quote hook could raise
    // its error.
    extra.progress = nullptr;
    int calls = 0;
    // Run() keeps this hook, because it installs its own only when none is set. The first call
    // returns a close of 6 and the second raises error 5. Unlike a failed quote, this ends the
    // whole run, so c is never reached, while a keeps its 6.
    extra.quote = [&](const QString &, std::int32_t) -> zvquotes::OHLCData {
        if (++calls == 2)
            zv::Raise(5, "Invalid procedure call");
        zvquotes::OHLCData d;
        d.dlbClose = 6;
        return d;
    };
    statuses.clear();
    r = Run();
    EXPECT_EQ(r.end, UpdateEnd::Failed);
    // Fatal on purpose: the next line reads through failure, which must be set by then.
    ASSERT_TRUE(r.failure);
    EXPECT_EQ(r.failure->Number(), 5);
    EXPECT_DOUBLE_EQ(Price(a), 6);
    EXPECT_EQ(Number("tempPrice", b), -1);
    EXPECT_EQ(Number("tempPrice", c), -1);
    EXPECT_FALSE(statuses.filter("Update Complete").size());
}

TEST(PriceUpdateSettings, RepliesAndTheDivisorReadAsNumbers)
{
    // A reply is read as its leading number: spaces are skipped, even inside (" 1 234" is 1234),
    // and reading stops at the first character that does not fit, so "12abc" is 12 and "1,250" is
    // 1. Text that does not start as a number, a quoted number, a hex form and a number too large
    // for a double all give 0, which the update treats as no price.
    const struct {
        const char *text;
        double number;
    } cases[] = {{"12.34", 12.34}, {" 1 234", 1234}, {"12abc", 12}, {"N/A", 0},  {"", 0},
                 {"\"12\"", 0},    {"-3", -3},       {"1e999", 0},  {"&H10", 0}, {"1,250", 1}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(trade_view::ReplyNumber(c.text), c.number) << c.text;
}
