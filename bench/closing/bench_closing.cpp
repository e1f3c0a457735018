// Saving a close of one position of 100 and of 1,000 lots, its account's ledger at 100,000 lines
// (tools/portfoliogen, one account), beside the floor in the same run: the same rows written by plain
// bound statements in one transaction (the closing UPDATE of each lot, its ledger INSERT, then one
// window-function UPDATE of the balances). Target: ratio <= 3, and linear in lots.
#include "PortfolioGen.h"
#include "closing/CloseTrade.h"
#include "common/DirectRegistrySettings.h"
#include "common/Globals.h"
#include "registry/Registry.h"
#include "trade_entry/TradeQueries.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <sqlite3.h>

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

QTemporaryDir &Dir()
{
    static QTemporaryDir dir;
    return dir;
}

// Aborts on any error, so no timing is taken after a failed setup statement, balance update or
// commit.
void Exec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
}

// The generated ledger plus one position of `lots` open lots of 100 units, each with its opening line.
struct Made {
    QString path;
    // firstLot is the Buy_ID of the first lot added by Portfolio; Floor counts up from it and
    // Program uses it to find the position.
    std::int32_t account = 0, firstLot = 0, broker = 0;
};

Made Portfolio(int lots)
{
    Made m;
    m.path = Dir().filePath(QStringLiteral("closing%1.zvd").arg(lots));
    QFile::remove(m.path);
    portfoliogen::Options o;
    // The loop below adds one opening line per lot, so the ledger ends at 100000 lines for either
    // size: 99000 generated plus 1000 added, for instance.
    o.ledgerLines = 100000 - lots;
    o.lots = 40000;
    o.accounts = 1;
    const portfoliogen::Summary s = portfoliogen::Make(m.path, o);
    m.account = s.accounts.front();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(m.path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // One transaction around all the inserts, so SQLite commits once and not once per row.
    Exec(db, "BEGIN");
    Exec(db, "INSERT INTO tblCodes (Code, Company) VALUES ('ZZCLOSE', 'Close Bench')");
    Exec(db, "INSERT INTO tblBroker (CompanyName, Active, Percent_Fee, Fee, Taxrate, Brokerage_System, "
             "Min_fee_inc_GST) VALUES ('Bench Broker', -1, 0.11, 19.95, 10, 0, -1)");
    m.broker = static_cast<std::int32_t>(sqlite3_last_insert_rowid(db));
    sqlite3_stmt *lot = nullptr, *line = nullptr;
    // Inserts by SELECT, so the lot takes its Code_ID from the ZZCLOSE row added above, which must
    // therefore exist first.
    sqlite3_prepare_v2(db,
                       "INSERT INTO tblBuy (Code_ID, Instrument_ID, Account_ID, System_ID, Broker_ID, BuyDate, "
                       "Opening_Qty, Opening_Price, TotalCost, Long, Short, TradeOpen) SELECT Code_ID, 2, ?1, "
                       "(SELECT MIN(System_ID) FROM tblSystem), ?2, '2024-03-01', 100, 5, 500, -1, 0, -1 FROM "
                       "tblCodes WHERE Code = 'ZZCLOSE'",
                       -1, &lot, nullptr);
    // The debit of 500 is the lot's 100 units at 5, equal to its TotalCost. Balance goes in as 0;
    // Floor's last UPDATE works out the running figure in its own copy.
    sqlite3_prepare_v2(db,
                       "INSERT INTO tblLog (Credit, Debit, Balance, Bank_ID, Trade_IDOpen, Trade_IDCLose, "
                       "Description, reconcile, Log_date, Transaction_Type_ID, Account_ID, Dividend_ID, "
                       "Capital_ID, Code_Split_ID) VALUES (0, 500, 0, 0, ?1, 0, 'Open Long 100 ZZCLOSE', 0, "
                       "'2024-03-01', 8, ?2, 0, 0, 0)",
                       -1, &line, nullptr);
    for (int i = 0; i < lots; ++i) {
        sqlite3_bind_int(lot, 1, m.account);
        sqlite3_bind_int(lot, 2, m.broker);
        sqlite3_step(lot);
        sqlite3_reset(lot);
        // Must be read before the ledger insert, which would replace it with the id of the new
        // line. The lot's id becomes that line's Trade_IDOpen.
        const auto id = static_cast<std::int32_t>(sqlite3_last_insert_rowid(db));
        if (i == 0)
            m.firstLot = id;
        sqlite3_bind_int(line, 1, id);
        sqlite3_bind_int(line, 2, m.account);
        sqlite3_step(line);
        sqlite3_reset(line);
    }
    sqlite3_finalize(lot);
    sqlite3_finalize(line);
    Exec(db, "COMMIT");
    sqlite3_close(db);
    return m;
}

// Saving a close changes the lots, so Program and Floor each work on a new copy and the generated
// file keeps its lots open. QFile::copy does not overwrite, hence the removal first.
QString Fresh(const Made &m)
{
    const QString run = m.path + QStringLiteral(".run");
    QFile::remove(run);
    QFile::copy(m.path, run);
    return run;
}

// The floor: each lot's closing columns and cash line, then the balances, in one transaction.
double Floor(const Made &m, int lots)
{
    const QString run = Fresh(m);
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(run).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // The clock starts after the copy and the open, and stops after the commit, so preparing the
    // statements counts towards the floor.
    const auto a = Clock::now();
    Exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt *close = nullptr, *line = nullptr;
    // The fixed figures agree with each other: 100 units at 6 make 600, brokerage 18.14 plus 1.81
    // GST makes 19.95, and the profit of 100 is 600 less the cost of 500, before brokerage. The
    // cash line below credits 600 - 19.95 = 580.05.
    sqlite3_prepare_v2(db,
                       "UPDATE tblBuy SET Closing_Price = ?2, Closing_Qty = 100, SoldDate = '2024-06-14', Margin = 0, "
                       "Broker_ID_out = ?3, reconciled_sell = 0, TotalSellPrice = 600, OCH_Out = 0, OCH_GST_Out = 0, "
                       "OCH_Ex_Out = 0, Brokerage_Ex_Out = 18.14, Brokerage_GST_Out = 1.81, BrokerageOut = 19.95, "
                       "GST_Out = 1.81, TradeOpen = 0, tempPrice = 0, tempValue = 0, StampDutyOut = 0, "
                       "ProfitLoss = 100 WHERE Buy_ID = ?1",
                       -1, &close, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO tblLog (Credit, Debit, Balance, Bank_ID, Trade_IDOpen, Trade_IDCLose, "
                       "Description, reconcile, Log_date, Transaction_Type_ID, Account_ID, Dividend_ID, "
                       "Capital_ID, Code_Split_ID) VALUES (580.05, 0, 0, 0, 0, ?1, 'Close Long 100 ZZCLOSE Share @ "
                       "$6.0000', 0, '2024-06-14', 8, ?2, 0, 0, 0)",
                       -1, &line, nullptr);
    for (int i = 0; i < lots; ++i) {
        // Relies on the lots having consecutive ids, as they were inserted one after another in a
        // single transaction: with firstLot 40001, i = 2 closes lot 40003.
        sqlite3_bind_int(close, 1, m.firstLot + i);
        sqlite3_bind_double(close, 2, 6);
        sqlite3_bind_int(close, 3, m.broker);
        sqlite3_step(close);
        sqlite3_reset(close);
        sqlite3_bind_int(line, 1, m.firstLot + i);
        sqlite3_bind_int(line, 2, m.account);
        sqlite3_step(line);
        sqlite3_reset(line);
    }
    sqlite3_finalize(close);
    sqlite3_finalize(line);
    // Rewrites the balance of every ledger line as a running sum per account, in date order with
    // log_ID settling ties. From zero, a 500 debit and then a 580.05 credit give -500 and 80.05.
    Exec(db, "UPDATE tblLog SET Balance = (SELECT b FROM (SELECT log_ID AS id, SUM(Credit - Debit) OVER "
             "(PARTITION BY Account_ID ORDER BY Log_date, log_ID) AS b FROM tblLog) WHERE id = tblLog.log_ID)");
    Exec(db, "COMMIT");
    const double ms = Ms(a, Clock::now());
    sqlite3_close(db);
    return ms;
}

// Prepares the close as a filled-in entry and times SaveClose alone; listing the position, reading
// the broker's schedule and calculating the profit stay outside the clock.
double Program(const Made &m, int lots, bool *closedAll)
{
    const QString run = Fresh(m);
    PortfolioConnection = std::make_unique<zv::db::Connection>();
    PortfolioConnection->Open(run);
    Decimals = 4;
    closing::Position pos = closing::ListPosition(*PortfolioConnection, m.firstLot, Decimals, DateFormat);
    closing::CloseBoxes b;
    // Closes the whole position: 100 lots of 100 units give a quantity of 10000.
    b.qty = QString::number(lots * 100);
    b.openTotal = zv::CStr(zv::Variant(pos.openTotal));
    b.price = QStringLiteral("6");
    trade_entry::BrokerSchedule schedule;
    trade_entry::ReadBrokerSchedule(*PortfolioConnection, m.broker, schedule);
    const closing::CloseEngine engine(Decimals);
    // Must run before the entry is filled: b.brokerageEx is not set here beforehand, and the entry
    // takes it from b afterwards.
    engine.CalcProfit(pos.rows, b, schedule);
    closing::CloseEntry e;
    e.rows = pos.rows;
    e.qty = b.qty;
    e.openTotal = b.openTotal;
    e.price = b.price;
    e.brokerageEx = b.brokerageEx;
    e.brokerChosen = true;
    e.brokerId = m.broker;
    // The same closing date, and above the same price of 6, as the floor writes.
    e.closeDate = zv::Date::FromYMD(2024, 6, 14);
    e.openDate = pos.firstBuyDate;
    e.code = pos.code;
    e.instrument = pos.instrument;
    e.isLong = true;
    const auto a = Clock::now();
    const closing::CloseOutcome out = closing::SaveClose(e, Decimals);
    const double ms = Ms(a, Clock::now());
    *closedAll = out.saved && static_cast<int>(pos.rows.size()) == lots;
    PortfolioConnection->Close();
    PortfolioConnection.reset();
    return ms;
}

void BM_SaveClose(benchmark::State &state)
{
    const int lots = int(state.range(0));
    // Generated once per lot count, outside the timed loop; each run then copies it.
    const Made m = Portfolio(lots);
    double program = 0, floor = 0;
    int runs = 0;
    bool closedAll = true;
    for (auto _ : state) {
        bool ok = false;
        const double p = Program(m, lots, &ok);
        // Once one run fails this stays false, so a later good run cannot hide it. A run passes
        // only if the save succeeded and the listed position had exactly the expected number of
        // lots.
        closedAll = closedAll && ok;
        floor += Floor(m, lots);
        program += p;
        ++runs;
        state.SetIterationTime(p / 1000.0);
    }
    if (!closedAll)
        state.SkipWithError("the close was not saved whole");
    state.counters["lots"] = lots;
    state.counters["save_ms"] = program / runs;
    state.counters["floor_ms"] = floor / runs;
    state.counters["ratio"] = program / floor;
    // Average microseconds per lot: 600 ms over 3 runs of 100 lots is 2000. Comparing the figure
    // at 100 and 1000 lots shows whether the cost grows linearly.
    state.counters["us_per_lot"] = 1000 * program / runs / lots;
}
BENCHMARK(BM_SaveClose)->Arg(100)->Arg(1000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Points the registry at the temporary folder before AppRegistry is created.
    zv::reg::SetRoot(Dir().filePath(QStringLiteral("registry")));
    AppRegistry = std::make_unique<DirectRegistrySettings>();
    // Needed before the benchmarks run, since Program passes it to ListPosition.
    DateFormat = QStringLiteral("dd/MM/yyyy");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Released by hand because a global would otherwise outlive the application object, which ends
    // with main.
    AppRegistry.reset();
    return 0;
}
