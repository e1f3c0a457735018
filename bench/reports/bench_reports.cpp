// The profit and loss detail (the heaviest report: a line per closed lot) for "All" on generated
// portfolios of 25,000, 50,000 and 100,000 lots, nine in ten of them closed: from the data selection to
// the last page of the page model, beside stepping the same statement with the same bound values bare
// through sqlite3 and reading every column, in one run.
// Targets: the report within 8x of the bare read; the time per lot linear in lots. Peak memory printed.
//
// The banking report for "All" on a generated portfolio of 4,000 lots and 200,000 ledger lines (4,256
// pages) exported to PDF, from its bound rows to the file, beside drawing the same pages, already laid
// out, into a PDF with the engine's own drawing.
// Target: the export within 1.5x of the drawing alone.
//
// A click on View for the banking and the banking transactions reports, "All", on the same portfolio: the
// statement, the reading and ordering of its rows and the layout under one progress, from the click.
// Target: the progress window shown within 0.4 s of the click (its first step from 0.35 s); no stretch without
// a step longer than the 50 ms its window paints at but the statement's own run, itself under 0.35 s.
#include "PortfolioGen.h"
#include "common/Globals.h"
#include "db/Recordset.h"
#include "registry/Registry.h"
#include "report/Report.h"
#include "reports/ReportData.h"
#include "runtime/Memory.h"

#include "BenchClock.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

using zvbench::Clock;
using zvbench::Ms;

QTemporaryDir &Dir()
{
    static QTemporaryDir dir;
    return dir;
}

QString MakePortfolio(int lots)
{
    const QString path = Dir().filePath(QStringLiteral("lots%1.zvd").arg(lots));
    if (QFile::exists(path))
        return path;
    portfoliogen::Options o;
    o.lots = lots;
    o.ledgerLines = lots * 2;
    portfoliogen::Make(path, o);
    // The generator closes six lots in ten and gives them no instrument; the report lists closed lots
    // joined to their instrument.
    zv::db::Connection c;
    c.Open(path);
    c.Execute(QStringLiteral("INSERT INTO tblInstruments (Instrument, Multipler, Active) VALUES ('Bench Share', "
                             "False, True)"));
    zv::db::Recordset id;
    id.Open(QStringLiteral("SELECT Instrument_ID FROM tblInstruments WHERE Instrument = ?"), c,
            {zv::Variant(QStringLiteral("Bench Share"))});
    c.Execute(QStringLiteral("UPDATE tblBuy SET Instrument_ID = ?"), {id.Value("Instrument_ID")});
    zv::db::Recordset open;
    open.Open(QStringLiteral("SELECT Buy_ID FROM tblBuy WHERE TradeOpen = True ORDER BY Buy_ID"), c, {});
    std::vector<zv::Variant> ids;
    for (; !open.Eof(); open.MoveNext())
        ids.push_back(open.Value("Buy_ID"));
    open.Close();
    const std::size_t toClose = ids.size() - std::size_t(lots / 10);
    c.BeginTrans();
    for (std::size_t i = 0; i < toClose; ++i)
        c.Execute(QStringLiteral("UPDATE tblBuy SET TradeOpen = False, SoldDate = BuyDate, Closing_Qty = Opening_Qty, "
                                 "Closing_Price = Opening_Price, TotalSellPrice = TotalCost, ProfitLoss = 0 "
                                 "WHERE Buy_ID = ?"),
                  {ids[i]});
    c.CommitTrans();
    c.Close();
    return path;
}

// The bare floor: the statement stepped through sqlite3, every column read by its type.
long BareRead(const QString &path, const reports::ReportData &data)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, data.sql.toUtf8().constData(), -1, &st, nullptr);
    for (std::size_t i = 0; i < data.params.size(); ++i)
        sqlite3_bind_double(st, int(i + 1), zv::CDbl(data.params[i]));
    long rows = 0;
    double sink = 0;
    std::size_t bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int n = sqlite3_column_count(st);
        for (int col = 0; col < n; ++col) {
            switch (sqlite3_column_type(st, col)) {
            case SQLITE_INTEGER: sink += double(sqlite3_column_int64(st, col)); break;
            case SQLITE_FLOAT: sink += sqlite3_column_double(st, col); break;
            case SQLITE_TEXT: bytes += std::strlen(reinterpret_cast<const char *>(sqlite3_column_text(st, col))); break;
            default: break;
            }
        }
        ++rows;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    benchmark::DoNotOptimize(sink);
    benchmark::DoNotOptimize(bytes);
    return rows;
}

long PeakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_ProfitLossDetail(benchmark::State &state)
{
    const int lots = int(state.range(0));
    const QString path = MakePortfolio(lots);
    PortfolioConnection = std::make_unique<zv::db::Connection>();
    PortfolioConnection->Open(path);
    PortfolioPath = path;
    DateFormat = QStringLiteral("dd/MM/yyyy");
    reports::ReportChoice choice;
    choice.entryKey = QStringLiteral("23I");
    choice.allDates = true;
    choice.start = zv::Date::FromYMD(2024, 6, 1);
    choice.end = zv::Date::FromYMD(2024, 6, 30);
    choice.dateShown = choice.codeShown = choice.accountShown = choice.systemShown = choice.instrumentShown = true;
    choice.owner = QStringLiteral("Bench Owner");
    const QString file = QStringLiteral(ZV_BIN_DIR "/Reports/rptProfitLossDetail.rpt");

    double reportMs = 0, bareMs = 0, openMs = 0, bindMs = 0, layoutMs = 0;
    int runs = 0, pages = 0;
    long rows = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto report = zv::report::Report::Open(file);
        const reports::ReportData data = reports::SelectReportData(choice);
        for (const reports::ReportFormula &f : data.formulas) {
            if (f.name.isEmpty())
                report->SetFormulaText(f.position, f.text);
            else
                report->SetFormulaText(f.name, f.text);
        }
        zv::db::Recordset rs;
        rs.Open(data.sql, *PortfolioConnection, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText,
                data.params);
        const auto opened = Clock::now();
        report->SetDataSource(rs);
        rs.Close();
        const auto bound = Clock::now();
        pages = report->PageCount();
        const auto t1 = Clock::now();
        openMs += std::chrono::duration<double, std::milli>(opened - t0).count();
        bindMs += std::chrono::duration<double, std::milli>(bound - opened).count();
        layoutMs += std::chrono::duration<double, std::milli>(t1 - bound).count();
        rows = BareRead(path, data);
        const auto t2 = Clock::now();
        reportMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        bareMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        ++runs;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["rows"] = double(rows);
    state.counters["pages"] = pages;
    state.counters["report_ms"] = reportMs / runs;
    state.counters["bare_ms"] = bareMs / runs;
    state.counters["ratio"] = reportMs / bareMs;
    state.counters["open_ms"] = openMs / runs;
    state.counters["bind_ms"] = bindMs / runs;
    state.counters["layout_ms"] = layoutMs / runs;
    state.counters["us_per_lot"] = reportMs * 1000 / runs / lots;
    state.counters["peak_MiB"] = double(PeakKiB()) / 1024;
    PortfolioConnection.reset();
}

