/*
 * Checks the reading of share prices from a web service that answers with one line of
 * comma-separated fields. Most tests run the whole path: a local HTTP server holds a prepared
 * reply, the quote object fetches it, and the test compares the record or the error and the
 * request the server saw. Others pass a line straight to the parser, which allows thousands of
 * damaged lines without a network. The last tests cover where the service address comes from, and
 * they point the settings at a temporary folder first.
 */
#include "webprice/clsWebPriceUpdate.h"

#include "LocalHttpServer.h"
#include "Mutator.h"
#include "TempDir.h"
#include "registry/Registry.h"
#include "runtime/Error.h"
#include "runtime/Value.h"

#include <QFile>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace zvquotes;
using zvtest::HttpReply;
using zvtest::LocalHttpServer;

namespace {

// Counted from zero, the fields are code, close, date, time, change, open, high, low and volume.
// The tests damage single fields by replacing their text, which works because each replaced number
// appears once in the line.
const QByteArray ExampleLine = "\"ABC.AX\",12.34,\"12/14/2026\",\"4:10pm\",-0.06,12.40,12.55,12.20,1234567\r\n";

// A local server with one prepared reply, along with the steps to ask it for a quote. The reply is
// set in the constructor, so it is in place before the first request.
struct QuoteService {
    LocalHttpServer server;
    explicit QuoteService(const QByteArray &body, int status = 200)
    {
        HttpReply r;
        r.status = status;
        r.reason = status == 200 ? "OK" : "Internal Server Error";
        r.body = body;
        server.setReply("/download/quotes.csv", r);
    }
    // Makes a new quote object for each call, so no address or timeout is left over from the one
    // before.
    OHLCData get(const QString &code, SecurityType type, int timeoutMs = 5000)
    {
        clsWebPriceUpdate quote;
        quote.SetBaseAddress(server.baseUrl());
        quote.SetTimeout(timeoutMs);
        return quote.GetData(code, type, "", "");
    }
    QString requestedSymbol() const
    {
        // The first GET counts, so a test that looks at the symbol should ask for one quote per
        // service. The value is fully decoded, which turns escaped characters back into what was
        // typed.
        for (const auto &r : server.requests())
            if (r.method == "GET")
                return QUrlQuery(QUrl(QString::fromLatin1(r.target)).query())
                    .queryItemValue("symbols", QUrl::FullyDecoded);
        return QString();
    }
};

// Turns an error into its number, with 0 for none. The description is written only when an error
// is raised, and exceptions other than zv::Error pass through and fail the test.
long ErrorNumberOf(const std::function<void()> &call, QString *description = nullptr)
{
    try {
        call();
    } catch (const zv::Error &e) {
        if (description)
            *description = e.Description();
        return e.Number();
    }
    return 0;
}

} // namespace

TEST(WebPriceUpdate, ExampleLineFillsTheRecordExactly)
{
    QuoteService service(ExampleLine);
    const OHLCData r = service.get("ABC.AX", zvStock);
    EXPECT_DOUBLE_EQ(r.dlbClose, 12.34);
    EXPECT_DOUBLE_EQ(r.dblChange, -0.06);
    EXPECT_DOUBLE_EQ(r.dblOpen, 12.4);
    EXPECT_DOUBLE_EQ(r.dblHigh, 12.55);
    EXPECT_DOUBLE_EQ(r.dblLow, 12.2);
    EXPECT_DOUBLE_EQ(r.dblVolume, 1234567);
    // The line has no previous close and no open interest, so these stay zero. The code keeps its
    // quotation marks, because fields are taken as they stand.
    EXPECT_EQ(r.dblPreClose, 0);
    EXPECT_EQ(r.lngOI, 0);
    EXPECT_EQ(r.strCode, "\"ABC.AX\"");
    EXPECT_EQ(service.requestedSymbol(), "ABC.AX");
}

