// The notes search tree's build for a month on a generated portfolio of 5,000 codes with 2,000 entries
// (tools/portfoliogen), beside the same rows read by plain SELECTs through sqlite3 and the same nodes
// put into a bare QTreeWidget, in one run. Target: the build within 3x of the plain one.
#include "PortfolioGen.h"
#include "common/Globals.h"
#include "journal/frmFindNotes.h"
#include "registry/Registry.h"
#include "runtime/Clock.h"

#include "db/Recordset.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <chrono>
#include <sqlite3.h>

namespace {

using Clock = std::chrono::steady_clock;
// With 5,000 rows in tblCodes and a step of 7, which shares no factor with 5,000, the 2,000
// entries fall on 2,000 different codes, so the other 3,000 carry no entry.
constexpr int kCodes = 5000, kEntries = 2000;

QTemporaryDir &Dir()
{
    // Made at the first call and deleted with its contents when the static is destroyed at exit,
    // so the portfolio and the registry folder last for the whole run.
    static QTemporaryDir dir;
    return dir;
}

QString MakePortfolio()
{
    const QString path = Dir().filePath(QStringLiteral("notes.zvd"));
    // A second call in the same process reuses the finished file; the inserts below have fixed
    // exchange ids and are meant to run once per file.
    if (QFile::exists(path))
        return path;
    portfoliogen::Options o;
    o.codes = kCodes;
    o.lots = 2000;
    o.ledgerLines = 4000;
    portfoliogen::Make(path, o);
    zv::db::Connection c;
    c.Open(path);
    for (int e = 1; e <= 3; ++e)
        c.Execute(
            QStringLiteral("INSERT INTO tblExchanges (Exchange_ID, ExchangeName, ExchangeDelay) VALUES (?, ?, 0)"),
            {zv::Variant(100 + e), zv::Variant(QStringLiteral("Exchange %1").arg(e))});
    std::vector<std::int32_t> codes;
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("SELECT Code_ID FROM tblCodes"), c, std::vector<zv::Variant>{});
    for (; !rs.Eof(); rs.MoveNext())
        codes.push_back(zv::CLng(rs.Value("Code_ID")));
    rs.Close();
    // Every code listed: spread over the three exchanges and not active.
    c.Execute(QStringLiteral("UPDATE tblCodes SET Active = False"));
    // Each pass overwrites the tail of the one before, so the order matters. With 5,000 ids in
    // ascending order the passes start at index 0, 1666 and 3333, leaving about a third of the
    // codes each on exchanges 101, 102 and 103.
    for (int e = 0; e < 3; ++e)
        c.Execute(QStringLiteral("UPDATE tblCodes SET exchange_ID = ? WHERE Code_ID >= ?"),
                  {zv::Variant(101 + e), zv::Variant(codes[codes.size() * std::size_t(e) / 3])});
    const zv::Date today = zv::Clock::Today();
    // One transaction holds all the inserts, so they are committed together instead of one at a
    // time.
    zv::db::Transaction tx(c);
    for (int i = 0; i < kEntries; ++i) {
        // The day runs from 1 to 28 and so exists in every month, February included: i = 30 gives
        // 1 + 2 = day 3 of the current month.
        const zv::Date day = zv::Date::FromYMD(today.Year(), today.Month(), 1 + i % 28);
        // Odd i stores i + 1 as Trade_ID and even i stores Null, so half the entries have no trade
        // to join to. Entry 1000 goes to index 7000 % 5000 = 2000 when there are 5,000 codes.
        c.Execute(QStringLiteral("INSERT INTO tblNotes (Code_ID, Lastupdate, Trade_ID, Notes) VALUES (?, ?, ?, ?)"),
                  {zv::Variant(codes[std::size_t(i * 7) % codes.size()]), zv::Variant(day),
                   i % 2 ? zv::Variant(i + 1) : zv::Variant::Null(), zv::Variant(QStringLiteral("entry"))});
    }
    tx.Commit();
    c.Close();
    return path;
}

// One node to be: an empty parent means top level, and otherwise parent holds the key of a row
// that must come earlier in the list.
struct Row {
    QString key, parent, text;
};

