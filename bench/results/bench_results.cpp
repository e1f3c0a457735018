// On generated portfolios (tools/portfoliogen):
// - the "All" tab's build: the query, the row calculator, the cell writes, the totals and the red
//   negatives, beside filling the same grid with the same texts, colours and figures, precomputed, at 10,000,
//   20,000 and 40,000 lots. Targets: the build within 4x of the precomputed fill; the time per lot at
//   40,000 within 1.5x of that at 10,000.
// - the "Results" tab over all trades: cash, dividends and lots read and written into the Results grid,
//   beside the plain statements of the same figures (each account's first and last ledger line, the paid
//   dividends, the lots' columns) stepped bare through sqlite3 with the same bound values, at 10,000 and
//   100,000 lots. Targets: within 2x of the bare statements, and linear in lots.
// - the trade view window as the user waits on it: the window's opening (it builds "Open Positions") and
//   the click on each tab to the window drawn, the layout written and read included, at 10,000, 50,000
//   and 100,000 lots (a strategy of four legs per four lots, a dividend per ten). Beside each, the same
//   grid filled with the built texts, colours and pictures, precomputed, and drawn; for "Results" and
//   "Reconcile Trades" the tab's own statements stepped bare through sqlite3. Targets: under 1 s at
//   100,000 lots; within 4x of the fill (Results and Reconcile within 2x of their statements); the time
//   per lot at 100,000 within 1.5x of that at 10,000. Each click's statements are counted; the first click
//   after the opening, which moves the month list, builds its tab once. Beside the wall time, the
//   processor time of the whole process, every thread, from the click until its work is done (what it let
//   go freed too), against the floor's: the tab's statement stepped bare plus the fill (cpu_ratio, target
//   at most 2), so that a machine of two cores, or a busy one, waits no longer than that either.
#include "PortfolioGen.h"
#include "common/Globals.h"
#include "controls/grid/Grid.h"
#include "db/Recordset.h"
#include "registry/Registry.h"
#include "results/ResultGrid.h"
#include "results/frmViewTradeResults.h"
#include "trade_view/TradeViewQueries.h"
#include "ui/TestBackend.h"

#include "common/DirectRegistrySettings.h"
#include "controls/tabstrip/TabStrip.h"
#include "db/Internal.h"
#include "runtime/Clock.h"
#include "runtime/Memory.h"
#include "runtime/Regional.h"

#include "BenchClock.h"

#include <QComboBox>
#include <QDir>
#include <QEventLoop>

#include <QApplication>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <map>
#include <optional>
#include <sqlite3.h>

namespace {

using zv::controls::Grid;
using zvbench::Clock;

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
        c.Execute(QStringLiteral("INSERT INTO tblSystem (SystemName, Active) VALUES ('Bench System', True)"));
        c.Execute(QStringLiteral("INSERT INTO tblBroker (CompanyName, Active) VALUES ('Bench Broker', True)"));
        c.Close();
        // The trade view's other tabs: a system and a broker on every lot, a strategy of four legs per four
        // lots, and a dividend per ten lots.
        sqlite3 *db = nullptr;
        if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
            std::abort();
        const char *fix =
            "BEGIN;"
            "UPDATE tblBuy SET System_ID = (SELECT MIN(System_ID) FROM tblSystem WHERE SystemName = 'Bench System'), "
            "Broker_ID = (SELECT MIN(Broker_ID) FROM tblBroker WHERE CompanyName = 'Bench Broker'), "
            "Broker_ID_out = (SELECT MIN(Broker_ID) FROM tblBroker WHERE CompanyName = 'Bench Broker'), "
            "Write_ID = (Buy_ID + 3) / 4;"
            "INSERT INTO tblWrite (Write_ID, Code_ID, StrategyName, Write_Date) SELECT (Buy_ID + 3) / 4, Code_ID, "
            "'Strategy ' || ((Buy_ID + 3) / 4), BuyDate FROM tblBuy WHERE Buy_ID % 4 = 1;"
            "INSERT INTO tblDividend (Code_ID, Account_ID, Date_Paid, Dividend_Type_ID, Dividend_Status_ID, "
            "Payment_Type_ID) SELECT Code_ID, Account_ID, BuyDate, (SELECT MIN(Dividend_Type_ID) FROM "
            "tblType_Dividend), (SELECT MIN(Dividend_Status_ID) FROM tblType_Dividend_Status), (SELECT "
            "MIN(Payment_Type_ID) FROM tblType_Payment_Type) FROM tblBuy WHERE Buy_ID % 10 = 0;"
            "COMMIT;";
        char *error = nullptr;
        if (sqlite3_exec(db, fix, nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "%s\n", error);
            std::abort();
        }
        sqlite3_close(db);
    }
    PortfolioConnection = std::make_unique<zv::db::Connection>();
    PortfolioConnection->Open(path);
}