TEST(WebPriceUpdate, RequestSymbolForOptionsAndOthers)
{
    // An option gets ".X" at the end and loses a leading dot, so ".AX" becomes "AX.X". Other types
    // are sent unchanged, even with the dot in front.
    struct Case {
        const char *code;
        SecurityType type;
        const char *symbol;
    } cases[] = {{"ABC.AX", zvOption, "ABC.AX.X"},
                 {".AX", zvOption, "AX.X"},
                 {"ABC.AX", zvStock, "ABC.AX"},
                 {".AX", zvWarrant, ".AX"}};
    for (const Case &c : cases)
        EXPECT_EQ(clsWebPriceUpdate::RequestSymbol(c.code, c.type), c.symbol) << c.code;

    QuoteService service(ExampleLine);
    service.get("ABC.AX", zvOption);
    EXPECT_EQ(service.requestedSymbol(), "ABC.AX.X");
}

TEST(WebPriceUpdate, TypedCodeCannotChangeTheAddress)
{
    QuoteService service(ExampleLine);
    // Unescaped, "&" would end the symbol and add a parameter of its own, and "#" would cut off
    // the rest of the address.
    service.get("A&format=x#frag B", zvStock);
    ASSERT_FALSE(service.server.requests().isEmpty());
    EXPECT_EQ(service.requestedSymbol(), "A&format=x#frag B");
    // The raw target is looked at here, since decoding would hide whether the characters were
    // escaped.
    const QString target = QString::fromLatin1(service.server.requests().last().target);
    EXPECT_TRUE(target.contains("format=sl&"));
    EXPECT_FALSE(target.contains("format=x"));
}

TEST(WebPriceUpdate, FieldsWithoutANumberReadZero)
{
    QByteArray line = ExampleLine;
    // Text that doesn't begin with a number reads as zero, and a quotation mark in front of the
    // digits has the same effect. The high after them is still right, so a bad field doesn't shift
    // the others.
    line.replace("12.34", "N/A");
    line.replace("12.40", "\"12.40\"");
    QuoteService service(line);
    const OHLCData r = service.get("ABC.AX", zvStock);
    EXPECT_EQ(r.dlbClose, 0);
    EXPECT_EQ(r.dblOpen, 0);
    EXPECT_DOUBLE_EQ(r.dblHigh, 12.55);
}

TEST(WebPriceUpdate, OnlyTheFirstLineIsRead)
{
    // The second line would give a volume of 9, so the 8 shows that reading stopped at the first
    // line end.
    QuoteService service("\"A\",1,2,3,4,5,6,7,8\n\"B\",9,9,9,9,9,9,9,9\n");
    const OHLCData r = service.get("A", zvStock);
    EXPECT_DOUBLE_EQ(r.dblVolume, 8);
    EXPECT_EQ(r.strCode, "\"A\"");
}

TEST(WebPriceUpdate, FailuresRaiseError9WithTheirCause)
{
    struct Case {
        const char *name;
        QByteArray body;
        int status;
        bool silent;
        const char *cause;
        bool namesService; // the reply's fault is the service's: its address is told
    } cases[] = {
        {"eight fields", "\"A\",1,2,3,4,5,6,7", 200, false, "8 fields", false},
        {"nine fields suffice", "\"A\",1,2,3,4,5,6,7,8", 200, false, nullptr, false},
        {"empty body", "", 200, false, "empty", true},
        {"server error", "oops", 500, false, "HTTP 500", true},
        {"web page", "<html><body>Moved</body></html>", 200, false, "web page", true},
        {"no answer", "", 200, true, "ms", true},
    };
    // Nine fields are the least that is accepted: the line ending in 7 has eight and fails, the
    // one ending in 8 has nine and passes.
    for (const Case &c : cases) {
        LocalHttpServer server;
        HttpReply r;
        r.status = c.status;
        r.body = c.body;
        // A silent server takes the request but doesn't answer, so that case ends through the 300
        // ms timeout set below.
        r.silent = c.silent;
        server.setReply("/download/quotes.csv", r);
        clsWebPriceUpdate quote;
        quote.SetBaseAddress(server.baseUrl());
        quote.SetTimeout(300);
        SecurityType type = zvStock;
        QString description;
        const long number = ErrorNumberOf([&] { quote.GetData("A", type); }, &description);
        // A case without a cause must succeed, which ErrorNumberOf reports as 0.
        if (!c.cause) {
            EXPECT_EQ(number, 0) << c.name;
            continue;
        }
        EXPECT_EQ(number, 9) << c.name;
        EXPECT_TRUE(description.contains(c.cause)) << c.name << ": " << description.toStdString();
        // Compared both ways: the address must be told where the service is at fault, and must be
        // absent where only the line was too short.
        EXPECT_EQ(description.contains("the quote service at " + server.baseUrl()), c.namesService)
            << c.name << ": " << description.toStdString();
    }
}