// The floor: the rows by plain SELECTs, the node texts put together and a bare tree filled with them.
int PlainBuild(const QString &path, QTreeWidget &tree)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Runs one statement to its end and hands each row to the callback, which must read its
    // columns there, before the next step replaces them.
    auto each = [db](const char *sql, const std::function<void(sqlite3_stmt *)> &row) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            row(st);
        sqlite3_finalize(st);
    };
    // Copies the column, since sqlite3's pointer does not outlive the next step. A NULL column
    // gives a null pointer and so an empty string, as for the OptionCode and Trade_ID of an entry
    // without a trade.
    auto text = [](sqlite3_stmt *st, int col) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, col)));
    };
    std::vector<Row> rows;
    // Entries grouped by Code_ID up front, so that placing them under their codes takes one lookup
    // per code and no further query.
    QHash<qint64, std::vector<Row>> entries;
    each("SELECT tblExchanges.Exchange_ID, tblExchanges.ExchangeName FROM tblExchanges INNER JOIN tblCodes ON "
         "tblExchanges.Exchange_ID = tblCodes.exchange_ID",
         [&](sqlite3_stmt *st) {
             const QString key = QStringLiteral("ID%1").arg(sqlite3_column_int64(st, 0));
             // The join returns an exchange once for each of its codes. Only the last key is
             // compared, so a run of rows for one exchange adds a single node.
             if (rows.empty() || rows.back().key != key)
                 rows.push_back({key, QString(), text(st, 1)});
         });
    each("SELECT tblNotes.Notes_ID, tblNotes.Code_ID, tblNotes.Trade_ID, tblBuy.OptionCode, tblNotes.Lastupdate FROM "
         "tblNotes LEFT JOIN tblBuy ON tblBuy.Buy_ID = tblNotes.Trade_ID",
         [&](sqlite3_stmt *st) {
             entries[sqlite3_column_int64(st, 1)].push_back(
                 {QStringLiteral(" %1i").arg(sqlite3_column_int64(st, 0)), QString(),
                  text(st, 3) + QStringLiteral("  ") + text(st, 4) + QStringLiteral("     Trade # ") + text(st, 2)});
         });
    each("SELECT Code_ID, Code, exchange_ID, Company FROM tblCodes WHERE exchange_ID > 0 AND Active = 0 ORDER BY Code",
         [&](sqlite3_stmt *st) {
             const qint64 id = sqlite3_column_int64(st, 0);
             // The space keeps code keys apart from exchange keys: code 101 is "ID 101" while
             // exchange 101 is "ID101". The parent key on the next line must use the form without
             // the space.
             const QString key = QStringLiteral("ID %1").arg(id);
             rows.push_back({key, QStringLiteral("ID%1").arg(sqlite3_column_int64(st, 2)),
                             text(st, 1) + QStringLiteral(" (") + text(st, 3) + QLatin1Char(')')});
             rows.push_back({QStringLiteral("New %1").arg(id), key, QStringLiteral("Add New Record")});
             // A code without entries yields an empty vector here. Each row is taken by value, so
             // its parent can be filled in and the row then moved.
             for (Row e : entries.value(id)) {
                 e.parent = key;
                 rows.push_back(std::move(e));
             }
         });
    sqlite3_close(db);
    // Deletes the nodes of the previous iteration, whose cost therefore counts in the plain time.
    tree.clear();
    QHash<QString, QTreeWidgetItem *> byKey;
    for (const Row &r : rows) {
        // A parent key not yet in the map gives a null pointer, and the node then lands at the top
        // level; this is why exchanges are listed before codes and codes before their entries.
        QTreeWidgetItem *parent = r.parent.isEmpty() ? nullptr : byKey.value(r.parent);
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&tree);
        item->setText(0, r.text);
        item->setData(0, Qt::UserRole, r.key);
        byKey.insert(r.key, item);
    }
    return int(rows.size());
}

void BM_NotesTree(benchmark::State &state)
{
    const QString path = MakePortfolio();
    PortfolioConnection = std::make_unique<zv::db::Connection>();
    PortfolioConnection->Open(path);
    DateFormat = QStringLiteral("dd/MM/yyyy");
    double buildMs = 0, plainMs = 0;
    int runs = 0, nodes = 0, plainNodes = 0;
    {
        // The inner block destroys the window before the global connection is reset below.
        frmFindNotes window;
        QTreeWidget bare;
        for (auto _ : state) {
            const auto t0 = Clock::now();
            window.LoadTreeView();
            const auto t1 = Clock::now();
            plainNodes = PlainBuild(path, bare);
            const auto t2 = Clock::now();
            buildMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
            plainMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
            ++runs;
            // With UseManualTime the reported time is this one alone, in seconds, so the plain
            // build in the same iteration stays out of it.
            state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        }
        // Walks the tree left by the last iteration, children included, for comparison with
        // plain_nodes.
        for (QTreeWidgetItemIterator it(window.tvNotes); *it; ++it)
            ++nodes;
    }
    state.counters["nodes"] = nodes;
    state.counters["plain_nodes"] = plainNodes;
    state.counters["build_ms"] = buildMs / runs;
    state.counters["plain_ms"] = plainMs / runs;
    state.counters["ratio"] = buildMs / plainMs;
    PortfolioConnection.reset();
}

BENCHMARK(BM_NotesTree)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, which is when Qt picks its platform plugin;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zv::reg::SetRoot(Dir().filePath(QStringLiteral("registry")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