// The program's time and its floor's, per run, their ratio and the program's time per lot.
void Report(benchmark::State &state, const char *program, double programMs, const char *floor, double floorMs, int runs,
            int lots)
{
    state.counters[program] = programMs / runs;
    state.counters[floor] = floorMs / runs;
    state.counters["ratio"] = programMs / floorMs;
    state.counters["us_per_lot"] = programMs * 1000 / runs / lots;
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
    Report(state, "build_ms", buildMs, "fill_ms", fillMs, runs, lots);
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
    Report(state, "build_ms", buildMs, "bare_ms", bareMs, runs, lots);
    PortfolioConnection.reset();
}

// ---- the trade view window

double Since(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

using zvbench::CpuMs;

// What the program finds around the window: its settings, its layout folder, a clock inside the
// generated ten years, and a message seam that answers nothing (a message is a failure).
struct ViewSurroundings {
    std::unique_ptr<zv::ui::TestBackend> ui;
    ViewSurroundings()
    {
        zv::Clock::SetFixed(zv::Date::FromYMD(2024, 12, 14));
        WorkingPath = Dir().filePath(QStringLiteral("work")) + QLatin1Char('/');
        QDir(WorkingPath + QStringLiteral("Layouts")).removeRecursively();
        QDir().mkpath(WorkingPath + QStringLiteral("Layouts"));
        AppRegistry = std::make_unique<DirectRegistrySettings>();
        AppRegistry->SaveSetting(QStringLiteral("Messages"), QStringLiteral("ViewTrades"), QStringLiteral("1"));
        ui = std::make_unique<zv::ui::TestBackend>();
    }
    ~ViewSurroundings()
    {
        ui.reset();
        AppRegistry.reset();
        zv::Clock::UseSystem();
    }
};

// The time from `t0` to `widget` drawn, its pending events handled.
double DrawnSince(QWidget &widget, Clock::time_point t0)
{
    QApplication::processEvents();
    const QPixmap shot = widget.grab();
    const double ms = Since(t0);
    if (shot.isNull())
        std::abort();
    return ms;
}

// Opens the window as the menu does and draws it; the time to its first drawing.
double OpenView(std::unique_ptr<frmViewTradeResults> &view)
{
    const auto t0 = Clock::now();
    view = std::make_unique<frmViewTradeResults>();
    view->resize(1200, 800);
    view->show();
    return DrawnSince(*view, t0);
}

// Counts the statements the portfolio's connection starts while it lives; a trigger's own steps are
// part of the statement that fired it.
class StatementCount {
public:
    StatementCount() : db_(PortfolioConnection->Impl()->db)
    {
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &StatementCount::Started, &count_);
    }
    ~StatementCount() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    StatementCount(const StatementCount &) = delete;
    StatementCount &operator=(const StatementCount &) = delete;
    int Count() const { return count_.load(); }

private:
    static int Started(unsigned, void *count, void *, void *sql)
    {
        if (std::strncmp(static_cast<const char *>(sql), "--", 2) != 0)
            ++*static_cast<std::atomic<int> *>(count);
        return 0;
    }
    sqlite3 *db_;
    std::atomic<int> count_{0};
};

