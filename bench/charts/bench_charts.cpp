// The closed-trade charts on a generated portfolio (tools/portfoliogen, 90% of the lots closed), over
// "All Trades": the result-per-trade bars and the win/loss pie, from the chart list's click to the
// chart grabbed offscreen, beside the floor in the same run: the same statement stepped through
// sqlite3 and the same values put straight into a bare Qt Charts series and grabbed.
// Targets: each within 2x of its floor, and linear in lots (25,000, 50,000 and 100,000 lots).
#include "PortfolioGen.h"
#include "common/Globals.h"
#include "controls/chart/Chart.h"
#include "db/Recordset.h"
#include "registry/Registry.h"
#include "reports/frmCharts.h"
#include "runtime/Memory.h"

#include <QLabel>

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QLegend>
#include <QPieSeries>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <sqlite3.h>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPerTrade = 6, kMonthly = 7, kWinLoss = 12; // the chart list's entries
const QSize kChartSize(900, 600);

double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

QTemporaryDir &Dir()
{
    static QTemporaryDir dir;
    return dir;
}

QString Portfolio(int lots)
{
    const QString path = Dir().filePath(QStringLiteral("charts%1.zvd").arg(lots));
    if (!QFile::exists(path)) {
        portfoliogen::Options o;
        o.lots = lots;
        o.ledgerLines = lots * 2;
        o.closedPercent = 90;
        portfoliogen::Make(path, o);
        // The generator leaves lots without an instrument, which the win/loss count joins.
        zv::db::Connection c;
        c.Open(path);
        c.Execute(QStringLiteral("INSERT INTO tblInstruments (Instrument, Multipler, Active) VALUES ('Bench Share', "
                                 "False, True)"));
        zv::db::Recordset id;
        id.Open(QStringLiteral("SELECT Instrument_ID FROM tblInstruments WHERE Instrument = ?"), c,
                {zv::Variant(QStringLiteral("Bench Share"))});
        c.Execute(QStringLiteral("UPDATE tblBuy SET Instrument_ID = ?"), {id.Value("Instrument_ID")});
        c.Close();
    }
    return path;
}

long PeakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// The net of each closed lot, as the charts take it with fees included.
const char *kNet = "SELECT ProfitLoss, Finance_Total, OCHFees, BrokerageIn, BrokerageOut, OCH_Out, StampDutyIn, "
                   "StampDutyOut FROM tblBuy ";

double Net(sqlite3_stmt *st)
{
    double net = sqlite3_column_double(st, 0) + sqlite3_column_double(st, 1);
    for (int c = 2; c < 8; ++c)
        net -= sqlite3_column_double(st, c);
    return net;
}

QImage Grab(QChart *chart)
{
    QChartView view(chart);
    view.resize(kChartSize);
    view.show();
    QApplication::processEvents(); // the chart lays itself out from the event loop
    return view.grab().toImage();
}

// The floor of the per-trade bars: the statement through sqlite3, one bar set, grabbed.
double PerTradeFloor(const QString &path, int *bars)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        std::abort();
    const auto a = Clock::now();
    const std::string sql = std::string(kNet) +
                            "INNER JOIN tblCodes ON tblBuy.Code_ID = tblCodes.Code_ID INNER JOIN tblExchanges ON "
                            "tblCodes.exchange_ID = tblExchanges.Exchange_ID WHERE tblBuy.TradeOpen = 0 "
                            "ORDER BY tblBuy.SoldDate, tblBuy.Buy_ID";
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    auto *set = new QBarSet(QString());
    while (sqlite3_step(st) == SQLITE_ROW)
        set->append(Net(st));
    sqlite3_finalize(st);
    *bars = int(set->count());
    auto *series = new QBarSeries;
    series->append(set);
    auto *chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->addSeries(series);
    // The barest chart: the series alone, no axes and no legend.
    chart->legend()->hide();
    const QImage image = Grab(chart);
    const double ms = Ms(a, Clock::now());
    sqlite3_close(db);
    if (image.isNull())
        std::abort();
    return ms;
}

// The floor of the win/loss pie: the statement through sqlite3, two slices, grabbed.
double WinLossFloor(const QString &path, int *trades)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        std::abort();
    const auto a = Clock::now();
    const std::string sql = std::string(kNet) +
                            "INNER JOIN tblInstruments ON tblBuy.Instrument_ID = tblInstruments.Instrument_ID "
                            "WHERE tblBuy.TradeOpen = 0";
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    int wins = 0, losses = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        ++(Net(st) > 0 ? wins : losses);
    sqlite3_finalize(st);
    *trades = wins + losses;
    auto *pie = new QPieSeries;
    pie->append(QStringLiteral("Winners"), wins);
    pie->append(QStringLiteral("Losers"), losses);
    auto *chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->addSeries(pie);
    const QImage image = Grab(chart);
    const double ms = Ms(a, Clock::now());
    sqlite3_close(db);
    if (image.isNull())
        std::abort();
    return ms;
}

// The program: the chart list's click on the open window, then the chart's first paint.
double Program(frmCharts &window, int entry)
{
    const auto a = Clock::now();
    window.cmbChtType->setCurrentIndex(entry);
    emit window.cmbChtType->activated(entry);
    QApplication::processEvents();
    const QImage image = window.chtMain->grab().toImage();
    const double ms = Ms(a, Clock::now());
    if (image.isNull())
        std::abort();
    return ms;
}

void Run(benchmark::State &state, int entry, double (*floorOf)(const QString &, int *))
{
    const int lots = int(state.range(0));
    const QString path = Portfolio(lots);
    PortfolioConnection = std::make_unique<zv::db::Connection>();
    PortfolioConnection->Open(path);
    IncludeFees = true;
    double program = 0, floor = 0;
    int runs = 0, counted = 0;
    {
        frmCharts window;
        window.resize(kChartSize + QSize(0, 200));
        window.show(); // charts are switched on a shown window
        QApplication::processEvents();
        window.cmbMonth->setCurrentIndex(0); // "All Trades"
        emit window.cmbMonth->activated(0);
        for (auto _ : state) {
            // A small chart first, so every run replaces a chart as the user's click does, but
            // not a big one whose teardown the floor would not pay.
            Program(window, kMonthly);
            const double p = Program(window, entry);
            const double f = floorOf(path, &counted);
            program += p;
            floor += f;
            ++runs;
            state.SetIterationTime(p / 1000.0);
        }
        if (!window.chtMain->isVisibleTo(&window))
            state.SkipWithError(("the window drew no chart: " + window.lblInformation->text()).toStdString().c_str());
    }
    PortfolioConnection->Close();
    PortfolioConnection.reset();
    state.counters["trades"] = counted;
    state.counters["program_ms"] = program / runs;
    state.counters["floor_ms"] = floor / runs;
    state.counters["ratio"] = program / floor;
    state.counters["us_per_lot"] = program * 1000 / runs / lots;
    state.counters["peak_MiB"] = double(PeakKiB()) / 1024;
}

void BM_PerTrade(benchmark::State &state)
{
    Run(state, kPerTrade, PerTradeFloor);
}
void BM_WinLoss(benchmark::State &state)
{
    Run(state, kWinLoss, WinLossFloor);
}

BENCHMARK(BM_PerTrade)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WinLoss)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // As the program does, so the memory measured is the program's.
    zv::MapLargeBlocksApart();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zv::reg::SetRoot(Dir().filePath(QStringLiteral("registry")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
