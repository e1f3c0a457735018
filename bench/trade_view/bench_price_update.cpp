// "Update Portfolio" over 400 open lots of 100 codes, every quote from a loopback quote service, beside
// the floor in the same run: 100 plain GETs of the same addresses from the same service by a bare client
// on one kept connection. BM_PriceUpdate: the update's whole run (the lots read, each code asked once,
// every lot's price and value stored), in a portfolio of 3,000 lots and of 100,000 (the same 400 open, the
// rest closed). Target: ratio <= 1.3 at both, the cost following the open lots, not the closed ones. The
// second argument 0 runs it on a copy without the open lots' index, as a file before its upgrade was.
#include "LocalHttpServer.h"
#include "PortfolioGen.h"
#include "common/DirectRegistrySettings.h"
#include "common/Globals.h"
#include "common/InternetState.h"
#include "trade_view/PriceUpdate.h"

#include "com/Com.h"
#include "db/Connection.h"
#include "dde/PriceLink.h"
#include "quotes/WebPriceUpdate.h"
#include "registry/Registry.h"

#include "BenchClock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <sqlite3.h>

namespace {

using zvbench::Clock;
using zvbench::CpuMs;
using zvbench::Ms;

constexpr int kLots = 400;
constexpr int kCodes = 100;

QTemporaryDir &Dir()
{
    static QTemporaryDir dir;
    return dir;
}

void Sql(sqlite3 *db, const QByteArray &sql)
{
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
}

// A generated portfolio of `lots` where 400 lots, and only they, are open shares, four a code over 100 codes
// that are priced from the web; each code's exchange ending is ".AX".
QString Made(int lots)
{
    const QString path = Dir().filePath(QStringLiteral("prices%1.zvd").arg(lots));
    if (QFile::exists(path))
        return path;
    portfoliogen::Options o;
    o.lots = lots;
    o.ledgerLines = 2 * lots;
    o.codes = kCodes;
    portfoliogen::Make(path, o);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        std::abort();
    Sql(db, "CREATE TEMP TABLE codes AS SELECT Code_ID, row_number() OVER (ORDER BY Code_ID) - 1 AS n FROM tblCodes "
            "ORDER BY Code_ID LIMIT " +
                QByteArray::number(kCodes));
    Sql(db, "CREATE TEMP TABLE chosen AS SELECT Buy_ID, row_number() OVER (ORDER BY Buy_ID) - 1 AS n FROM tblBuy "
            "ORDER BY Buy_ID LIMIT " +
                QByteArray::number(kLots));
    Sql(db, "UPDATE tblBuy SET TradeOpen = 0 WHERE Buy_ID NOT IN (SELECT Buy_ID FROM chosen)");
    Sql(db, "UPDATE tblBuy SET TradeOpen = -1, tempPrice = NULL, tempValue = NULL, "
            "Instrument_ID = (SELECT Instrument_ID FROM tblInstruments WHERE Instrument = 'Share'), "
            "Code_ID = (SELECT Code_ID FROM codes WHERE codes.n = (SELECT n FROM chosen WHERE chosen.Buy_ID = "
            "tblBuy.Buy_ID) % " +
                QByteArray::number(kCodes) + ") WHERE Buy_ID IN (SELECT Buy_ID FROM chosen)");
    Sql(db, "UPDATE tblCodes SET Update_Via = 1");
    Sql(db, "UPDATE tblExchanges SET ExchangePrefix = '.AX'");
    sqlite3_close(db);
    return path;
}

QString Copy(int lots, bool indexed)
{
    const QString to = Dir().filePath(QStringLiteral("run.zvd"));
    QFile::remove(to);
    QFile::copy(Made(lots), to);
    if (!indexed) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(to).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            std::abort();
        Sql(db, "DROP INDEX tblBuy__TradeOpen");
        sqlite3_close(db);
    }
    return to;
}

