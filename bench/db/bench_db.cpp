// The layer beside raw sqlite3 prepared statements doing the same work, in one run.
// Each benchmark reports layer_ms, raw_ms and their ratio (target: ratio <= 2), and the
// snapshot benchmark its bytes per row against the row's own data (target: <= 2).
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Recordset.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <random>
#include <sqlite3.h>

using namespace zv::db;
using zv::Currency;
using zv::Date;
using zv::Variant;

namespace {

// Every benchmark fills its tables to this size. The seek benchmark also draws its keys from 1 to
// kRows, and the walk divides its raw byte count by it, so a table filled with another number of
// rows would skew both.
constexpr int kRows = 100000;
constexpr int kSeeks = 10000;

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Builds a column that takes nulls and empty strings. The key in MakeFile is built without it and
// keeps the defaults of Column.
Column C(const char *name, DataType type, int size = 0)
{
    Column c(name, type, size);
    c.Nullable = true;
    c.AllowZeroLength = true;
    return c;
}

// A cash-ledger-like table.
QString MakeFile(const QTemporaryDir &dir, const char *name)
{
    // The layer's own catalog makes the file for both sides, so raw SQLite works against the same
    // columns and indexes and pays the same index upkeep on insert.
    const QString path = dir.filePath(name);
    Catalog cat;
    cat.Create(path);
    Table t("tblLog");
    Column key("log_ID", adInteger);
    key.AutoIncrement = true;
    // The order matters beyond this list: BM_OpenAndWalk reads 13 columns by position and takes
    // column 1 for the date. A column added or moved here needs the same change there.
    t.Columns = {key,
                 C("Log_date", adDate),
                 C("Description", adVarWChar, 100),
                 C("Credit", adCurrency),
                 C("Debit", adCurrency),
                 C("Balance", adCurrency),
                 C("Bank_ID", adInteger),
                 C("Trade_IDOpen", adInteger),
                 C("Trade_IDCLose", adInteger),
                 C("Transaction_Type_ID", adInteger),
                 C("Account_ID", adInteger),
                 C("Dividend_ID", adInteger),
                 C("reconcile", adBoolean)};
    cat.AppendTable(t);
    // The seek benchmark selects this index by its name, "PrimaryKey", before it opens the table.
    cat.AppendIndex("tblLog", Index("PrimaryKey", "log_ID", true));
    cat.AppendIndex("tblLog", Index("Account_ID", "Account_ID"));
    return path;
}

struct Row {
    Date date;
    QString text;
    Currency credit, debit, balance;
    int bank, open, close, type, account, dividend;
    bool reconcile;
};

// A pure function of i, so both sides write the same data. Currency is scaled by 10,000: row 100
// gets 2020-04-10, a credit of 123400 scaled (12.34), a balance of 100.00, type 10 and account 1.
// Credits wrap below 10,000.00, first at row 81038, whose 100000892 becomes 892, or 0.0892. The
// balance is simply i in whole units, not a running sum of the credits.
Row RowOf(int i)
{
    return Row{Date::FromYMD(2020, 1, 1).AddDays(i % 1500),
               QStringLiteral("Ledger line %1 for account").arg(i),
               Currency::FromScaled(i * 1234LL % 100000000),
               Currency::FromScaled(0),
               Currency::FromScaled(i * 10000LL),
               i % 50,
               i,
               0,
               1 + i % 13,
               1 + i % 4,
               0,
               (i & 1) != 0};
}

// log_ID is left out so that SQLite assigns it. RawInsert binds by position, so the column order
// here must match its parameters 1 to 12.
const char *kInsert =
    "INSERT INTO tblLog (Log_date, Description, Credit, Debit, Balance, Bank_ID, Trade_IDOpen, Trade_IDCLose, "
    "Transaction_Type_ID, Account_ID, Dividend_ID, reconcile) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)";

void RawInsert(sqlite3 *db, int rows)
{
    // One transaction around all rows, as in LayerInsert; without it each insert would commit on
    // its own and the commits would swamp the measurement.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr);
    for (int i = 0; i < rows; ++i) {
        const Row r = RowOf(i);
        const QByteArray date = r.date.ToQDate().toString(Qt::ISODate).toLatin1();
        const QByteArray text = r.text.toUtf8();
        // The byte arrays die at the end of each pass, while sqlite3_reset leaves bindings in
        // place, so SQLite is told to take its own copy of the text.
        sqlite3_bind_text(st, 1, date.constData(), date.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, text.constData(), text.size(), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 3, r.credit.ToDouble());
        sqlite3_bind_double(st, 4, r.debit.ToDouble());
        sqlite3_bind_double(st, 5, r.balance.ToDouble());
        sqlite3_bind_int(st, 6, r.bank);
        sqlite3_bind_int(st, 7, r.open);
        sqlite3_bind_int(st, 8, r.close);
        sqlite3_bind_int(st, 9, r.type);
        sqlite3_bind_int(st, 10, r.account);
        sqlite3_bind_int(st, 11, r.dividend);
        // True is stored as -1, so a query comparing reconcile with 1 would miss these rows.
        sqlite3_bind_int(st, 12, r.reconcile ? -1 : 0);
        sqlite3_step(st);
        // A stepped statement must be reset before it can be bound again; otherwise the next row's
        // binds fail with SQLITE_MISUSE.
        sqlite3_reset(st);
        (void)sqlite3_last_insert_rowid(db);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void LayerInsert(Connection &conn, int rows)
{
    // The transaction, the opening of the recordset and the commit all fall inside the caller's
    // timing, just as RawInsert includes its prepare and commit.
    Transaction tx(conn);
    Recordset rs;
    rs.Open("tblLog", conn, adOpenStatic, adLockOptimistic, adCmdTableDirect);
    for (int i = 0; i < rows; ++i) {
        const Row r = RowOf(i);
        rs.AddNew();
        rs.SetValue("Log_date", Variant(r.date));
        rs.SetValue("Description", Variant(r.text));
        rs.SetValue("Credit", Variant(r.credit));
        rs.SetValue("Debit", Variant(r.debit));
        rs.SetValue("Balance", Variant(r.balance));
        rs.SetValue("Bank_ID", Variant(r.bank));
        rs.SetValue("Trade_IDOpen", Variant(r.open));
        rs.SetValue("Trade_IDCLose", Variant(r.close));
        rs.SetValue("Transaction_Type_ID", Variant(r.type));
        rs.SetValue("Account_ID", Variant(r.account));
        rs.SetValue("Dividend_ID", Variant(r.dividend));
        rs.SetValue("reconcile", Variant(r.reconcile));
        // The new key is read back after the update, which RawInsert matches by asking for the
        // last rowid.
        rs.Update();
        (void)rs("log_ID");
    }
    rs.Close();
    tx.Commit();
}

sqlite3 *Raw(const QString &path)
{
    sqlite3 *db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new empty database, so
    // MakeFile has to run first. The caller closes the handle.
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    return db;
}

// A ledger file holding kRows rows, written straight through SQLite.
QString FilledFile(const QTemporaryDir &dir, const char *name)
{
    const QString path = MakeFile(dir, name);
    sqlite3 *db = Raw(path);
    RawInsert(db, kRows);
    sqlite3_close(db);
    return path;
}

// Milliseconds of the layer and of raw SQLite per iteration, and their ratio.
void ReportTimes(benchmark::State &state, double layer, double raw)
{
    state.counters["layer_ms"] = layer / state.iterations();
    state.counters["raw_ms"] = raw / state.iterations();
    // A ratio of totals, not a mean of ratios: 300 ms against 200 ms over three iterations reports
    // 100, 66.7 and 1.5.
    state.counters["ratio"] = layer / raw;
}

void BM_AddNewUpdate(benchmark::State &state)
{
    double layer = 0, raw = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        // New files for each iteration, so the inserts always start from an empty table. Creating
        // and opening them lies outside t0 to t3 but inside the library's own time; the counters
        // are the figures to compare.
        const QString a = MakeFile(dir, "layer.zvd"), b = MakeFile(dir, "raw.zvd");
        Connection conn;
        conn.Open(a);
        auto t0 = Clock::now();
        LayerInsert(conn, kRows);
        auto t1 = Clock::now();
        sqlite3 *db = Raw(b);
        auto t2 = Clock::now();
        RawInsert(db, kRows);
        auto t3 = Clock::now();
        sqlite3_close(db);
        layer += Ms(t0, t1);
        raw += Ms(t2, t3);
    }
    ReportTimes(state, layer, raw);
}
// The fixed count keeps the library from repeating the benchmark until it reaches its minimum
// time.
BENCHMARK(BM_AddNewUpdate)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_OpenAndWalk(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = FilledFile(dir, "walk.zvd");
    Connection conn;
    conn.Open(path);
    sqlite3 *db = Raw(path);
    const char *names[] = {"log_ID",     "Log_date",    "Description",  "Credit",        "Debit",
                           "Balance",    "Bank_ID",     "Trade_IDOpen", "Trade_IDCLose", "Transaction_Type_ID",
                           "Account_ID", "Dividend_ID", "reconcile"};
    double layer = 0, raw = 0, perRow = 0, dataPerRow = 0, openMs = 0;
    // Collects something from the values read on both sides, so the compiler cannot drop the
    // reads.
    long long sink = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        Recordset rs;
        rs.Open("SELECT * FROM tblLog", conn);
        // Opening is part of t0 to t1 as well, so open_ms is a share of layer_ms, not an addition
        // to it.
        openMs += Ms(t0, Clock::now());
        long rows = 0;
        for (; !rs.Eof(); rs.MoveNext()) {
            for (const char *n : names) {
                const Variant v = rs(n);
                sink += v.Type() == zv::VarType::String ? v.AsString().size() : int(v.Type());
            }
            ++rows;
        }
        auto t1 = Clock::now();
        // Taken after t1, to stay out of the timing, and before Close, while the recordset still
        // holds its rows.
        perRow = double(rs.SnapshotBytes()) / rows;
        rs.Close();

        auto t2 = Clock::now();
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM tblLog", -1, &st, nullptr);
        // Counts the bytes of the values themselves: 8 for a number or date, the UTF-8 length for
        // other text, nothing for a null. A 25-byte description with twelve other values makes 25
        // + 96 = 121.
        double data = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < 13; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    sink += sqlite3_column_int64(st, c);
                    data += 8;
                    break;
                case SQLITE_FLOAT:
                    sink += int(sqlite3_column_double(st, c));
                    data += 8;
                    break;
                case SQLITE_TEXT: {
                    const int n = sqlite3_column_bytes(st, c);
                    if (c == 1) { // the date: 8 bytes as a value
                        sink += sqlite3_column_text(st, c)[0];
                        data += 8;
                    } else {
                        // Builds a QString so that the raw side also pays for the conversion from
                        // UTF-8.
                        sink += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)), n).size();
                        data += n;
                    }
                    break;
                }
                default: break;
                }
            }
        }
        sqlite3_finalize(st);
        auto t3 = Clock::now();
        dataPerRow = data / kRows;
        layer += Ms(t0, t1);
        raw += Ms(t2, t3);
    }
    sqlite3_close(db);
    benchmark::DoNotOptimize(sink);
    ReportTimes(state, layer, raw);
    state.counters["open_ms"] = openMs / state.iterations();
    state.counters["snapshot_bytes_per_row"] = perRow;
    state.counters["data_bytes_per_row"] = dataPerRow;
    state.counters["memory_ratio"] = perRow / dataPerRow;
}
BENCHMARK(BM_OpenAndWalk)->Iterations(6)->Unit(benchmark::kMillisecond);

