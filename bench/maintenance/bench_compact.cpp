// The compaction of a generated portfolio of 100,000 lots, beside the same steps done by the command-line
// tools in the same run, each on its own copy of the same file: sqlite3's VACUUM INTO a new file, its
// integrity check, the portfolio copied to its .bkp, synced and read back against the source's digest, and
// the compacted file renamed over the portfolio. Target: ratio <= 1.2, and the compacted file no larger
// than sqlite3's VACUUM makes it (size_ratio <= 1).
#include "PortfolioGen.h"
#include "maintenance/PortfolioFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

QTemporaryDir &Dir()
{
    static QTemporaryDir dir;
    return dir;
}

const QString &Source()
{
    static const QString path = [] {
        const QString p = Dir().filePath(QStringLiteral("source.zvd"));
        portfoliogen::Make(p, portfoliogen::Options());
        return p;
    }();
    return path;
}

// A fresh copy in a folder of its own, as a portfolio sits beside its backup and work files.
QString Fresh(const QString &tag, int run)
{
    const QString folder = Dir().filePath(QStringLiteral("%1%2").arg(tag).arg(run));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/p.zvd");
    QFile::remove(path);
    QFile::copy(Source(), path);
    return path;
}

void Run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    p.readAllStandardOutput();
}

double Ms(Clock::time_point a)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - a).count();
}

double Program(const QString &portfolio)
{
    const auto a = Clock::now();
    maintenance::CompactPortfolio(portfolio, {});
    return Ms(a);
}

double Tools(const QString &portfolio)
{
    const QString folder = QFileInfo(portfolio).absolutePath();
    const QString compact = folder + QStringLiteral("/Compact.zvb");
    const QString kept = folder + QStringLiteral("/p.bkp");
    const auto a = Clock::now();
    Run(QStringLiteral("sqlite3"), {portfolio, QStringLiteral("VACUUM INTO '%1'").arg(compact)});
    Run(QStringLiteral("sqlite3"), {compact, QStringLiteral("PRAGMA integrity_check")});
    Run(QStringLiteral("cp"), {portfolio, kept});
    Run(QStringLiteral("sync"), {kept});
    Run(QStringLiteral("sha256sum"), {portfolio, kept});
    Run(QStringLiteral("mv"), {compact, portfolio});
    return Ms(a);
}

void BM_Compact(benchmark::State &state)
{
    Source();
    int run = 0;
    double program = 0, tools = 0, programSize = 0;
    for (auto _ : state) {
        ++run;
        const QString mine = Fresh(QStringLiteral("p"), run);
        program += Program(mine);
        programSize = double(QFileInfo(mine).size());
        tools += Tools(Fresh(QStringLiteral("t"), run));
    }
    // sqlite3's own VACUUM of the same file, for the size alone.
    const QString vacuumed = Fresh(QStringLiteral("v"), 0);
    Run(QStringLiteral("sqlite3"), {vacuumed, QStringLiteral("VACUUM")});
    const double vacuumSize = double(QFileInfo(vacuumed).size());
    state.counters["program_ms"] = program / run;
    state.counters["tools_ms"] = tools / run;
    state.counters["ratio"] = program / tools;
    state.counters["source_MB"] = double(QFileInfo(Source()).size()) / 1e6;
    state.counters["compacted_MB"] = programSize / 1e6;
    state.counters["vacuum_MB"] = vacuumSize / 1e6;
    state.counters["size_ratio"] = programSize / vacuumSize;
}
BENCHMARK(BM_Compact)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