BENCHMARK(BM_ProfitLossDetail)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_BankingExport(benchmark::State &state)
{
    const QString path = Dir().filePath(QStringLiteral("banking.zvd"));
    if (!QFile::exists(path)) {
        portfoliogen::Options o;
        o.lots = 4000;
        portfoliogen::Make(path, o);
    }
    PortfolioConnection = std::make_unique<zv::db::Connection>();
    PortfolioConnection->Open(path);
    PortfolioPath = path;
    DateFormat = QStringLiteral("dd/MM/yyyy");
    reports::ReportChoice choice;
    choice.entryKey = QStringLiteral("15I");
    choice.allDates = true;
    choice.start = zv::Date::FromYMD(2024, 6, 1);
    choice.end = zv::Date::FromYMD(2024, 6, 30);
    choice.dateShown = choice.accountShown = true;
    choice.owner = QStringLiteral("Bench Owner");
    auto report = zv::report::Report::Open(QStringLiteral(ZV_BIN_DIR "/Reports/rptBanking.rpt"));
    const reports::ReportData data = reports::SelectReportData(choice);
    for (const reports::ReportFormula &f : data.formulas) {
        if (f.name.isEmpty())
            report->SetFormulaText(f.position, f.text);
        else
            report->SetFormulaText(f.name, f.text);
    }
    {
        zv::db::Recordset rs;
        rs.Open(data.sql, *PortfolioConnection, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText,
                data.params);
        report->SetDataSource(rs);
    }
    const QString title = report->Title();
    const QString exported = Dir().filePath(QStringLiteral("banking.pdf"));
    const QString drawn = Dir().filePath(QStringLiteral("drawn.pdf"));

    double exportMs = 0, layoutMs = 0, drawMs = 0;
    int runs = 0, pages = 0;
    for (auto _ : state) {
        report->SetTitle(title); // laid out again by the export
        const auto t0 = Clock::now();
        report->ExportTo(exported, zv::report::ExportFormat::Pdf);
        const auto t1 = Clock::now();
        report->SetTitle(title);
        pages = report->PageCount();
        const auto t2 = Clock::now();
        {
            QFile f(drawn);
            f.open(QIODevice::WriteOnly);
            QPdfWriter pdf(&f);
            pdf.setResolution(300);
            pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
            QPainter painter(&pdf);
            for (int i = 0; i < pages; ++i) {
                if (i > 0)
                    pdf.newPage();
                report->RenderPage(painter, i, pdf.resolution() / 25.4);
            }
        }
        const auto t3 = Clock::now();
        exportMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        layoutMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        drawMs += std::chrono::duration<double, std::milli>(t3 - t2).count();
        ++runs;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["pages"] = pages;
    state.counters["export_ms"] = exportMs / runs;
    state.counters["layout_ms"] = layoutMs / runs;
    state.counters["draw_ms"] = drawMs / runs;
    state.counters["ratio"] = exportMs / drawMs;
    state.counters["peak_MiB"] = double(PeakKiB()) / 1024;
    PortfolioConnection.reset();
}

BENCHMARK(BM_BankingExport)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// The moments the program's events ran, as a timer due at every pass of the event loop sees them.
class EventPasses {
public:
    EventPasses()
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { at_.push_back(Clock::now()); });
        timer_.start();
    }
    // The longest wait for events from the first pass until `end`, in ms; 0 when none ran.
    double LongestGap(Clock::time_point end) const
    {
        double longest = 0;
        for (std::size_t i = 1; i <= at_.size() && !at_.empty(); ++i)
            longest = std::max(longest, Ms(at_[i - 1], i < at_.size() ? at_[i] : end));
        return longest;
    }
    std::size_t Count() const { return at_.size(); }

private:
    QTimer timer_;
    std::vector<Clock::time_point> at_;
};

// The Banking report's export to PDF as the user waits on it, laid out anew each time (4,349 pages): its
// longest wait for the program's events, from the first time they run (the progress window shows after a
// moment) until the export returns. Beside it the floor: the same pages drawn into a PDF with the engine's
// drawing, the events let through after every page, whose longest wait is the longest single page or the
// file's close. Target: every wait under 100 ms; `ratio` the export's longest over the floor's.
void BM_BankingExportGaps(benchmark::State &state)
{
    const QString path = Dir().filePath(QStringLiteral("banking.zvd"));
    if (!QFile::exists(path)) {
        portfoliogen::Options o;
        o.lots = 4000;
        portfoliogen::Make(path, o);
    }
    PortfolioConnection = std::make_unique<zv::db::Connection>();
    PortfolioConnection->Open(path);
    PortfolioPath = path;
    DateFormat = QStringLiteral("dd/MM/yyyy");
    reports::ReportChoice choice;
    choice.entryKey = QStringLiteral("15I");
    choice.allDates = true;
    choice.dateShown = choice.accountShown = true;
    choice.owner = QStringLiteral("Bench Owner");
    auto report = zv::report::Report::Open(QStringLiteral(ZV_BIN_DIR "/Reports/rptBanking.rpt"));
    const reports::ReportData data = reports::SelectReportData(choice);
    for (const reports::ReportFormula &f : data.formulas) {
        if (f.name.isEmpty())
            report->SetFormulaText(f.position, f.text);
        else
            report->SetFormulaText(f.name, f.text);
    }
    {
        zv::db::Recordset rs;
        rs.Open(data.sql, *PortfolioConnection, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText,
                data.params);
        report->SetDataSource(rs);
    }
    const QString title = report->Title();
    const QString exported = Dir().filePath(QStringLiteral("banking.pdf"));
    const QString drawn = Dir().filePath(QStringLiteral("drawn.pdf"));
    std::vector<double> gaps, floors;
    int pages = 0;
    for (auto _ : state) {
        report->SetTitle(title); // laid out again by the export
        double gap = 0;
        {
            const EventPasses passes;
            const auto t0 = Clock::now();
            report->ExportTo(exported, zv::report::ExportFormat::Pdf);
            const auto t1 = Clock::now();
            gap = passes.LongestGap(t1);
            state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        }
        pages = report->PageCount();
        double floor = 0;
        {
            QFile f(drawn);
            f.open(QIODevice::WriteOnly);
            QPdfWriter pdf(&f);
            pdf.setResolution(300);
            pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
            QPainter painter(&pdf);
            auto last = Clock::now();
            for (int i = 0; i < pages; ++i) {
                if (i > 0)
                    pdf.newPage();
                report->RenderPage(painter, i, pdf.resolution() / 25.4);
                QCoreApplication::processEvents();
                floor = std::max(floor, Ms(last, Clock::now()));
                last = Clock::now();
            }
            painter.end();
            f.close();
            floor = std::max(floor, Ms(last, Clock::now()));
        }
        gaps.push_back(gap);
        floors.push_back(floor);
    }
    std::sort(gaps.begin(), gaps.end());
    std::sort(floors.begin(), floors.end());
    state.counters["pages"] = pages;
    state.counters["longest_gap_ms"] = gaps.back();
    state.counters["median_gap_ms"] = gaps[gaps.size() / 2];
    state.counters["floor_gap_ms"] = floors[floors.size() / 2];
    state.counters["ratio"] = gaps.back() / floors[floors.size() / 2];
    PortfolioConnection.reset();
}