void BM_SeekEditUpdate(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString a = FilledFile(dir, "layer.zvd"), b = FilledFile(dir, "raw.zvd");
    Connection conn;
    conn.Open(a);
    sqlite3 *db = Raw(b);
    // The fixed seed gives the same keys on every run. Keys can repeat, and a repeated key has its
    // balance raised once per occurrence.
    std::mt19937 rng(7);
    std::vector<int> keys(kSeeks);
    for (int &k : keys)
        k = 1 + int(rng() % kRows);
    double layer = 0, raw = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            // The inner block ends before t1, so destroying the recordset and the transaction
            // counts as the layer's time.
            Transaction tx(conn);
            Recordset rs;
            rs.SetIndex("PrimaryKey");
            rs.Open("tblLog", conn, adOpenStatic, adLockOptimistic, adCmdTableDirect);
            for (int k : keys) {
                rs.Seek(Variant(k));
                // A key that is not found leaves the recordset at its end; it is skipped, as the
                // raw loop skips a select without a row.
                if (rs.Eof())
                    continue;
                const Currency balance = zv::CCur(rs("Balance"));
                // 100 scaled is 0.01, the amount the raw side adds. The files are reused, so
                // balances keep growing from one iteration to the next.
                rs.SetValue("Balance", Variant(balance + Currency::FromScaled(100)));
                rs.Update();
            }
            tx.Commit();
        }
        auto t1 = Clock::now();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt *sel = nullptr, *upd = nullptr;
        sqlite3_prepare_v2(
            db,
            "SELECT log_ID, Log_date, Description, Credit, Debit, Balance, Bank_ID, Trade_IDOpen, Trade_IDCLose, "
            "Transaction_Type_ID, Account_ID, Dividend_ID, reconcile, rowid FROM tblLog WHERE log_ID = ?",
            -1, &sel, nullptr);
        sqlite3_prepare_v2(db, "UPDATE tblLog SET Balance = ? WHERE rowid = ?", -1, &upd, nullptr);
        for (int k : keys) {
            sqlite3_bind_int(sel, 1, k);
            if (sqlite3_step(sel) == SQLITE_ROW) {
                const double balance = sqlite3_column_double(sel, 5);
                const sqlite3_int64 rowid = sqlite3_column_int64(sel, 13);
                // Balance and rowid are already copied out, so the select is reset before the
                // update and holds no open read on the table. The other branch resets it too,
                // since the next key cannot be bound otherwise.
                sqlite3_reset(sel);
                sqlite3_bind_double(upd, 1, balance + 0.01);
                sqlite3_bind_int64(upd, 2, rowid);
                sqlite3_step(upd);
                sqlite3_reset(upd);
            } else {
                sqlite3_reset(sel);
            }
        }
        sqlite3_finalize(sel);
        sqlite3_finalize(upd);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // t1 ends the layer's part and starts the raw one, so raw time runs from BEGIN through
        // preparing both statements to the commit.
        auto t2 = Clock::now();
        layer += Ms(t0, t1);
        raw += Ms(t1, t2);
    }
    sqlite3_close(db);
    ReportTimes(state, layer, raw);
}
BENCHMARK(BM_SeekEditUpdate)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Takes the library's own flags out of argc and argv, so filters and output options can be
    // given on the command line.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
