// A new portfolio made from a generated one holding 20,000 codes (every group copied), beside the
// floor in the same run: the same empty file filled by one ATTACH and one INSERT ... SELECT per table
// straight through sqlite3. Target: ratio <= 1.5 (one statement per table, none per row).
#include "PortfolioGen.h"
#include "com/Com.h"
#include "dblib/schema/NewDBInterface.h"
#include "maintenance/NewPortfolio.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <sqlite3.h>

namespace {

using Clock = std::chrono::steady_clock;

QTemporaryDir &Dir()
{
    // Holds the generated source and each run's targets until exit, when all of it is deleted.
    static QTemporaryDir dir;
    return dir;
}

const QString &Source()
{
    // The static's initialiser runs once, so the 20,000 codes are generated at the first call and
    // later calls only return the path.
    static const QString path = [] {
        const QString p = Dir().filePath(QStringLiteral("source.zvd"));
        portfoliogen::Options o;
        o.codes = 20000;
        o.lots = 2000;
        o.ledgerLines = 4000;
        portfoliogen::Make(p, o);
        return p;
    }();
    return path;
}

// Table names are joined into the SQL text, as a table name cannot be a bound parameter. tblBuy is
// not among them, so the floor copies no lots.
const char *const kTables[] = {"tblCodes",
                               "tblBroker",
                               "tblRule",
                               "tblFinance",
                               "tblSystem",
                               "tblAccount",
                               "tblReports",
                               "tblExchanges",
                               "tblInstruments",
                               "tblSector",
                               "tblType_Account",
                               "tblType_Dividend",
                               "tblType_Dividend_Status",
                               "tblType_Income",
                               "tblType_Payment_Type",
                               "tblType_Transaction",
                               "tblGlobal"};

// The portfolio the program ships, as File > New copies it on a first start.
QString DefaultPortfolio()
{
    return QStringLiteral(ZV_BIN_DIR "/Zvdata.zvd");
}

double Program(const QString &source, const QString &tag, int run)
{
    // Both %2 marks take the run number: tag "g" and run 1 give "gp1/p1.zvd", a new folder for
    // each run, which is not created here.
    const QString target = Dir().filePath(QStringLiteral("%1p%2/p%2.zvd").arg(tag).arg(run));
    const auto a = Clock::now();
    maintenance::CreatePortfolio(target, source, maintenance::CopyChoice{}, QString());
    return std::chrono::duration<double, std::milli>(Clock::now() - a).count();
}

double Floor(const QString &source, const QString &tag, int run)
{
    const QString target = Dir().filePath(QStringLiteral("%1f%2.zvd").arg(tag).arg(run));
    // The clock starts before the empty file is made, because CreatePortfolio also has to produce
    // its file from nothing.
    const auto a = Clock::now();
    {
        // The block ends newDB's life before sqlite3 opens the same file below.
        auto newDB = zv::com::CreateObject<_clsNewDB>(zv::com::CLSID_clsNewDB);
        newDB->CreateMDB(target);
    }
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(target).constData(), &db);
    sqlite3_stmt *st = nullptr;
    // The path is bound as a value, so a quote in it needs no escaping.
    sqlite3_prepare_v2(db, "ATTACH DATABASE ? AS src", -1, &st, nullptr);
    const QByteArray src = QFile::encodeName(source);
    sqlite3_bind_text(st, 1, src.constData(), int(src.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
    for (const char *table : kTables) {
        // SELECT * matches columns by position, so a table must have the same columns in the same
        // order in the source and in the new file.
        const QByteArray sql = QByteArray("INSERT INTO main.\"") + table + "\" SELECT * FROM src.\"" + table + "\"";
        // No transaction is opened around the loop, so each table's insert commits by itself and
        // the floor pays for one commit per table.
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "DETACH DATABASE src", nullptr, nullptr, nullptr);
    // Closing is still inside the measured time, so whatever sqlite3 finishes at close is counted.
    sqlite3_close(db);
    return std::chrono::duration<double, std::milli>(Clock::now() - a).count();
}

void Measure(benchmark::State &state, const QString &source, const QString &tag)
{
    // Registered ahead of the loop, so its time falls in neither sum.
    zv::com::RegisterComponent(QStringLiteral(ZV_BIN_DIR "/ZVdbFunctions.so"), true);
    // Checked before the loop, so a missing file is reported as an error instead of being timed.
    // This matters for the default portfolio, which is not generated here.
    if (!QFile::exists(source)) {
        state.SkipWithError("no source portfolio (the default one is placed by the build)");
        return;
    }
    int run = 0;
    double program = 0, floor = 0;
    // No manual time is set, so the benchmark's own figure covers both copies together; the
    // counters below tell them apart.
    for (auto _ : state) {
        ++run;
        program += Program(source, tag, run);
        floor += Floor(source, tag, run);
    }
    state.counters["program_ms"] = program / run;
    state.counters["floor_ms"] = floor / run;
    // Both sums cover the same number of runs, so their quotient equals that of the averages.
    state.counters["ratio"] = program / floor;
}

void BM_NewPortfolio(benchmark::State &state)
{
    // Source() is evaluated before Measure is entered, which keeps the generating out of the timed
    // loop.
    Measure(state, Source(), QStringLiteral("g"));
}
BENCHMARK(BM_NewPortfolio)->Iterations(5)->Unit(benchmark::kMillisecond);

// The shipped default portfolio: target program_ms under 2,000.
void BM_NewPortfolioFromDefault(benchmark::State &state)
{
    // The tag "d" keeps these targets apart from the "g" ones, as both benchmarks count runs from
    // 1 in the same folder.
    Measure(state, DefaultPortfolio(), QStringLiteral("d"));
}
BENCHMARK(BM_NewPortfolioFromDefault)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
