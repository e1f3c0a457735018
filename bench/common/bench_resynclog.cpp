// The cash ledger on the generated portfolio (tools/portfoliogen), each beside a raw floor in the same run.
// - Rebuild from zero: ReSyncLog on a fresh connection after every balance was set to 0, beside one
//   window-function UPDATE computing the same balances on a copy (target: ratio <= 2), at 20,000 and
//   200,000 ledger lines.
// - A save on 100,000 lots and 200,000 lines: AddTransLog + ReSyncLog in the save's transaction, of a
//   newest-dated line and of a back-dated one, beside raw SQLite doing the same change on a copy: the last
//   balance by one keyed query, the insert, the later lines of the account shifted by the amount, the
//   commit. The first save after the portfolio opens (BM_FirstSave...) and the later ones (BM_Save...);
//   target for each: ratio <= 1.5, in wall time and in processor time (cpu_ratio).
#include "PortfolioGen.h"
#include "common/Globals.h"
#include "common/modFunctions.h"
#include "registry/Registry.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <sqlite3.h>

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The process's processor time, ms: the figures of a busy machine move less than its wall time.
double Cpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

void Sql(sqlite3 *db, const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        fprintf(stderr, "%s\n", message);
        sqlite3_free(message);
        std::abort();
    }
}

sqlite3 *Raw(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        std::abort();
    return db;
}

QTemporaryDir &Dir()
{
    static QTemporaryDir dir;
    return dir;
}

// One file per size, made once and copied for each benchmark.
QString Portfolio(int lines)
{
    const QString path = Dir().filePath(QStringLiteral("generated%1.zvd").arg(lines));
    if (!QFile::exists(path)) {
        portfoliogen::Options o;
        o.ledgerLines = lines;
        o.lots = lines / 2;
        portfoliogen::Make(path, o);
    }
    return path;
}

QString Copy(int lines, const char *name)
{
    const QString copy = Dir().filePath(QString::fromLatin1(name));
    QFile::remove(copy);
    if (!QFile::copy(Portfolio(lines), copy))
        std::abort();
    return copy;
}

// Written as a program that does not track the ledger's changes would: it drops the notes of them.
void ResetBalances(const QString &path)
{
    sqlite3 *db = Raw(path);
    Sql(db, "UPDATE tblLog SET Balance = 0; DROP TABLE IF EXISTS zv_touched_tblLog_Balance");
    sqlite3_close(db);
}

void OpenPortfolio(const QString &path)
{
    PortfolioConnection = std::make_unique<zv::db::Connection>();
    PortfolioConnection->Open(path);
}

void ClosePortfolio()
{
    PortfolioConnection->Close();
    PortfolioConnection.reset();
}

double RunResync(const QString &path)
{
    ResetBalances(path);
    OpenPortfolio(path);
    const auto a = Clock::now();
    if (!ReSyncLog(1))
        std::abort();
    const auto b = Clock::now();
    ClosePortfolio();
    return Ms(a, b);
}

double RunWindowUpdate(const QString &copy)
{
    ResetBalances(copy);
    sqlite3 *db = Raw(copy);
    const auto a = Clock::now();
    Sql(db,
        "UPDATE tblLog SET Balance = w.b FROM (SELECT log_ID, SUM(CAST(round(coalesce(Credit, 0) * 10000) AS INTEGER) "
        "- CAST(round(coalesce(Debit, 0) * 10000) AS INTEGER)) OVER (PARTITION BY Account_ID ORDER BY Log_date, "
        "log_ID) "
        "/ 10000.0 AS b FROM tblLog WHERE Account_ID IN (SELECT Account_ID FROM tblAccount)) AS w "
        "WHERE w.log_ID = tblLog.log_ID");
    const auto b = Clock::now();
    sqlite3_close(db);
    return Ms(a, b);
}

void BM_RebuildFromZero(benchmark::State &state)
{
    const int lines = int(state.range(0));
    const QString path = Copy(lines, "rebuild.zvd");
    const QString copy = Copy(lines, "rebuild-floor.zvd");
    double resync = 0, sql = 0;
    int runs = 0;
    for (auto _ : state) {
        const double r = RunResync(path);
        const double s = RunWindowUpdate(copy);
        resync += r;
        sql += s;
        ++runs;
        state.SetIterationTime(r / 1000.0);
    }
    state.counters["lines"] = lines;
    state.counters["resync_ms"] = resync / runs;
    state.counters["sql_ms"] = sql / runs;
    state.counters["ratio"] = resync / sql;
}
BENCHMARK(BM_RebuildFromZero)->Arg(20000)->Arg(200000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The raw floor of one saved line: what the save must change, and nothing more.
double RawSave(sqlite3 *db, int account, const char *date, double debit, int bankId)
{
    const auto a = Clock::now();
    Sql(db, "BEGIN IMMEDIATE");
    sqlite3_stmt *st = nullptr;
    // The balance of the line before it in date order; the new line comes after every line of its date.
    sqlite3_prepare_v2(db,
                       "SELECT Balance FROM tblLog WHERE Account_ID = ?1 AND Log_date <= ?2 "
                       "ORDER BY Log_date DESC, log_ID DESC LIMIT 1",
                       -1, &st, nullptr);
    sqlite3_bind_int(st, 1, account);
    sqlite3_bind_text(st, 2, date, -1, SQLITE_STATIC);
    const double before = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_double(st, 0) : 0.0;
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db,
                       "INSERT INTO tblLog (Log_date, Description, Credit, Debit, Balance, Bank_ID, Trade_IDOpen, "
                       "Trade_IDCLose, Transaction_Type_ID, Account_ID, Dividend_ID, Capital_ID, Code_Split_ID, "
                       "reconcile) VALUES (?1, 'Withdrawal', 0, ?2, ?3, ?4, 0, 0, 2, ?5, 0, 0, 0, 0)",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, date, -1, SQLITE_STATIC);
    sqlite3_bind_double(st, 2, debit);
    sqlite3_bind_double(st, 3, before - debit);
    sqlite3_bind_int(st, 4, bankId);
    sqlite3_bind_int(st, 5, account);
    sqlite3_step(st);
    sqlite3_finalize(st);
    const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
    sqlite3_prepare_v2(
        db, "UPDATE tblLog SET Balance = Balance - ?1 WHERE Account_ID = ?2 AND (Log_date, log_ID) > (?3, ?4)", -1, &st,
        nullptr);
    sqlite3_bind_double(st, 1, debit);
    sqlite3_bind_int(st, 2, account);
    sqlite3_bind_text(st, 3, date, -1, SQLITE_STATIC);
    sqlite3_bind_int64(st, 4, id);
    sqlite3_step(st);
    sqlite3_finalize(st);
    Sql(db, "COMMIT");
    return Ms(a, Clock::now());
}

