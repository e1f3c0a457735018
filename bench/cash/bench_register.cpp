// The cash register's fill on the generated portfolio (tools/portfoliogen, one account): LoadGrid over a
// "Custom" period holding every line, beside the bare floor in the same run: the same query through
// sqlite3 and a grid filled with the same texts by AddItem with redraw off. Target: ratio <= 2, and
// linear in rows (20,000 and 200,000 lines).
#include "PortfolioGen.h"
#include "cash/frmBanking.h"
#include "common/DirectRegistrySettings.h"
#include "common/Globals.h"
#include "common/modLists.h"
#include "controls/datepicker/DatePicker.h"
#include "controls/grid/Grid.h"
#include "registry/Registry.h"
#include "runtime/Format.h"

#include <QApplication>
#include <QComboBox>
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

struct Made {
    QString path;
    portfoliogen::Summary summary;
};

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
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
    return t ? QString::fromUtf8(t) : QString();
}

QString Money(sqlite3_stmt *st, int col)
{
    return zv::FormatCurrency(zv::Variant(zv::Currency::FromDouble(sqlite3_column_double(st, col))), 2);
}

// The floor: the register's query through sqlite3, its texts into a grid by AddItem.
double Floor(const Made &m, int *rows)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(m.path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        std::abort();
    zv::controls::Grid grid;
    grid.SetCols(14);
    grid.SetFixedRows(1);
    grid.SetRows(1);
    const auto a = Clock::now();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT l.log_ID, l.Debit, l.Credit, t.Transaction_Type, l.Balance, b.Bank_ID, l.Log_date, "
                       "l.Description, b.Trans_ID, c.Accountname FROM tblLog l "
                       "JOIN tblType_Transaction t ON l.Transaction_Type_ID = t.Transaction_Type_ID "
                       "JOIN tblAccount c ON l.Account_ID = c.Account_ID LEFT JOIN tblBank b ON l.Bank_ID = b.Bank_ID "
                       "WHERE l.Account_ID = ?1 AND l.Log_date BETWEEN ?2 AND ?3 ORDER BY l.Log_date, l.log_ID",
                       -1, &st, nullptr);
    sqlite3_bind_int(st, 1, m.summary.accounts.front());
    sqlite3_bind_text(st, 2, "1900-01-01", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 3, "3000-01-01", -1, SQLITE_STATIC);
    grid.SetRedraw(zv::controls::redrawNone);
    const QChar tab(QLatin1Char('\t'));
    QString row;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString bank = Text(st, 5);
        const QString mark = bank.isEmpty() ? QStringLiteral("-") : QString();
        row = Text(st, 0) + tab + Money(st, 1) + tab + Money(st, 2) + tab + Text(st, 3) + tab + tab + Money(st, 4) +
              tab + bank + tab + zv::FormatPicture(zv::Variant(zv::CDate(zv::Variant(Text(st, 6)))), DateFormat) + tab +
              Text(st, 7) + tab + tab + mark + tab + mark + tab + Text(st, 8) + tab + Text(st, 9);
        grid.AddItem(row);
    }
    sqlite3_finalize(st);
    grid.SetRedraw(zv::controls::redrawBuffered);
    const double ms = Ms(a, Clock::now());
    *rows = grid.Rows() - 1;
    sqlite3_close(db);
    return ms;
}

double Program(const Made &m, int *rows)
{
    PortfolioConnection = std::make_unique<zv::db::Connection>();
    PortfolioConnection->Open(m.path);
    DefaultAccountId = m.summary.accounts.front();
    double ms = 0;
    {
        frmBanking register_;
        SetComboIndex(register_.cmbMonth, 0);
        register_.dtStartDate->SetValue(zv::Date::FromYMD(1900, 1, 1));
        register_.dtEndDate->SetValue(zv::Date::FromYMD(3000, 1, 1));
        const auto a = Clock::now();
        register_.LoadGrid();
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
    double program = 0, floor = 0;
    int runs = 0, programRows = 0, floorRows = 0;
    for (auto _ : state) {
        const double p = Program(m, &programRows);
        const double f = Floor(m, &floorRows);
        program += p;
        floor += f;
        ++runs;
        state.SetIterationTime(p / 1000.0);
    }
    if (programRows != floorRows)
        state.SkipWithError("the register and the floor listed different rows");
    state.counters["rows"] = programRows;
    state.counters["loadgrid_ms"] = program / runs;
    state.counters["floor_ms"] = floor / runs;
    state.counters["ratio"] = program / floor;
}
BENCHMARK(BM_LoadGrid)->Arg(20000)->Arg(200000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    zv::reg::SetRoot(Dir().filePath(QStringLiteral("registry")));
    AppRegistry = std::make_unique<DirectRegistrySettings>();
    DateFormat = QStringLiteral("dd/MM/yyyy");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AppRegistry.reset();
    return 0;
}
