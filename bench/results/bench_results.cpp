// On generated portfolios (tools/portfoliogen):
// - the "All" tab's build: the query, the row calculator, the cell writes, the totals and the red
//   negatives, beside filling the same grid with the same texts, colours and figures, precomputed, at 10,000,
//   20,000 and 40,000 lots. Targets: the build within 4x of the precomputed fill; the time per lot at
//   40,000 within 1.5x of that at 10,000.
// - the "Results" tab over all trades: cash, dividends and lots read and written into the Results grid,
//   beside the plain statements of the same figures (each account's first and last ledger line, the paid
//   dividends, the lots' columns) stepped bare through sqlite3 with the same bound values, at 10,000 and
//   100,000 lots. Targets: within 2x of the bare statements, and linear in lots.
#include "PortfolioGen.h"
#include "common/Globals.h"
#include "controls/grid/Grid.h"
#include "db/Recordset.h"
#include "registry/Registry.h"
#include "results/ResultGrid.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <optional>
#include <sqlite3.h>

namespace {

using zv::controls::Grid;
using Clock = std::chrono::steady_clock;

const char *kAll = "SELECT tblCodes.Code, tblCodes.Company, tblExchanges.ExchangeCode, tblBuy.*, tblBuy.TradeOpen, "
                   "tblInstruments.Instrument, tblInstruments.Multipler, tblSystem.SystemName, tblAccount.Accountname, "
                   "tblBuy.BuyDate FROM ((((tblCodes INNER JOIN tblExchanges ON tblCodes.exchange_ID = "
                   "tblExchanges.Exchange_ID) INNER JOIN tblBuy ON tblCodes.Code_ID = tblBuy.Code_ID) INNER JOIN "
                   "tblInstruments ON tblBuy.Instrument_ID = tblInstruments.Instrument_ID) LEFT JOIN tblAccount ON "
                   "tblBuy.Account_ID = tblAccount.Account_ID) LEFT JOIN tblSystem ON tblBuy.System_ID = "
                   "tblSystem.System_ID WHERE ((tblBuy.BuyDate) Between #1/1/1899# And #1/12/3000#);";

QTemporaryDir &Dir()
{
    static QTemporaryDir dir;
    return dir;
}

void LayOut(Grid &grid)
{
    grid.SetCols(0);
    grid.SetCols(results::kTradeKeys);
    grid.SetFixedRows(1);
    grid.SetFixedCols(1);
    grid.SetRows(1);
    for (int k = 0; k < results::kTradeKeys; ++k)
        grid.SetColKey(k, QString::number(k));
    grid.SetColHidden(0, true);
}

void OpenPortfolio(int lots)
{
    const QString path = Dir().filePath(QStringLiteral("lots%1.zvd").arg(lots));
    if (!QFile::exists(path)) {
        portfoliogen::Options o;
        o.lots = lots;
        o.ledgerLines = lots * 2;
        portfoliogen::Make(path, o);
        // The generator leaves lots without an instrument and open lots without a price.
        zv::db::Connection c;
        c.Open(path);
        c.Execute(QStringLiteral("INSERT INTO tblInstruments (Instrument, Multipler, Active) VALUES ('Bench Share', "
                                 "False, True)"));
        zv::db::Recordset id;
        id.Open(QStringLiteral("SELECT Instrument_ID FROM tblInstruments WHERE Instrument = ?"), c,
                {zv::Variant(QStringLiteral("Bench Share"))});
        c.Execute(QStringLiteral("UPDATE tblBuy SET Instrument_ID = ?"), {id.Value("Instrument_ID")});
        c.Execute(QStringLiteral("UPDATE tblBuy SET tempPrice = Opening_Price * 1.05, tempValue = TotalCost * 1.05 "
                                 "WHERE TradeOpen = True"));
        c.Close();
    }
    PortfolioConnection = std::make_unique<zv::db::Connection>();
    PortfolioConnection->Open(path);
}

struct Snapshot {
    std::vector<QString> texts;
    std::vector<long> back, fore;
    std::vector<std::optional<double>> exact; // the whole figures behind the rounded texts
    int rows = 0;
};

void BM_AllTab(benchmark::State &state)
{
    const int lots = int(state.range(0));
    OpenPortfolio(lots);
    results::TradeSettings settings;
    settings.decimals = 2;
    settings.today = QDate(2024, 6, 14);
    const results::TradeGridOptions options;
    double buildMs = 0, fillMs = 0;
    int runs = 0;
    int rowsBuilt = 0;
    for (auto _ : state) {
        Grid grid;
        LayOut(grid);
        const auto t0 = Clock::now();
        zv::db::Recordset rs;
        rs.Open(QString::fromLatin1(kAll), *PortfolioConnection, {});
        results::BuildTradeGrid(grid, rs, settings, options, {});
        const auto t1 = Clock::now();

        rowsBuilt = grid.Rows();
        Snapshot snap;
        snap.rows = grid.Rows();
        for (int r = 1; r < grid.Rows(); ++r)
            for (int c = 0; c < grid.Cols(); ++c) {
                snap.texts.push_back(grid.TextMatrix(r, c));
                snap.back.push_back(grid.CellBackColor(r, c));
                snap.fore.push_back(grid.CellForeColor(r, c));
                snap.exact.push_back(grid.ExactValue(r, c));
            }
        Grid plain;
        LayOut(plain);
        const auto t2 = Clock::now();
        plain.SetRedraw(zv::controls::redrawNone);
        plain.SetRows(snap.rows);
        std::size_t i = 0;
        for (int r = 1; r < snap.rows; ++r)
            for (int c = 0; c < results::kTradeKeys; ++c, ++i) {
                if (!snap.texts[i].isEmpty())
                    plain.SetTextMatrix(r, c, snap.texts[i]);
                if (snap.back[i] != zv::controls::kNoColor)
                    plain.SetCell(zv::controls::cpBackColor, r, c, snap.back[i]);
                if (snap.fore[i] != zv::controls::kNoColor)
                    plain.SetCell(zv::controls::cpForeColor, r, c, snap.fore[i]);
                if (snap.exact[i])
                    plain.SetCell(zv::controls::cpValue, r, c, *snap.exact[i]);
            }
        plain.SetRedraw(zv::controls::redrawBuffered);
        const auto t3 = Clock::now();
        buildMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        fillMs += std::chrono::duration<double, std::milli>(t3 - t2).count();
        ++runs;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["rows"] = rowsBuilt;
    state.counters["build_ms"] = buildMs / runs;
    state.counters["fill_ms"] = fillMs / runs;
    state.counters["ratio"] = buildMs / fillMs;
    state.counters["us_per_lot"] = buildMs * 1000 / runs / lots;
    PortfolioConnection.reset();
}

// The floor: the same figures' statements through sqlite3, every row stepped and every column read.
double BareMonth(const QString &path, double *checksum)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        std::abort();
    const char *from = "1899-01-01", *to = "3000-12-31";
    const auto t0 = Clock::now();
    double sum = 0;
    auto run = [&](const char *sql, std::int64_t account, bool firstOnly) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            std::abort();
        sqlite3_bind_text(st, 1, from, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, to, -1, SQLITE_STATIC);
        if (account)
            sqlite3_bind_int64(st, 3, account);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                sum += sqlite3_column_double(st, c);
            if (firstOnly)
                break;
        }
        sqlite3_finalize(st);
    };
    std::vector<std::int64_t> accounts;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT Account_ID, Active FROM tblAccount WHERE Active <> 0", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        accounts.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    for (const std::int64_t a : accounts) {
        run("SELECT Balance, Log_date FROM tblLog WHERE Log_date BETWEEN ?1 AND ?2 AND Account_ID = ?3 GROUP BY "
            "Log_date ORDER BY Log_date",
            a, true);
        run("SELECT Balance FROM tblLog WHERE Log_date BETWEEN ?1 AND ?2 AND Account_ID = ?3", a, false);
    }
    run("SELECT Account_ID, System_ID, Sum(TotalDividend), Sum(TotalReinvestment) FROM tblDividend WHERE Date_Paid "
        "BETWEEN ?1 AND ?2 AND Dividend_Status_ID = 1 GROUP BY Account_ID, System_ID",
        0, false);
    run("SELECT Call, Account_ID, intStopLoss, LVG, System_ID, Put, Strike, TotalCost, TotalSellPrice, Finance_Total, "
        "tempValue, tempPrice, ProfitLoss, Instrument_ID, BuyDate, Opening_Price, Opening_Qty, SharesinOption, "
        "BrokerageIn, OCHFees, Insurance, TradeOpen, GST, Closing_Qty, BrokerageOut, OCH_Out, Closing_Price, GST_Out, "
        "Long, Short FROM tblBuy WHERE BuyDate BETWEEN ?1 AND ?2",
        0, false);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    sqlite3_close(db);
    *checksum = sum;
    return ms;
}