TEST(WebPriceUpdate, ANumberThatOverflowsIsABadReplyNotAFatalError)
{
    // Error 6 would end the whole price update; error 9 passes over this one lot.
    const char *fields[] = {"1e999", "-1e999", "&H100000000", "&O40000000000", "1e400000000000000000000"};
    // 1e999 is beyond the range of a double. &H100000000 and &O40000000000 are both 2 to the power
    // of 32, one more than 32 bits can hold.
    for (const char *field : fields) {
        // Close, high and volume are tried in turn, so the check isn't tied to one field.
        for (const char *replaced : {"12.34", "12.55", "1234567"}) {
            QByteArray line = ExampleLine;
            line.replace(replaced, field);
            QString description;
            const QString text = QString::fromLatin1(line);
            EXPECT_EQ(ErrorNumberOf([&] { clsWebPriceUpdate::ParseQuoteLine(text); }, &description), 9)
                << field << " for " << replaced;
            EXPECT_TRUE(description.contains("Overflow")) << description.toStdString();
        }
    }
    QByteArray line = ExampleLine;
    line.replace("12.34", "1e999");
    QuoteService service(line);
    QString description;
    EXPECT_EQ(ErrorNumberOf([&] { service.get("ABC.AX", zvStock); }, &description), 9);
    // The message counts fields from zero with the code as field 0, so the close is field 1.
    EXPECT_TRUE(description.contains("field 1")) << description.toStdString();
    // The largest numbers that still fit are read, not refused.
    line = ExampleLine;
    // The first is the largest finite double. &HFFFFFFFF still fits in 32 bits and is read as a
    // signed number, which gives the volume of -1 below.
    line.replace("12.34", "1.7976931348623157e308").replace("1234567", "&HFFFFFFFF");
    const OHLCData r = clsWebPriceUpdate::ParseQuoteLine(QString::fromLatin1(line));
    EXPECT_DOUBLE_EQ(r.dlbClose, 1.7976931348623157e308);
    EXPECT_EQ(r.dblVolume, -1);
}

// Damaged replies: every line is either read into a record or refused with error 9, never another error.
TEST(WebPriceUpdate, DamagedQuoteLinesGiveARecordOrError9)
{
    // The values lie on both sides of the limits: 1e308 fits and 1e309 doesn't, and &O37777777777
    // is the last octal number of 32 bits while &O40000000000 is one too many.
    zvtest::Mutator damage(ExampleLine.trimmed(), ',',
                           {"", "0", "1e308", "1e309", "-1e999", "1e-400", "&H7FFFFFFF", "&HFFFFFFFF", "&H100000000",
                            "&O37777777777", "&O40000000000", QByteArray(400, '9'), "9e99999999999999999999", ".", "-",
                            "E5", "\"N/A\"", "1,5"});
    int accepted = 0, refused = 0;
    const int kMutations = 4000;
    for (int n = 0; n < kMutations; ++n) {
        const QString text = QString::fromLatin1(damage.Next());
        try {
            const OHLCData r = clsWebPriceUpdate::ParseQuoteLine(text);
            // A plain split at the commas serves as the yardstick: an accepted line has at least
            // nine parts, and the code, close and volume must match parts 0, 1 and 8.
            const QStringList parts = text.split(',');
            ASSERT_GE(parts.size(), 9) << qPrintable(text);
            EXPECT_EQ(r.strCode, parts[0]);
            EXPECT_EQ(r.dlbClose, zv::Val(parts[1])) << qPrintable(text);
            EXPECT_EQ(r.dblVolume, zv::Val(parts[8])) << qPrintable(text);
            ++accepted;
        } catch (const zv::Error &e) {
            ASSERT_EQ(e.Number(), 9) << qPrintable(text) << ": " << qPrintable(e.Description());
            ++refused;
        }
    }
    // Without both checks the test would also pass if the parser refused every line or accepted
    // every line.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
    RecordProperty("mutations", kMutations);
}