struct Result {
    double ms = 0, cpuMs = 0;
    int priced = 0, gets = 0, heads = 0;
    std::vector<QUrl> urls; // what was asked, in turn
};

Result Program(zv::db::Connection &c, zvtest::LocalHttpServer &server)
{
    const qsizetype before = server.requests().size();
    zv::dde::PriceLink link;
    Result r;
    const auto a = Clock::now();
    const double cpu = CpuMs();
    const trade_view::UpdateResult u = trade_view::RunPriceUpdate(c, {}, link, true, {});
    r.ms = Ms(a, Clock::now());
    r.cpuMs = CpuMs() - cpu;
    r.priced = u.priced;
    for (qsizetype i = before; i < server.requests().size(); ++i) {
        const zvtest::HttpRequest &q = server.requests()[i];
        r.heads += q.method == "HEAD";
        if (q.method == "GET") {
            ++r.gets;
            r.urls.push_back(QUrl(server.baseUrl()).resolved(QUrl(QString::fromLatin1(q.target))));
        }
    }
    return r;
}

// The plainest fetch: a GET on the manager's kept connection, waited for, read whole.
Result Floor(const std::vector<QUrl> &urls)
{
    QNetworkAccessManager net;
    Result r;
    const auto a = Clock::now();
    const double cpu = CpuMs();
    for (const QUrl &url : urls) {
        QNetworkReply *reply = net.get(QNetworkRequest(url));
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        r.priced += reply->readAll().startsWith('"');
        delete reply;
    }
    r.ms = Ms(a, Clock::now());
    r.cpuMs = CpuMs() - cpu;
    return r;
}

void BM_PriceUpdate(benchmark::State &state)
{
    zvtest::LocalHttpServer server;
    zvtest::HttpReply reply;
    reply.body = "\"X.AX\",12.5,\"6/3/2024\",\"4:10pm\",0.1,12.4,12.6,12.3,150000\r\n";
    server.setReply(QStringLiteral("/download/quotes.csv"), reply);
    zv::reg::SetString(zv::reg::Hive::CurrentUser, zv::reg::ConfigPath(), QLatin1String(zvquotes::QuoteServiceSetting),
                       server.baseUrl());
    if (!zv::com::RegisterComponent(QStringLiteral(ZV_BIN_DIR "/ZVPriceDownloader.so"), true)) {
        state.SkipWithError("the quote library could not be registered");
        return;
    }
    InternetState::SetForTest(true);
    double program = 0, floor = 0, programCpu = 0, floorCpu = 0;
    int runs = 0;
    Result p, f;
    // The program's portfolio stays open from its start: the update is clicked on an open connection.
    zv::db::Connection c;
    c.Open(Copy(int(state.range(0)), state.range(1) != 0));
    for (auto _ : state) {
        p = Program(c, server);
        f = Floor(p.urls);
        program += p.ms;
        floor += f.ms;
        programCpu += p.cpuMs;
        floorCpu += f.cpuMs;
        ++runs;
        state.SetIterationTime(p.ms / 1000.0);
    }
    InternetState::SetForTest(std::nullopt);
    if (p.priced != kLots || p.gets != kCodes || p.heads != 0 || f.priced != kCodes)
        state.SkipWithError("the update did not ask each code once or did not price every lot");
    state.counters["lots_priced"] = double(p.priced);
    state.counters["gets"] = double(p.gets);
    state.counters["heads"] = double(p.heads);
    state.counters["update_ms"] = program / runs;
    state.counters["floor_ms"] = floor / runs;
    state.counters["ratio"] = program / floor;
    state.counters["cpu_ratio"] = programCpu / floorCpu;
}
BENCHMARK(BM_PriceUpdate)
    ->Args({3000, 1})
    ->Args({100000, 1})
    ->Args({100000, 0})
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    zv::reg::SetRoot(Dir().filePath(QStringLiteral("registry")));
    AppRegistry = std::make_unique<DirectRegistrySettings>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AppRegistry.reset();
    return 0;
}
