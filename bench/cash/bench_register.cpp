// The cash register's fill on the generated portfolio (tools/portfoliogen, one account): LoadGrid over a
// "Custom" period holding every line, on the shown window until it is drawn, beside the floor in the same
// run: the same query stepped bare through sqlite3, plus a shown grid filled with the same texts and
// pictures precomputed. Target: ratio <= 2 at 100,000 and 200,000 lines.
#include "CashBench.h"
#include "PortfolioGen.h"
#include "cash/frmBanking.h"
#include "common/Globals.h"
#include "common/modLists.h"
#include "controls/datepicker/DatePicker.h"
#include "controls/grid/Grid.h"
#include "registry/Registry.h"
#include "runtime/Format.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <sqlite3.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

QTemporaryDir &Dir()
{
    // A function-local static is built on the first call and deletes its folder at exit, so the
    // generated portfolios and the registry folder named in main share one lifetime.
    static QTemporaryDir dir;
    return dir;
}

struct Made {
    QString path;
    portfoliogen::Summary summary;
};

// Removes any earlier file of the same name before generating, so each call starts from a new
// portfolio. For 100000 lines this gives register100000.zvd with 50000 lots.
Made Portfolio(int lines)
{
    Made m;
    m.path = Dir().filePath(QStringLiteral("register%1.zvd").arg(lines));
    portfoliogen::Options o;
    o.ledgerLines = lines;
    o.lots = lines / 2;
    o.accounts = 1;
    QFile::remove(m.path);
    m.summary = portfoliogen::Make(m.path, o);
    return m;
}

QString Text(sqlite3_stmt *st, int col)
{
    // SQLite returns a null pointer for a NULL column, which becomes an empty string here; Lines
    // relies on that to spot a missing bank row. The text is copied because SQLite's pointer does
    // not outlive the next step.
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
    return t ? QString::fromUtf8(t) : QString();
}

QString Money(sqlite3_stmt *st, int col)
{
    // A NULL amount reads as 0.0, so it is formatted like a zero.
    return zv::FormatCurrency(zv::Variant(zv::Currency::FromDouble(sqlite3_column_double(st, col))), 2);
}

// Returns a bound statement that has not been stepped; the caller must finalize it before closing
// the database. Floor and Lines share it, so both see the same ten columns in the same order.
sqlite3_stmt *Query(sqlite3 *db, const Made &m)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT l.log_ID, l.Debit, l.Credit, t.Transaction_Type, l.Balance, b.Bank_ID, l.Log_date, "
                       "l.Description, b.Trans_ID, c.Accountname FROM tblLog l "
                       "JOIN tblType_Transaction t ON l.Transaction_Type_ID = t.Transaction_Type_ID "
                       "JOIN tblAccount c ON l.Account_ID = c.Account_ID LEFT JOIN tblBank b ON l.Bank_ID = b.Bank_ID "
                       "WHERE l.Account_ID = ?1 AND l.Log_date BETWEEN ?2 AND ?3 ORDER BY l.Log_date, l.log_ID",
                       -1, &st, nullptr);
    sqlite3_bind_int(st, 1, m.summary.accounts.front());
    // SQLITE_STATIC lets SQLite keep the pointer without copying, which holds because string
    // literals live as long as the program.
    sqlite3_bind_text(st, 2, "1900-01-01", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 3, "3000-01-01", -1, SQLITE_STATIC);
    return st;
}

// A register line's texts as the window shows them, made before the floor's clock starts.
struct Line {
    QString cells[14];
    bool manual = false;
};

std::vector<Line> Lines(sqlite3 *db, const Made &m)
{
    std::vector<Line> lines;
    sqlite3_stmt *st = Query(db, m);
    while (sqlite3_step(st) == SQLITE_ROW) {
        Line l;
        const QString bank = Text(st, 5);
        // The LEFT JOIN leaves Bank_ID NULL when a line has no bank row, so a non-empty id marks
        // the line as manual. Such a line leaves cells 10 and 11 blank for Floor's pictures, while
        // the others show a dash there.
        l.manual = !bank.isEmpty();
        const QString mark = l.manual ? QString() : QStringLiteral("-");
        // Listed in grid column order, not query order: cells 4 and 9 stay empty, so the balance
        // from query column 4 lands in cell 5 and the account name from query column 9 in cell 13.
        const QString texts[14] = {
            Text(st, 0),  Money(st, 1),
            Money(st, 2), Text(st, 3),
            QString(),    Money(st, 4),
            bank,         zv::FormatPicture(zv::Variant(zv::CDate(zv::Variant(Text(st, 6)))), DateFormat),
            Text(st, 7),  QString(),
            mark,         mark,
            Text(st, 8),  Text(st, 9)};
        std::copy(std::begin(texts), std::end(texts), std::begin(l.cells));
        lines.push_back(std::move(l));
    }
    sqlite3_finalize(st);
    return lines;
}