BENCHMARK(BM_BankingExportGaps)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

// A click on View for the banking reports, "All", as the reports window does it: the statement run, its rows
// read and ordered, the pages laid out, all under one task whose progress hook notes when it is told.
void BM_BankingProgress(benchmark::State &state)
{
    const QString path = Dir().filePath(QStringLiteral("banking.zvd"));
    if (!QFile::exists(path)) {
        portfoliogen::Options o;
        o.lots = 4000;
        portfoliogen::Make(path, o);
    }
    PortfolioConnection = std::make_unique<zv::db::Connection>();
    PortfolioConnection->Open(path);
    PortfolioPath = path;
    DateFormat = QStringLiteral("dd/MM/yyyy");
    const bool transactions = state.range(0) == 5;
    reports::ReportChoice choice;
    choice.entryKey = transactions ? QStringLiteral("5I") : QStringLiteral("15I");
    choice.allDates = true;
    choice.start = zv::Date::FromYMD(2024, 6, 1);
    choice.end = zv::Date::FromYMD(2024, 6, 30);
    choice.dateShown = choice.accountShown = true;
    const QString rpt = transactions ? QStringLiteral(ZV_BIN_DIR "/Reports/rptBankTransactions.rpt")
                                     : QStringLiteral(ZV_BIN_DIR "/Reports/rptBanking.rpt");
    auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    for (auto _ : state) {
        const Clock::time_point click = Clock::now();
        auto report = zv::report::Report::Open(rpt);
        std::vector<std::pair<Clock::time_point, QString>> told;
        report->SetProgress([&](const QString &what, int, int) {
            told.emplace_back(Clock::now(), what);
            return true;
        });
        const reports::ReportData data = reports::SelectReportData(choice);
        long rows = 0;
        {
            zv::report::Task task(*report, QStringLiteral("Preparing"));
            task.Phase(QStringLiteral("Running the query"));
            zv::db::Recordset rs;
            rs.Open(data.sql, *PortfolioConnection, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly,
                    zv::db::adCmdText, data.params);
            rows = rs.RecordCount();
            report->SetDataSource(rs);
            report->Prepare();
        }
        const Clock::time_point end = Clock::now();
        // The window comes with the first step told 350 ms or more after the click, to be on the screen by 0.4 s.
        double shown = ms(click, end), query = 0, gap = 0, layoutFrom = 0;
        Clock::time_point before = click;
        for (std::size_t i = 0; i < told.size(); ++i) {
            const double at = ms(click, told[i].first);
            if (at >= 350 && shown == ms(click, end))
                shown = at;
            if (i > 0 && told[i - 1].second == QLatin1String("Running the query") &&
                told[i].second != told[i - 1].second)
                query = ms(before, told[i].first);
            else
                gap = std::max(gap, ms(before, told[i].first));
            if (layoutFrom == 0 && told[i].second == QLatin1String("Laying out the pages"))
                layoutFrom = at;
            before = told[i].first;
        }
        gap = std::max(gap, ms(before, end));
        state.counters["window_ms"] = shown;
        state.counters["query_ms"] = query;
        state.counters["gap_ms"] = gap;
        state.counters["layout_from_ms"] = layoutFrom;
        state.counters["total_ms"] = ms(click, end);
        state.counters["rows"] = double(rows);
    }
    PortfolioConnection.reset();
}

BENCHMARK(BM_BankingProgress)->Arg(5)->Arg(15)->Iterations(2)->Unit(benchmark::kMillisecond);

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