// Under `perf record -D -1 --control=fifo:CTL,ACK` with ZV_PERF_CONTROL=CTL and ZV_PERF_ACK=ACK, only the
// timed clicks are sampled.
class Profiled {
public:
    Profiled() { Send("enable\n"); }
    ~Profiled() { Send("disable\n"); }
    Profiled(const Profiled &) = delete;
    Profiled &operator=(const Profiled &) = delete;

private:
    static void Send(const char *command)
    {
        static FILE *control =
            std::getenv("ZV_PERF_CONTROL") ? std::fopen(std::getenv("ZV_PERF_CONTROL"), "w") : nullptr;
        static FILE *ack = std::getenv("ZV_PERF_ACK") ? std::fopen(std::getenv("ZV_PERF_ACK"), "r") : nullptr;
        if (!control)
            return;
        std::fputs(command, control);
        std::fflush(control);
        char reply[16];
        if (ack)
            std::fgets(reply, sizeof reply, ack);
    }
};

// The user looks at the window before the next click: it has idled, and what the last tab let go has
// been freed.
void LetIdle()
{
    QEventLoop idle;
    QTimer::singleShot(10, &idle, &QEventLoop::quit);
    idle.exec();
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
}

// The user's click on a tab, to the window drawn.
double ClickTab(frmViewTradeResults &view, const QString &key)
{
    const auto t0 = Clock::now();
    view.tabStrip->SetSelected(key);
    view.tabStrip_TabClick(view.tabStrip->SelectedTab(), 1, 0, 0, 0);
    return DrawnSince(view, t0);
}

// The floor of a list tab: the built grid's texts, colours and pictures, precomputed, written into a
// plain grid of the same columns and drawn at the same size.
double FillFloor(const Grid &built, double *cpuMs)
{
    struct Cell {
        QString text;
        long back, fore;
        QPixmap picture;
    };
    std::vector<Cell> cells;
    cells.reserve(std::size_t(built.Rows()) * std::size_t(built.Cols()));
    for (int r = built.FixedRows(); r < built.Rows(); ++r)
        for (int c = 0; c < built.Cols(); ++c)
            cells.push_back({built.TextMatrix(r, c), built.CellBackColor(r, c), built.CellForeColor(r, c),
                             built.CellPicture(r, c)});
    Grid plain;
    plain.resize(built.size());
    plain.SetCols(built.Cols());
    plain.SetRows(built.FixedRows());
    plain.SetFixedRows(built.FixedRows());
    plain.SetFixedCols(built.FixedCols());
    for (int c = 0; c < built.Cols(); ++c)
        plain.SetColHidden(c, built.ColHidden(c));
    plain.show();
    QApplication::processEvents();
    const double c0 = CpuMs();
    const auto t0 = Clock::now();
    plain.SetRedraw(zv::controls::redrawNone);
    plain.SetRows(built.Rows());
    std::size_t i = 0;
    for (int r = built.FixedRows(); r < built.Rows(); ++r)
        for (int c = 0; c < built.Cols(); ++c, ++i) {
            const Cell &cell = cells[i];
            if (!cell.text.isEmpty())
                plain.SetTextMatrix(r, c, cell.text);
            if (cell.back != zv::controls::kNoColor)
                plain.SetCell(zv::controls::cpBackColor, r, c, cell.back);
            if (cell.fore != zv::controls::kNoColor)
                plain.SetCell(zv::controls::cpForeColor, r, c, cell.fore);
            if (!cell.picture.isNull())
                plain.SetCell(zv::controls::cpPicture, r, c, cell.picture);
        }
    plain.SetRedraw(zv::controls::redrawBuffered);
    const double ms = DrawnSince(plain, t0);
    *cpuMs = CpuMs() - c0;
    return ms;
}