TEST(WebPriceUpdate, TheProgramCreatesItByClassIdAndItReadsTheServiceAddressFromTheSettings)
{
    zvtest::TempDir root;
    zv::reg::SetRoot(root.path());
    QuoteService service(ExampleLine);
    // The address must be in the settings before the object is made, since this test never calls
    // SetBaseAddress.
    ASSERT_TRUE(zv::reg::SetString(zv::reg::Hive::CurrentUser, zv::reg::ConfigPath(), QuoteServiceSetting,
                                   service.server.baseUrl()));
    ASSERT_TRUE(zv::com::RegisterComponent(QStringLiteral(ZV_BIN_DIR "/ZVPriceDownloader.so"), true));

    // Made through its class id from the registered library and used through the interface, as
    // opposed to the class built directly in the other tests.
    auto quote = zv::com::CreateObject<_clsWebPriceUpdate>(zv::com::CLSID_clsWebPriceUpdate);
    SecurityType type = zvStock;
    const OHLCData r = quote->GetData("ABC.AX", type);
    EXPECT_DOUBLE_EQ(r.dlbClose, 12.34);
    // The object is let go first, while the settings it was made with are still in place.
    quote.Reset();
    zv::reg::SetRoot(QString());
}

TEST(WebPriceUpdate, WithoutASettingTheDefaultServiceIsAnHttpsAddress)
{
    zvtest::TempDir root;
    // The new folder holds no settings, so the address can only be the built-in default.
    zv::reg::SetRoot(root.path());
    clsWebPriceUpdate quote;
    EXPECT_EQ(quote.BaseAddress(), QuoteServiceDefault);
    EXPECT_TRUE(quote.BaseAddress().startsWith("https://"));
    zv::reg::SetRoot(QString());
}

// The README and the update's help page tell where the address is set and what is asked: the setting, key
// and file they name are the ones the library reads, and the request they show is the one it sends.
TEST(WebPriceUpdate, TheReadmeAndTheHelpPageNameTheSettingTheLibraryReads)
{
    const QString setting = QLatin1String(QuoteServiceSetting);
    const QString file = zv::reg::HiveName(zv::reg::Hive::CurrentUser) + ".txt";
    for (const char *path : {"README.md", "help/pages/view_open.html"}) {
        SCOPED_TRACE(path);
        QFile doc(QStringLiteral(ZV_TEST_FIXTURES "/../../") + QLatin1String(path));
        ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
        // The help page is HTML and writes "&" as "&amp;"; this is undone so that both documents
        // can be compared with the same text.
        const QString text = QString::fromUtf8(doc.readAll()).replace("&amp;", "&");
        EXPECT_TRUE(text.contains('"' + setting + "\"=sz:\""));
        EXPECT_TRUE(text.contains('[' + zv::reg::ConfigPath() + ']'));
        EXPECT_TRUE(text.contains("~/.config/Zorvane Software/" + file));
        EXPECT_TRUE(text.contains(QLatin1String(QuoteServiceDefault)));
    }

    // The request as the README writes it, for the symbol "ABC.AX".
    QFile readme(QStringLiteral(ZV_TEST_FIXTURES "/../../README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype at = text.indexOf("<address>");
    ASSERT_GE(at, 0);
    // Takes the rest of the line from "<address>" on. That mark becomes "/", because the target
    // the server sees starts at the path and has no host in it.
    QString request = text.mid(at, text.indexOf('\n', at) - at).trimmed();
    request.replace("<address>", "/").replace("<symbol>", "ABC.AX");
    QuoteService service(ExampleLine);
    service.get("ABC.AX", zvStock);
    ASSERT_FALSE(service.server.requests().isEmpty());
    // The raw target is compared, so the order of the parameters and their escaping must match the
    // README too.
    EXPECT_EQ(QString::fromLatin1(service.server.requests().last().target), request);
}