struct FloorTimes {
    double query = 0, fill = 0;
};

// The floor: the register's query stepped bare through sqlite3 (every column read), then a shown grid
// filled with the lines' texts and pictures precomputed, sized once, redraw off, and drawn.
FloorTimes Floor(const Made &m, int *rows)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(m.path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        std::abort();
    FloorTimes t;
    auto a = Clock::now();
    sqlite3_stmt *st = Query(db, m);
    // Sums text lengths and numeric values so that every column is really read; DoNotOptimize
    // below keeps the compiler from dropping the work.
    long long sink = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < 10; ++c) {
            if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                sink += sqlite3_column_bytes(st, c);
            else
                sink += static_cast<long long>(sqlite3_column_double(st, c));
        }
    }
    sqlite3_finalize(st);
    t.query = Ms(a, Clock::now());
    benchmark::DoNotOptimize(sink);

    // A second pass over the query, outside both timed spans. The strings are owned copies, so the
    // database can close before the fill.
    const std::vector<Line> lines = Lines(db, m);
    sqlite3_close(db);
    QPixmap edit(16, 16);
    edit.fill(Qt::gray);
    zv::controls::Grid grid;
    grid.SetCols(14);
    grid.SetFixedRows(1);
    grid.SetRows(1);
    grid.resize(900, 500);
    grid.show();
    QCoreApplication::processEvents();
    a = Clock::now();
    grid.SetRedraw(zv::controls::redrawNone);
    // One row more than the lines, for the heading: 100000 lines give 100001 rows, and line i goes
    // to row i + 1.
    grid.SetRows(int(lines.size()) + 1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int r = int(i) + 1;
        for (int c = 0; c < 14; ++c)
            grid.SetTextMatrix(r, c, lines[i].cells[c]);
        if (lines[i].manual) {
            for (int c : {10, 11}) {
                grid.SetCell(zv::controls::cpPicture, r, c, edit);
                grid.SetCell(zv::controls::cpPictureAlignment, r, c, int(zv::controls::alignCenterCenter));
            }
        }
    }
    // Redraw must be back on before the repaint, which paints at once instead of queueing, so the
    // drawing falls inside the fill time.
    grid.SetRedraw(zv::controls::redrawBuffered);
    grid.repaint();
    t.fill = Ms(a, Clock::now());
    *rows = grid.Rows() - 1;
    return t;
}

// Times only LoadGrid and the repaint after it; opening the portfolio, showing the window and
// choosing the period happen before the clock starts.
double Program(const Made &m, int *rows)
{
    PortfolioConnection = std::make_unique<zv::db::Connection>();
    PortfolioConnection->Open(m.path);
    DefaultAccountId = m.summary.accounts.front();
    double ms = 0;
    {
        // The inner scope destroys the window while PortfolioConnection is still open.
        frmBanking register_;
        register_.show();
        QCoreApplication::processEvents();
        SetComboIndex(register_.cmbMonth, 0);
        // The same bounds as Query binds, so the register and the floor should list the same
        // lines; BM_LoadGrid checks the counts.
        register_.dtStartDate->SetValue(zv::Date::FromYMD(1900, 1, 1));
        register_.dtEndDate->SetValue(zv::Date::FromYMD(3000, 1, 1));
        const auto a = Clock::now();
        register_.LoadGrid();
        register_.repaint();
        ms = Ms(a, Clock::now());
        *rows = register_.grdBank->Rows() - 1;
    }
    PortfolioConnection->Close();
    PortfolioConnection.reset();
    return ms;
}

void BM_LoadGrid(benchmark::State &state)
{
    const Made m = Portfolio(int(state.range(0)));
    double program = 0, query = 0, fill = 0;
    int runs = 0, programRows = 0, floorRows = 0;
    for (auto _ : state) {
        const double p = Program(m, &programRows);
        const FloorTimes f = Floor(m, &floorRows);
        program += p;
        query += f.query;
        fill += f.fill;
        ++runs;
        // SetIterationTime takes seconds, so 250 ms is passed as 0.25. The floor's time stays out
        // of the reported figure.
        state.SetIterationTime(p / 1000.0);
    }
    if (programRows != floorRows)
        state.SkipWithError("the register and the floor listed different rows");
    state.counters["rows"] = programRows;
    state.counters["loadgrid_ms"] = program / runs;
    state.counters["query_ms"] = query / runs;
    state.counters["fill_ms"] = fill / runs;
    // Both totals cover the same runs, so their quotient equals that of the averages: 600 ms
    // against 200 query and 200 fill gives 1.5.
    state.counters["ratio"] = program / (query + fill);
}
BENCHMARK(BM_LoadGrid)->Arg(100000)->Arg(200000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunCashBenchmarks(argc, argv, Dir().filePath(QStringLiteral("registry")));
}