void BM_ResultsTab(benchmark::State &state)
{
    const int lots = int(state.range(0));
    OpenPortfolio(lots);
    const QString path = Dir().filePath(QStringLiteral("lots%1.zvd").arg(lots));
    const results::MonthFilter all{QDate(1899, 1, 1), QDate(3000, 12, 31)};
    double buildMs = 0, bareMs = 0, checksum = 0;
    int runs = 0;
    QString heat;
    for (auto _ : state) {
        Grid grid;
        grid.SetCols(2);
        grid.SetRows(results::kMonthRows);
        const auto t0 = Clock::now();
        results::BuildMonthResults(grid, *PortfolioConnection, all, 2);
        const auto t1 = Clock::now();
        heat = grid.TextMatrix(results::month::Heat, 1);
        bareMs += BareMonth(path, &checksum);
        buildMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        ++runs;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    benchmark::DoNotOptimize(checksum);
    if (heat.isEmpty() || heat == QLatin1String("0"))
        state.SkipWithError("the Results tab was not filled");
    state.counters["build_ms"] = buildMs / runs;
    state.counters["bare_ms"] = bareMs / runs;
    state.counters["ratio"] = buildMs / bareMs;
    state.counters["us_per_lot"] = buildMs * 1000 / runs / lots;
    PortfolioConnection.reset();
}

BENCHMARK(BM_ResultsTab)->Arg(10000)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_AllTab)->Arg(10000)->Arg(20000)->Arg(40000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zv::reg::SetRoot(Dir().filePath(QStringLiteral("registry")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
