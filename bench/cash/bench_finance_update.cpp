// The daily finance update for 1,000 trades, each with a year of daily lines, beside the floor in the same
// run: the same rows and totals written by plain prepared INSERT and UPDATE statements through sqlite3,
// in the same per-trade transactions, on a copy of the same portfolio.
// BM_FinanceUpdate: the work with each reply given from memory (the reply read, the day list built, its
// rows and total written). Target: ratio <= 1.3.
// BM_FinanceRun: the window's whole run, the Update click to the last trade done, each trade's history
// fetched from a loopback quote service in the same thread; its floor reads each trade's terms and last
// entry by plain statements and fetches the same address from the same service by a bare client on one
// kept connection before the trade's writes. Target: ratio <= 1.3.
#include "CashBench.h"
#include "LocalHttpServer.h"
#include "PortfolioGen.h"
#include "cash/FinanceUpdate.h"
#include "cash/frmGlobalFinanceUpdate.h"
#include "common/Globals.h"
#include "common/InternetState.h"
#include "controls/grid/Grid.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "quotes/WebPriceUpdate.h"
#include "registry/Registry.h"
#include "runtime/Clock.h"
#include "runtime/Value.h"

#include "BenchClock.h"

#include <QApplication>
#include <QDate>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>

namespace {

using zvbench::Clock;
using zvbench::CpuMs;
using zvbench::Ms;

// The size of the run on both sides: TradeIds stops after this many ids, RunCopy leaves this many
// trades open, and BM_FinanceRun reports an error unless this many trades were updated and this
// many histories were fetched. The portfolio from Made has to hold at least as many open lots.
constexpr int kTrades = 1000;
// Both ends count: 2023-06-14 to 2024-06-14 is 367 days across a leap day, 263 of them weekdays.
// The start is also written out as '2023-06-14' in the SQL of RunCopy and Run, so the three must
// change together.
const zv::Date kStart = zv::Date::FromYMD(2023, 6, 14);
const zv::Date kToday = zv::Date::FromYMD(2024, 6, 14);

QTemporaryDir &Dir()
{
    // Created at the first call and deleted with its contents when the process ends, so
    // portfolios, copies and the scratch registry share one lifetime.
    static QTemporaryDir dir;
    return dir;
}

// A year of weekday lines, newest first, as the service sends them.
QByteArray Year()
{
    QByteArray body = "Date,Open,High,Low,Close,Volume,Adj Close\n";
    for (long d = kToday.DayNumber(); d >= kStart.DayNumber(); --d) {
        const zv::Date day = kStart.AddDays(double(d - kStart.DayNumber()));
        // Days 1 and 7 are the weekend, which gets no line.
        if (day.Weekday() == 1 || day.Weekday() == 7)
            continue;
        // A price that repeats every 97 days, so neighbouring days differ: a remainder of 45 gives
        // 14.5, written as 14.500 in the last column. The other price columns stay at 1.
        const double price = 10 + double(d % 97) / 10;
        body += day.ToQDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + ",1,1,1,1,1000," +
                QByteArray::number(price, 'f', 3) + "\n";
    }
    return body;
}

QString Copy(const QString &from, const char *name)
{
    const QString to = Dir().filePath(QString::fromLatin1(name));
    // QFile::copy does not overwrite, so the copy of the previous iteration has to go first;
    // otherwise its rows would still be there for the next run.
    QFile::remove(to);
    QFile::copy(from, to);
    return to;
}

std::vector<std::int32_t> TradeIds(zv::db::Connection &c)
{
    zv::db::Recordset rs;
    // Takes the lowest ids, open or closed. The order is fixed, so two copies of one portfolio
    // give the same trades to the update and to the floor.
    rs.Open(QStringLiteral("SELECT Buy_ID FROM tblBuy ORDER BY Buy_ID"), c);
    std::vector<std::int32_t> ids;
    for (; !rs.Eof() && ids.size() < kTrades; rs.MoveNext())
        ids.push_back(zv::CLng(rs.Value("Buy_ID")));
    return ids;
}

cash::UpdateTrade Trade(std::int32_t id)
{
    // The same terms stand as literals in Floor's INSERT and in its amount formula (finance 1,
    // quantity 1000, 7.3 percent, 365 days). Change one side alone and BM_FinanceUpdate stops with
    // its different-rows-or-totals error.
    cash::UpdateTrade t;
    t.buyId = id;
    t.financeId = 1;
    t.qty = 1000;
    t.isLong = true;
    t.rate = 7.3;
    t.daysInYear = 365;
    return t;
}

struct Result {
    double ms = 0, cpuMs = 0;
    long rows = 0;
    double total = 0;
    // Set by Floor alone, and there only when it is given addresses.
    bool readOrFetchFailed = false;
};

Result Program(const QString &path, const QByteArray &body)
{
    zv::db::Connection c;
    c.Open(path);
    // The ids are read before the clock starts, as Floor gets its ids ready-made.
    const std::vector<std::int32_t> ids = TradeIds(c);
    Result r;
    const auto a = Clock::now();
    const double cpu = CpuMs();
    for (std::int32_t id : ids) {
        // Parsed again for each trade, because reading the reply is part of the work measured.
        // Floor parses once, before its clock starts, so this cost shows up in the ratio.
        const auto lines = cash::ParseHistory(body);
        const auto days = cash::FinanceDayList(*lines, kStart, true, kToday);
        const cash::WrittenDays w = cash::WriteFinanceDays(c, Trade(id), days);
        r.rows += long(days.size());
        r.total += w.sum;
    }
    // Taken before Close, so closing the database is not counted; Floor stops its clock before its
    // own clean-up too.
    r.ms = Ms(a, Clock::now());
    r.cpuMs = CpuMs() - cpu;
    c.Close();
    return r;
}

// The plainest fetch of one history: a GET on the manager's kept connection, waited for, read whole.
QByteArray Fetch(QNetworkAccessManager &net, const QUrl &url)
{
    QNetworkReply *reply = net.get(QNetworkRequest(url));
    // A reply that is already finished will not signal again, and waiting for it would never end.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // No error is looked at here: a failed fetch shows as a body that differs from the expected
    // one, which Floor checks.
    const QByteArray body = reply->readAll();
    delete reply;
    return body;
}

// The floor: the day list taken as given (the program's own), the rows by prepared statements and the
// trade's total set to the sum of its entries, as the program sets it. With `urls`, as the window's run:
// each trade's terms and last entry read first, then its history fetched from its address.
Result Floor(const QString &path, const QByteArray &body, const std::vector<std::int32_t> &ids,
             const std::vector<QUrl> &urls = {})
{
    // Built with the same arguments as in Program, so both sides write the same days, but outside
    // the timed part.
    const auto days = cash::FinanceDayList(*cash::ParseHistory(body), kStart, true, kToday);
    sqlite3 *db = nullptr;
    // Without the create flag a missing copy fails here instead of becoming a new, empty database.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        std::abort();
    sqlite3_stmt *insert = nullptr, *read = nullptr, *update = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO tblFinance_Log (Finance_ID, Total_Trade_Value, Finance_Days, Finance_Amount, "
                       "Finance_Valid_Date, Trade_ID, Finance_Rate, Trade_Price, Trade_Qty, Update_Method) "
                       "VALUES (1, ?1, 1, ?2, ?3, ?4, 7.3, ?5, 1000, 2)",
                       -1, &insert, nullptr);
    sqlite3_prepare_v2(db, "SELECT sum(Finance_Amount) FROM tblFinance_Log WHERE Trade_ID = ?1", -1, &read, nullptr);
    sqlite3_prepare_v2(db, "UPDATE tblBuy SET Finance_Total = ?1 WHERE Buy_ID = ?2", -1, &update, nullptr);
    sqlite3_stmt *terms = nullptr, *last = nullptr;
    // The joins are inner ones: a trade without a finance record, code or exchange gives no row,
    // which the loop records as a failed read.
    sqlite3_prepare_v2(db,
                       "SELECT b.Opening_Qty, b.SharesinOption, b.Finance_ID, b.BuyDate, b.Long, f.DaysInYear, "
                       "f.Long_credit, f.Long_percent, f.Short_credit, f.Short_Percent, c.Code, e.ExchangePrefix "
                       "FROM tblBuy b JOIN tblFinance f ON b.Finance_ID = f.Finance_ID "
                       "JOIN tblCodes c ON b.Code_ID = c.Code_ID JOIN tblExchanges e ON c.Exchange_ID = e.Exchange_ID "
                       "WHERE b.Buy_ID = ?1",
                       -1, &terms, nullptr);
    sqlite3_prepare_v2(db,
                       "SELECT Finance_Valid_Date FROM tblFinance_Log WHERE Trade_ID = ?1 "
                       "ORDER BY Finance_Valid_Date DESC, Finance_Log_ID DESC",
                       -1, &last, nullptr);
    // One manager for all trades, so its connection can be kept from one fetch to the next.
    QNetworkAccessManager net;
    Result r;
    const auto a = Clock::now();
    const double cpu = CpuMs();
    for (std::size_t t = 0; t < ids.size(); ++t) {
        const std::int32_t id = ids[t];
        // Addresses pair with ids by position. BM_FinanceUpdate passes none, so its floor is the
        // writes alone.
        if (!urls.empty()) {
            sqlite3_bind_int(terms, 1, id);
            // Column 0 is the opening quantity and column 10 the code: a usable trade has a
            // positive quantity and a code that is not empty.
            if (sqlite3_step(terms) != SQLITE_ROW || sqlite3_column_double(terms, 0) <= 0 ||
                sqlite3_column_bytes(terms, 10) == 0)
                r.readOrFetchFailed = true;
            // A statement that has been stepped must be reset before it can be bound for the next
            // trade; the same holds for the others in this loop.
            sqlite3_reset(terms);
            sqlite3_bind_int(last, 1, id);
            // Ten bytes is the length of a yyyy-MM-dd date. The newest entry comes first, so one
            // step is enough.
            if (sqlite3_step(last) != SQLITE_ROW || sqlite3_column_bytes(last, 0) != 10)
                r.readOrFetchFailed = true;
            sqlite3_reset(last);
            if (Fetch(net, urls[t]) != body)
                r.readOrFetchFailed = true;
        }
        // One transaction for each trade, taking the write lock at once. Without it every INSERT
        // would commit by itself and the floor would be far slower.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        double sum = 0;
        for (const cash::PriceLine &d : days) {
            // The price is rounded to cents before it is multiplied by the quantity: 14.5 gives a
            // value of 14500.
            const double value = std::round(d.price * 100) / 100 * 1000;
            // A day's charge on a long trade, hence the minus sign: 7.3 percent of 14500 is
            // 1058.5, divided by 365 is 2.9, so the entry is -2.90. Each entry is rounded before
            // it is summed; rounding only the sum would give another total.
            const double amount = -zv::Round(7.3 / 100 * value / 365, 2, zv::Rounding::HalfEven);
            const QDate day = d.day.ToQDate();
            char date[16];
            const int dateLength =
                std::snprintf(date, sizeof date, "%04d-%02d-%02d", day.year(), day.month(), day.day());
            sqlite3_bind_double(insert, 1, value);
            sqlite3_bind_double(insert, 2, amount);
            // SQLite takes its own copy of the text, since the buffer is gone after this pass of
            // the loop.
            sqlite3_bind_text(insert, 3, date, dateLength, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 4, id);
            sqlite3_bind_double(insert, 5, d.price);
            sqlite3_step(insert);
            sqlite3_reset(insert);
            sum += amount;
            ++r.rows;
        }
        // The trade's total is read back from the table, so entries that were there before count
        // in it. The sum kept in r.total covers only the rows written here.
        sqlite3_bind_int(read, 1, id);
        const double entries = sqlite3_step(read) == SQLITE_ROW ? sqlite3_column_double(read, 0) : 0;
        sqlite3_reset(read);
        sqlite3_bind_double(update, 1, zv::Round(entries, 2, zv::Rounding::HalfEven));
        sqlite3_bind_int(update, 2, id);
        sqlite3_step(update);
        sqlite3_reset(update);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        r.total += sum;
    }
    r.ms = Ms(a, Clock::now());
    r.cpuMs = CpuMs() - cpu;
    // Every statement has to be finalized before the close, because sqlite3_close refuses while
    // one is still alive.
    sqlite3_finalize(insert);
    sqlite3_finalize(read);
    sqlite3_finalize(update);
    sqlite3_finalize(terms);
    sqlite3_finalize(last);
    sqlite3_close(db);
    return r;
}

QString Made()
{
    const QString made = Dir().filePath(QStringLiteral("finance.zvd"));
    // Generated once per process and shared by both benchmarks. They write only to copies, so this
    // file keeps its first state.
    if (!QFile::exists(made)) {
        portfoliogen::Options o;
        // The open lots must not fall below kTrades, or RunCopy finds too few to choose from.
        o.lots = 3000; // 1,200 of them open
        o.ledgerLines = 6000;
        portfoliogen::Make(made, o);
    }
    return made;
}

std::vector<std::int32_t> TradeIds(const QString &path)
{
    zv::db::Connection c;
    c.Open(path);
    return TradeIds(c);
}

void BM_FinanceUpdate(benchmark::State &state)
{
    const QString made = Made();
    const QByteArray body = Year();
    double program = 0, floor = 0, programCpu = 0, floorCpu = 0;
    int runs = 0;
    Result p, f;
    for (auto _ : state) {
        // Copying lies outside the time each side measures for itself. The two sides run in turn
        // within an iteration, so a slow spell of the machine tends to touch both.
        p = Program(Copy(made, "program.zvd"), body);
        const QString floorPath = Copy(made, "floor.zvd");
        f = Floor(floorPath, body, TradeIds(floorPath));
        program += p.ms;
        floor += f.ms;
        programCpu += p.cpuMs;
        floorCpu += f.cpuMs;
        ++runs;
        // The library takes seconds, so the milliseconds are divided by 1000. The floor's time
        // appears only in the counters.
        state.SetIterationTime(p.ms / 1000.0);
    }
    // Compares the last iteration. Entries are whole cents, so a real difference is at least 0.01,
    // while half a cent leaves room for the rounding noise of adding many doubles.
    if (p.rows != f.rows || std::abs(p.total - f.total) > 0.005)
        state.SkipWithError("the update and the floor wrote different rows or totals");
    state.counters["rows"] = double(p.rows);
    state.counters["update_ms"] = program / runs;
    state.counters["floor_ms"] = floor / runs;
    // A ratio of sums equals the ratio of averages here, since both sides ran the same number of
    // times.
    state.counters["ratio"] = program / floor;
    state.counters["cpu_ratio"] = programCpu / floorCpu;
}
BENCHMARK(BM_FinanceUpdate)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void Sql(sqlite3 *db, const QByteArray &sql)
{
    // A setup statement that fails ends the process, so nothing is timed on a half-prepared
    // portfolio.
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
}

// A copy where the first kTrades open trades, and only they, are open shares, financed, and written up to the start.
QString RunCopy(const QString &made, const char *name)
{
    const QString path = Copy(made, name);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        std::abort();
    // The temporary table belongs to this connection: the statements below must use the same one,
    // and closing it leaves no trace of the table in the copy.
    Sql(db, "CREATE TEMP TABLE chosen AS SELECT Buy_ID FROM tblBuy WHERE TradeOpen <> 0 ORDER BY Buy_ID LIMIT " +
                QByteArray::number(kTrades));
    Sql(db, "UPDATE tblBuy SET TradeOpen = 0 WHERE Buy_ID NOT IN (SELECT Buy_ID FROM chosen)");
    // Applies to every trade, open or closed; the lowest finance id is used because it is sure to
    // exist when there is any.
    Sql(db, "UPDATE tblBuy SET Finance_ID = (SELECT min(Finance_ID) FROM tblFinance), "
            "Instrument_ID = (SELECT Instrument_ID FROM tblInstruments WHERE Instrument = 'Share')");
    // The entry on the start date has an amount of 0, so it adds nothing to a trade's total, and
    // the count in Run leaves it out by asking for later dates only.
    Sql(db, "INSERT INTO tblFinance_Log (Finance_ID, Total_Trade_Value, Finance_Days, Finance_Amount, "
            "Finance_Valid_Date, Trade_ID, Finance_Rate, Trade_Price, Trade_Qty, Update_Method) "
            "SELECT (SELECT min(Finance_ID) FROM tblFinance), 0, 1, 0, '2023-06-14', Buy_ID, 0, 0, 0, 2 FROM chosen");
    sqlite3_close(db);
    return path;
}

long Count(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        std::abort();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    // A query that cannot be prepared or gives no row returns -1, which matches no row count of
    // the floor.
    const long n = sqlite3_step(st) == SQLITE_ROW ? long(sqlite3_column_int64(st, 0)) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

std::vector<std::int32_t> OpenTradeIds(const QString &path)
{
    zv::db::Connection c;
    c.Open(path);
    zv::db::Recordset rs;
    // After RunCopy the open trades are exactly the chosen ones, so this needs no limit.
    rs.Open(QStringLiteral("SELECT Buy_ID FROM tblBuy WHERE TradeOpen <> 0 ORDER BY Buy_ID"), c);
    std::vector<std::int32_t> ids;
    for (; !rs.Eof(); rs.MoveNext())
        ids.push_back(zv::CLng(rs.Value("Buy_ID")));
    return ids;
}

struct RunResult {
    double ms = 0, cpuMs = 0;
    // Rows are counted in the database, updated trades in the window's grid, and heads and gets in
    // the server's request log, so the window's own report is checked from outside.
    long rows = 0, updated = 0, heads = 0, gets = 0;
    std::vector<QUrl> urls; // the histories asked for, in turn
};

RunResult Run(const QString &path, zvtest::LocalHttpServer &server)
{
    // The window works on this global connection, so it is opened first and closed only after the
    // block below has destroyed the window.
    PortfolioConnection = std::make_unique<zv::db::Connection>();
    PortfolioConnection->Open(path);
    // The server keeps its requests across iterations; starting from this mark counts only those
    // of this run.
    const qsizetype before = server.requests().size();
    RunResult r;
    {
        frmGlobalFinanceUpdate window;
        window.show();
        // Handles the events that showing the window has queued, so they do not fall into the
        // timed part.
        QCoreApplication::processEvents();
        const auto a = Clock::now();
        const double cpu = CpuMs();
        // The clock stops as soon as this returns, so the whole run has to take place inside the
        // call.
        window.cmdUpdate_Click();
        r.ms = Ms(a, Clock::now());
        r.cpuMs = CpuMs() - cpu;
        // Row 0 holds the headings. Each comparison adds 1 or 0.
        for (int row = 1; row < window.grdTrades->Rows(); ++row)
            r.updated += window.grdTrades->TextMatrix(row, frmGlobalFinanceUpdate::colStatus) == "Updated";
    }
    PortfolioConnection->Close();
    PortfolioConnection.reset();
    r.rows = Count(path, "SELECT count(*) FROM tblFinance_Log WHERE Finance_Valid_Date > '2023-06-14'");
    for (qsizetype i = before; i < server.requests().size(); ++i) {
        r.heads += server.requests()[i].method == "HEAD";
        if (server.requests()[i].method == "GET") {
            ++r.gets;
            // The log holds only the path and query, so the server's base address is put back in
            // front to give Floor a full address to fetch.
            r.urls.push_back(QUrl(server.baseUrl()).resolved(QUrl(QString::fromLatin1(server.requests()[i].target))));
        }
    }
    return r;
}

void BM_FinanceRun(benchmark::State &state)
{
    const QString made = Made();
    const QByteArray body = Year();
    zvtest::LocalHttpServer server;
    zvtest::HttpReply reply;
    reply.body = body;
    server.setReply(QStringLiteral("/table.csv"), reply);
    // Points the quote service at the loopback server. It must be set before the window runs, as
    // must the online state and the fixed date below.
    zv::reg::SetString(zv::reg::Hive::CurrentUser, zv::reg::ConfigPath(), QLatin1String(zvquotes::QuoteServiceSetting),
                       server.baseUrl());
    InternetState::SetForTest(true);
    // Today becomes the last day of the generated history, so the result does not depend on the
    // date the benchmark is run.
    zv::Clock::SetFixed(kToday);
    double program = 0, floor = 0, programCpu = 0, floorCpu = 0;
    int runs = 0;
    RunResult p;
    Result f;
    for (auto _ : state) {
        // The run comes before the floor because the floor fetches the addresses that this run
        // asked for.
        p = Run(RunCopy(made, "run.zvd"), server);
        const QString floorPath = RunCopy(made, "runfloor.zvd");
        f = Floor(floorPath, body, OpenTradeIds(floorPath), p.urls);
        program += p.ms;
        floor += f.ms;
        programCpu += p.cpuMs;
        floorCpu += f.cpuMs;
        ++runs;
        state.SetIterationTime(p.ms / 1000.0);
    }
    // The fixed date is global to the process, so it is lifted once the runs are over.
    zv::Clock::UseSystem();
    state.counters["rows"] = double(p.rows);
    state.counters["updated"] = double(p.updated);
    // Only counts are compared, not totals: the floor always writes a quantity of 1000 at 7.3
    // percent, whatever terms the trade itself holds.
    if (p.updated != kTrades || p.rows != f.rows || p.urls.size() != std::size_t(kTrades) || f.readOrFetchFailed)
        state.SkipWithError("the run and the floor read, fetched or wrote different rows");
    state.counters["heads"] = double(p.heads);
    state.counters["gets"] = double(p.gets);
    state.counters["run_ms"] = program / runs;
    state.counters["floor_ms"] = floor / runs;
    state.counters["ratio"] = program / floor;
    state.counters["run_cpu_ms"] = programCpu / runs;
    state.counters["floor_cpu_ms"] = floorCpu / runs;
    state.counters["cpu_ratio"] = programCpu / floorCpu;
}
// Manual time makes the reported figure the one set in the loop, without the copying and the
// floor. Three fixed iterations keep the library from choosing its own number of these long runs.
BENCHMARK(BM_FinanceRun)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The registry lies in the same scratch folder as the portfolios, so the settings written by
    // BM_FinanceRun go away with it.
    return RunCashBenchmarks(argc, argv, Dir().filePath(QStringLiteral("registry")));
}