// The floor of a tab's statement: the program's text of it, as SQLite gets it, with the same bound values
// stepped bare, every column read; its processor time in `cpuMs`.
double BareStatement(const QString &path, const char *tab, double *checksum, double *cpuMs = nullptr,
                     const QDate &month = QDate())
{
    trade_view::ViewFilter filter;
    filter.tabKey = QString::fromLatin1(tab);
    filter.allTrades = !month.isValid();
    if (month.isValid())
        trade_view::MonthRange(month, filter.start, filter.end);
    const trade_view::TabQuery query = trade_view::QueryFor(filter);
    const QByteArray sql = zv::db::Translate(query.sql, *PortfolioConnection->Impl()).sql.toUtf8();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        std::abort();
    zv::db::RegisterFunctions(db); // the text's conversions of the bound values
    const double c0 = CpuMs();
    const auto t0 = Clock::now();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n%s\n", sqlite3_errmsg(db), sql.constData());
        std::abort();
    }
    for (std::size_t i = 0; i < query.values.size(); ++i)
        zv::db::BindValue(st, int(i) + 1, query.values[i]);
    double sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            sum += sqlite3_column_type(st, c) == SQLITE_TEXT ? double(sqlite3_column_bytes(st, c))
                                                             : sqlite3_column_double(st, c);
    sqlite3_finalize(st);
    const double ms = Since(t0);
    if (cpuMs)
        *cpuMs = CpuMs() - c0;
    sqlite3_close(db);
    *checksum = sum;
    return ms;
}

struct ViewTab {
    const char *key; // "" the window's opening
    const char *before; // the tab the click comes from; "" the window just opened, its month list untouched
};
// The window's opening, each tab clicked from the one before it, "All" clicked again (a refresh), and
// "All" as the first click after the opening, which moves the month list to the current month.
const ViewTab kViewTabs[] = {{"", ""},     {"1I", "3I"}, {"1I", "1I"}, {"2I", "1I"}, {"3I", "2I"},
                             {"7I", "3I"}, {"4I", "7I"}, {"5I", "4I"}, {"1I", ""}};

// Brings the window to the state before the timed click: a fresh window for its opening (none) and for the
// first click after it (just opened); else the window on "All Trades", the tab clicked from and a column
// dragged, so its layout is written on the way.
void PrepareClick(std::unique_ptr<frmViewTradeResults> &view, const ViewTab &tab)
{
    const bool firstClick = *tab.key && !*tab.before;
    if (!*tab.key || firstClick) {
        view.reset();
        QDir(WorkingPath + QStringLiteral("Layouts")).removeRecursively();
        QDir().mkpath(WorkingPath + QStringLiteral("Layouts"));
        if (firstClick)
            OpenView(view);
    } else {
        if (!view) {
            OpenView(view);
            // The month list on "All Trades", as a user picks it; a tab change keeps it then.
            view->cmbMonth->setCurrentIndex(0);
            view->cmbMonth_Click();
        }
        ClickTab(*view, QString::fromLatin1(tab.before));
        Grid &grid = *view->grdOptions();
        if (grid.Cols() > 3) {
            int position = 2;
            grid.SetColPosition(2, 3);
            emit grid.AfterMoveColumn(3, position);
        }
    }
    if (view)
        LetIdle();
}

// The timed click (or opening) to the window drawn, its wall time; its processor time until its work is
// done, what it let go freed on other threads too, in `cpuMs`, and the statements it started.
double TimedClick(std::unique_ptr<frmViewTradeResults> &view, const ViewTab &tab, double *cpuMs, int *statements)
{
    const StatementCount count;
    const Profiled profiled;
    const double c0 = CpuMs();
    const double ms = !*tab.key ? OpenView(view) : ClickTab(*view, QString::fromLatin1(tab.key));
    LetIdle();
    *cpuMs = CpuMs() - c0;
    *statements = count.Count();
    return ms;
}

