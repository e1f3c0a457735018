// ReSyncLog on a real portfolio beside one window-function UPDATE that computes the same running
// balances on a copy of the file, in one run. Each run starts from balances that are all wrong (0).
// Reports resync_ms, sql_ms and their ratio (target: ratio <= 2), at 20,000 and 200,000 rows.
#include "common/Globals.h"
#include "common/modFunctions.h"
#include "schema/clsNewDB.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <random>
#include <sqlite3.h>

namespace {

constexpr int kAccounts = 5;
using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

void Sql(sqlite3 *db, const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        fprintf(stderr, "%s\n", message);
        sqlite3_free(message);
        std::abort();
    }
}

// A portfolio with the accounts and `rows` ledger rows spread over them, dates out of entry order.
QString MakePortfolio(const QTemporaryDir &dir, int rows)
{
    const QString path = dir.filePath(QStringLiteral("ledger%1.zvd").arg(rows));
    auto newDB = zv::com::ComPtr<clsNewDB>::Attach(new clsNewDB());
    if (newDB->CreateMDB(path) != 0)
        std::abort();
    zv::db::Connection c;
    c.Open(path);
    zv::db::Transaction t(c);
    for (int a = 1; a <= kAccounts; ++a)
        c.Execute(QStringLiteral("INSERT INTO tblAccount (Account_ID, Account_Type_ID) VALUES (?, 1)"), {a});
    std::mt19937 random(7);
    for (int i = 0; i < rows; ++i) {
        const zv::Date date = zv::Date::FromYMD(2020, 1, 1 + int(random() % 1500));
        const double amount = double(random() % 100000) / 100.0;
        const bool credit = random() % 3 == 0;
        c.Execute(QStringLiteral("INSERT INTO tblLog (Account_ID, Log_date, Credit, Debit, Balance, "
                                 "Transaction_Type_ID) VALUES (?, ?, ?, ?, 0, 8)"),
                  {int(1 + i % kAccounts), date, credit ? amount : 0.0, credit ? 0.0 : amount});
    }
    t.Commit();
    return path;
}

void ResetBalances(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    Sql(db, "UPDATE tblLog SET Balance = 0");
    sqlite3_close(db);
}

double RunResync(const QString &path)
{
    ResetBalances(path);
    PortfolioConnection = std::make_unique<zv::db::Connection>();
    PortfolioConnection->Open(path);
    const auto a = Clock::now();
    if (!ReSyncLog(1))
        std::abort();
    const auto b = Clock::now();
    PortfolioConnection->Close();
    PortfolioConnection.reset();
    return Ms(a, b);
}

double RunWindowUpdate(const QString &copy)
{
    ResetBalances(copy);
    sqlite3 *db = nullptr;
    sqlite3_open(copy.toUtf8().constData(), &db);
    const auto a = Clock::now();
    Sql(db, "UPDATE tblLog SET Balance = w.b FROM (SELECT log_ID, round(SUM(coalesce(Credit, 0) - coalesce(Debit, 0)) "
            "OVER (PARTITION BY Account_ID ORDER BY Log_date, log_ID), 4) AS b FROM tblLog "
            "WHERE Account_ID IN (SELECT Account_ID FROM tblAccount)) AS w WHERE w.log_ID = tblLog.log_ID");
    const auto b = Clock::now();
    sqlite3_close(db);
    return Ms(a, b);
}

void BM_ReSyncLog(benchmark::State &state)
{
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    const QString path = MakePortfolio(dir, rows);
    const QString copy = dir.filePath(QStringLiteral("copy.zvd"));
    QFile::copy(path, copy);
    double resync = 0, sql = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double r = RunResync(path);
        const double s = RunWindowUpdate(copy);
        state.ResumeTiming();
        resync += r;
        sql += s;
        ++runs;
        state.SetIterationTime(r / 1000.0);
    }
    state.counters["rows"] = rows;
    state.counters["resync_ms"] = resync / runs;
    state.counters["sql_ms"] = sql / runs;
    state.counters["ratio"] = resync / sql;
    state.counters["resync_us_per_row"] = 1000.0 * resync / runs / rows;
}
BENCHMARK(BM_ReSyncLog)->Arg(20000)->Arg(200000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