double ProgramSave(int account, const char *date, double debit, int bankId)
{
    const auto a = Clock::now();
    zv::db::Transaction save(*PortfolioConnection);
    if (!AddTransLog(0, debit, QStringLiteral("Withdrawal"), bankId, 0, false, QString::fromLatin1(date), 0, 2, account,
                     0, 0, 0) ||
        !ReSyncLog(account))
        std::abort();
    save.Commit();
    return Ms(a, Clock::now());
}

// date: "" for the newest (a day after the ledger's last), else a back-dated day.
void Save(benchmark::State &state, const char *date)
{
    const QString path = Copy(200000, "save.zvd");
    const QString copy = Copy(200000, "save-floor.zvd");
    OpenPortfolio(path);
    // The session's first rebuild checks every account: it runs before the saves are timed.
    auto a = Clock::now();
    ReSyncLog(1);
    const double first = Ms(a, Clock::now());
    sqlite3 *raw = Raw(copy);
    Sql(raw, "CREATE INDEX zv_floor ON tblLog (Account_ID, Log_date, log_ID)");
    const int account = 3;
    const char *day = *date ? date : "2025-01-01";
    double program = 0, floor = 0, cpuProgram = 0, cpuFloor = 0;
    int runs = 0, bankId = 900000;
    for (auto _ : state) {
        double c = Cpu();
        const double p = ProgramSave(account, day, 12.34, ++bankId);
        cpuProgram += Cpu() - c;
        c = Cpu();
        const double f = RawSave(raw, account, day, 12.34, ++bankId);
        cpuFloor += Cpu() - c;
        program += p;
        floor += f;
        ++runs;
        state.SetIterationTime(p / 1000.0);
    }
    sqlite3_close(raw);
    ClosePortfolio();
    state.counters["save_ms"] = program / runs;
    state.counters["floor_ms"] = floor / runs;
    state.counters["ratio"] = program / floor;
    state.counters["cpu_ratio"] = cpuProgram / cpuFloor;
    state.counters["first_resync_ms"] = first;
}

// The first save after the portfolio opens, each time on a portfolio rebuilt and closed before, beside the
// same raw save. The timed save is the connection's first statement on the ledger.
void FirstSave(benchmark::State &state, const char *date)
{
    const QString path = Copy(200000, "first.zvd");
    const QString copy = Copy(200000, "first-floor.zvd");
    OpenPortfolio(path);
    ReSyncLog(1); // the file's first rebuild, once
    ClosePortfolio();
    sqlite3 *raw = Raw(copy);
    Sql(raw, "CREATE INDEX zv_floor ON tblLog (Account_ID, Log_date, log_ID)");
    sqlite3_close(raw);
    const int account = 3;
    const char *day = *date ? date : "2025-01-01";
    double program = 0, floor = 0, cpuProgram = 0, cpuFloor = 0;
    int runs = 0, bankId = 900000;
    for (auto _ : state) {
        OpenPortfolio(path);
        raw = Raw(copy);
        // Both files' pages read once, as a portfolio just opened has them in the system's cache.
        Sql(raw, "SELECT count(*) FROM tblLog");
        double c = Cpu();
        const double p = ProgramSave(account, day, 12.34, ++bankId);
        cpuProgram += Cpu() - c;
        c = Cpu();
        const double f = RawSave(raw, account, day, 12.34, ++bankId);
        cpuFloor += Cpu() - c;
        sqlite3_close(raw);
        ClosePortfolio();
        program += p;
        floor += f;
        ++runs;
        state.SetIterationTime(p / 1000.0);
    }
    state.counters["save_ms"] = program / runs;
    state.counters["floor_ms"] = floor / runs;
    state.counters["ratio"] = program / floor;
    state.counters["cpu_ratio"] = cpuProgram / cpuFloor;
}

void BM_FirstSaveNewestLine(benchmark::State &state)
{
    FirstSave(state, "");
}
void BM_FirstSaveBackDatedLine(benchmark::State &state)
{
    FirstSave(state, "2024-10-15");
}
BENCHMARK(BM_FirstSaveNewestLine)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSaveBackDatedLine)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_SaveNewestLine(benchmark::State &state)
{
    Save(state, "");
}
void BM_SaveBackDatedLine(benchmark::State &state)
{
    Save(state, "2024-10-15");
}
BENCHMARK(BM_SaveNewestLine)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveBackDatedLine)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    // The generated files must not read or change the settings of whoever runs the benchmark.
    QTemporaryDir settings;
    zv::reg::SetRoot(settings.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