void BM_TradeView(benchmark::State &state)
{
    const ViewTab &tab = kViewTabs[state.range(0)];
    const int lots = int(state.range(1));
    OpenPortfolio(lots);
    const QString path = Dir().filePath(QStringLiteral("lots%1.zvd").arg(lots));
    const ViewSurroundings around;
    const QString key = QString::fromLatin1(tab.key);
    std::unique_ptr<frmViewTradeResults> view;
    const bool firstClick = !key.isEmpty() && !*tab.before;
    double viewMs = 0, floorMs = 0, checksum = 0, viewCpu = 0, floorCpu = 0;
    int runs = 0, rows = 0, statements = 0;
    for (auto _ : state) {
        PrepareClick(view, tab);
        double cpu = 0;
        const double ms = TimedClick(view, tab, &cpu, &statements);
        viewCpu += cpu;
        const Grid &grid = *view->grdOptions();
        rows = grid.Rows();
        double floorCpuMs = 0, statementCpu = 0;
        if (key == QLatin1String("4I")) {
            const double c0 = CpuMs();
            floorMs += BareMonth(path, &checksum);
            floorCpuMs = CpuMs() - c0;
        } else if (key == QLatin1String("5I")) {
            floorMs += BareStatement(path, "5I", &checksum, &floorCpuMs);
            // Its processor's floor fills the grid too, as a list tab's does.
            double fill = 0;
            FillFloor(grid, &fill);
            floorCpuMs += fill;
        } else {
            floorMs += FillFloor(grid, &floorCpuMs);
            // The processor's floor of a list tab is its statement stepped bare and the grid filled (the
            // opening builds "Open Positions"; the first click's rows are the current month's).
            BareStatement(path, key.isEmpty() ? "3I" : tab.key, &checksum, &statementCpu,
                          firstClick ? zv::Clock::Today().ToQDate() : QDate());
        }
        floorCpu += floorCpuMs + statementCpu;
        viewMs += ms;
        ++runs;
        state.SetIterationTime(ms / 1000.0);
    }
    benchmark::DoNotOptimize(checksum);
    if (!around.ui->Failures().empty() || !around.ui->Messages().empty())
        state.SkipWithError("the window asked something");
    else if (key != QLatin1String("4I") && !firstClick && rows < lots / 20)
        state.SkipWithError("the tab was not filled");
    else if (firstClick && view->cmbMonth->currentIndex() != 1)
        state.SkipWithError("the month list was not moved to the current month");
    view.reset();
    state.SetLabel(key.isEmpty() ? "window open"
                   : firstClick  ? std::string(tab.key) + " from the opening"
                                 : std::string(tab.key) + " from " + tab.before);
    state.counters["rows"] = rows;
    state.counters["statements"] = statements;
    Report(state, "view_ms", viewMs, "floor_ms", floorMs, runs, lots);
    state.counters["view_cpu_ms"] = viewCpu / runs;
    state.counters["floor_cpu_ms"] = floorCpu / runs;
    state.counters["cpu_ratio"] = viewCpu / floorCpu;
    PortfolioConnection.reset();
}

void ViewArgs(benchmark::internal::Benchmark *b)
{
    for (int t = 0; t < int(std::size(kViewTabs)); ++t)
        for (int lots : {10000, 50000, 100000})
            b->Args({t, lots});
    // "All" at 500,000 lots, to be run on two cores (taskset -c 0,1): its click within 5 s.
    b->Args({1, 500000});
}

// The process's resident size and its peak since the last reset, in MiB, as the kernel counts them.
double StatusMiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

void ResetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// The window's memory as the user goes through it: its resident size once open on "All Trades", the peak
// of its first click on "All" and the peak while every tab is clicked twice in turn (each tab's first click,
// then a repeated one), and the size once the window has closed. Beside them, each tab's first click against its
// repeated one. Targets at 100,000 lots: the peak under 300 MiB, back within 1.3x of the opening size once closed, each
// first click within 1.5x of its repeated one.
const char *const kWalkTabs[] = {"1I", "2I", "3I", "7I", "4I", "5I"};
const char *const kWalkNames[] = {"all", "strategies", "open", "income", "results", "reconcile"};
constexpr std::size_t kWalkSize = std::size(kWalkTabs);

// One walk through the window: open on "All Trades", every tab clicked twice in turn, closed.
struct MemoryWalk {
    double base = 0, open = 0, peak = 0, closed = 0, allPeak = 0;
    double first[kWalkSize] = {}, again[kWalkSize] = {}; // each click's wall time
    double tabPeak[kWalkSize] = {}; // each tab's own peak, its first click and its repeated one
    double size[kWalkSize] = {}; // the resident size after each tab's first click
};

MemoryWalk WalkThrough()
{
    MemoryWalk w;
    QDir(WorkingPath + QStringLiteral("Layouts")).removeRecursively();
    QDir().mkpath(WorkingPath + QStringLiteral("Layouts"));
    LetIdle();
    // What the portfolio's generator let go is not the window's.
    malloc_trim(0);
    w.base = StatusMiB("VmRSS");
    std::unique_ptr<frmViewTradeResults> view;
    OpenView(view);
    view->cmbMonth->setCurrentIndex(0);
    view->cmbMonth_Click();
    LetIdle();
    w.open = StatusMiB("VmRSS");
    for (double *times : {w.first, w.again})
        for (std::size_t t = 0; t < kWalkSize; ++t) {
            // The peak is restarted before each click.
            ResetPeak();
            times[t] = ClickTab(*view, QString::fromLatin1(kWalkTabs[t]));
            LetIdle();
            w.tabPeak[t] = std::max(w.tabPeak[t], StatusMiB("VmHWM"));
            if (times == w.first)
                w.size[t] = StatusMiB("VmRSS");
            if (times == w.first && t == 0)
                w.allPeak = w.tabPeak[0];
        }
    w.peak = *std::max_element(std::begin(w.tabPeak), std::end(w.tabPeak));
    view.reset();
    LetIdle();
    w.closed = StatusMiB("VmRSS");
    return w;
}

void BM_TradeViewMemory(benchmark::State &state)
{
    const int lots = int(state.range(0));
    OpenPortfolio(lots);
    const ViewSurroundings around;
    for (auto _ : state) {
        const MemoryWalk w = WalkThrough();
        state.SetIterationTime(0.001);
        state.counters["base_MiB"] = w.base;
        state.counters["open_MiB"] = w.open;
        state.counters["peak_MiB"] = w.peak;
        state.counters["closed_MiB"] = w.closed;
        state.counters["all_peak_MiB"] = w.allPeak;
        for (std::size_t t = 0; t < kWalkSize; ++t) {
            state.counters[std::string(kWalkNames[t]) + "_size_MiB"] = w.size[t];
            state.counters[std::string(kWalkNames[t]) + "_1st/2nd"] = w.first[t] / w.again[t];
            state.counters[std::string(kWalkNames[t]) + "_peak_MiB"] = w.tabPeak[t];
        }
        state.counters["all_1st_ms"] = w.first[0];
        state.counters["all_2nd_ms"] = w.again[0];
    }
    if (!around.ui->Failures().empty() || !around.ui->Messages().empty())
        state.SkipWithError("the window asked something");
    PortfolioConnection.reset();
}

// ---- the same window under other regional settings

// The regional settings a trader's locale gives, as start-up loads them: C's money before the amount, the
// German one after it ("1.234,56 €"), the French one after it with a narrow space between the thousands.
const char *const kLocales[] = {"C.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8"};
const char *const kLocaleNames[] = {"C", "de", "fr"};

class LocaleSettings {
public:
    LocaleSettings() : kept_(zv::RegionalSettings::Current()) {}
    ~LocaleSettings() { zv::RegionalSettings::SetCurrent(kept_); }
    LocaleSettings(const LocaleSettings &) = delete;
    LocaleSettings &operator=(const LocaleSettings &) = delete;
    static void Use(std::size_t locale)
    {
        zv::RegionalSettings::SetCurrent(zv::RegionalSettings::FromLocale(QString::fromLatin1(kLocales[locale])));
    }

private:
    zv::RegionalSettings kept_;
};

// Each tab's click as BM_TradeView times it, under each locale in every round, the one to start turned each
// round. Its processor time (every thread, from the click until its work is done) under German and French
// settings beside C's, the floor: de/C and fr/C, target at most 1.15 (the same tab, rows and statements).
void BM_TradeViewLocales(benchmark::State &state)
{
    const ViewTab &tab = kViewTabs[state.range(0)];
    const int lots = int(state.range(1));
    OpenPortfolio(lots);
    const ViewSurroundings around;
    const LocaleSettings kept;
    constexpr std::size_t n = std::size(kLocales);
    std::unique_ptr<frmViewTradeResults> view;
    double cpu[n] = {}, wall[n] = {};
    int rows[n] = {}, statements[n] = {};
    int round = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t l = (i + std::size_t(round)) % n;
            LocaleSettings::Use(l);
            // The window made under the locale, as the program would be started under it.
            view.reset();
            PrepareClick(view, tab);
            double ms = 0;
            wall[l] += TimedClick(view, tab, &ms, &statements[l]);
            cpu[l] += ms;
            rows[l] = view->grdOptions()->Rows();
        }
        ++round;
        state.SetIterationTime(0.001);
    }
    view.reset();
    if (!around.ui->Failures().empty() || !around.ui->Messages().empty())
        state.SkipWithError("the window asked something");
    else if (rows[1] != rows[0] || rows[2] != rows[0] || statements[1] != statements[0])
        state.SkipWithError("the tab differs between the locales");
    state.SetLabel(!*tab.key                  ? "window open"
                   : *tab.key && !*tab.before ? std::string(tab.key) + " from the opening"
                                              : std::string(tab.key) + " from " + tab.before);
    for (std::size_t l = 0; l < n; ++l) {
        state.counters[std::string(kLocaleNames[l]) + "_cpu_ms"] = cpu[l] / round;
        state.counters[std::string(kLocaleNames[l]) + "_ms"] = wall[l] / round;
    }
    state.counters["de/C"] = cpu[1] / cpu[0];
    state.counters["fr/C"] = cpu[2] / cpu[0];
    state.counters["rows"] = rows[0];
    PortfolioConnection.reset();
}

void LocaleArgs(benchmark::internal::Benchmark *b)
{
    for (int t = 0; t < int(std::size(kViewTabs)); ++t)
        for (int lots : {10000, 100000})
            b->Args({t, lots});
}

// The memory walk of BM_TradeViewMemory under each locale in turn, C first and last: each locale's peak beside
// the C walks' (their mean), target at most 1.10, and under 300 MiB in every locale.
void BM_TradeViewMemoryLocales(benchmark::State &state)
{
    const int lots = int(state.range(0));
    OpenPortfolio(lots);
    const ViewSurroundings around;
    const LocaleSettings kept;
    for (auto _ : state) {
        double peak[std::size(kLocales)] = {};
        double firstC = 0;
        for (const std::size_t l : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(0)}) {
            LocaleSettings::Use(l);
            const MemoryWalk w = WalkThrough();
            if (l == 0 && firstC == 0)
                firstC = w.peak;
            peak[l] = w.peak;
            state.counters[std::string(kLocaleNames[l]) + "_open_MiB"] = w.open;
            state.counters[std::string(kLocaleNames[l]) + "_all_peak_MiB"] = w.allPeak;
        }
        const double c = (firstC + peak[0]) / 2;
        state.counters["C_peak_MiB"] = c;
        state.counters["C_peak_first_MiB"] = firstC;
        state.counters["C_peak_last_MiB"] = peak[0];
        state.counters["de_peak_MiB"] = peak[1];
        state.counters["fr_peak_MiB"] = peak[2];
        state.counters["de/C"] = peak[1] / c;
        state.counters["fr/C"] = peak[2] / c;
        state.SetIterationTime(0.001);
    }
    if (!around.ui->Failures().empty() || !around.ui->Messages().empty())
        state.SkipWithError("the window asked something");
    PortfolioConnection.reset();
}

BENCHMARK(BM_TradeView)->Apply(ViewArgs)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_TradeViewMemory)->Arg(10000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_TradeViewLocales)->Apply(LocaleArgs)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_TradeViewMemoryLocales)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ResultsTab)->Arg(10000)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_AllTab)->Arg(10000)->Arg(20000)->Arg(40000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // As the program does, so the memory measured is the program's.
    zv::MapLargeBlocksApart();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zv::reg::SetRoot(Dir().filePath(QStringLiteral("registry")));
    // The user's regional settings, as start-up loads them from the locale's name in the environment.
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::FromEnvironment());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
