#include "PortfolioVersions.h"

#include "refdata/DefaultData.h"
#include "refdata/RefData.h"

#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "runtime/Error.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace zvtest {
namespace {

using zv::Variant;
using zv::db::Catalog;
using zv::db::Connection;

struct Dropped { // a column the step added
    const char *table;
    const char *column;
};
struct Retyped { // a column the step changed, as it was before
    const char *table;
    const char *column;
    zv::db::DataType type;
    int size;
};
struct AddedRow { // a reference row the step added or rewrote, by its natural key
    const char *table;
    const char *keyColumn;
    Variant key;
};

// What one step did, to be undone. Rows the step rewrote are given back their base values when the
// version-37 rows have them, and are deleted otherwise.
struct StepUndo {
    int step;
    std::vector<Dropped> columns;
    std::vector<Retyped> retyped;
    std::vector<AddedRow> rows;
    std::function<void(Connection &, Catalog &)> other; // anything the lists above cannot say
};

std::vector<AddedRow> ExchangeRows(std::span<const refdata::ExchangeRow> rows)
{
    std::vector<AddedRow> out;
    for (const auto &r : rows)
        out.push_back({"tblExchanges", "Exchange_ID", Variant(r.Exchange_ID)});
    return out;
}

AddedRow ReportRow(const refdata::ReportRow &r)
{
    return {"tblReports", "Key", Variant(r.Key)};
}

void SetBaseValue(Connection &conn, const char *table, const char *keyColumn, const Variant &key, const char *column,
                  const Variant &value)
{
    conn.Execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                     .arg(QLatin1String(table), QLatin1String(column), QLatin1String(keyColumn)),
                 {value, key});
}

// The base rows of a table as AddDefaultData writes them; empty for a table it does not write.
const refdata::TableRows *BaseRows(const QList<refdata::TableRows> &base, const QString &table)
{
    for (const auto &t : base)
        if (t.table.compare(table, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

void UndoRow(Connection &conn, const QList<refdata::TableRows> &base, const AddedRow &row)
{
    const refdata::TableRows *t = BaseRows(base, QLatin1String(row.table));
    const int key = t ? int(t->columns.indexOf(QLatin1String(row.keyColumn))) : -1;
    if (key >= 0)
        for (const auto &values : t->rows)
            if (values[key] == row.key) {
                for (int c = 0; c < t->columns.size(); ++c)
                    if (c != key)
                        SetBaseValue(conn, row.table, row.keyColumn, row.key, qPrintable(t->columns[c]), values[c]);
                return;
            }
    conn.Execute(
        QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(QLatin1String(row.table), QLatin1String(row.keyColumn)),
        {row.key});
}

const std::vector<StepUndo> &Undos()
{
    using refdata::Step39AddedExchanges;
    using refdata::Step39EditedExchanges;
    static const std::vector<StepUndo> undos = [] {
        std::vector<StepUndo> u;
        u.push_back({45, {}, {}, {ReportRow(refdata::Step45Report())}, {}});
        u.push_back({44,
                     {{"tblPic", "Picname"}, {"tblRule", "System_ID"}},
                     {{"tblBuy", "StampDutyOut", zv::db::adInteger, 0}},
                     {},
                     [](Connection &conn, Catalog &) {
                         const auto &i = refdata::BaseInstruments()[refdata::Step44MultiplerInstrumentId - 1];
                         SetBaseValue(conn, "tblInstruments", "Instrument_ID",
                                      Variant(refdata::Step44MultiplerInstrumentId), "Multipler", Variant(i.Multipler));
                     }});
        u.push_back({43, {}, {}, {ReportRow(refdata::Step43Report())}, {}});
        u.push_back({42, {}, {}, {ReportRow(refdata::Step42Report())}, {}});
        u.push_back({41, {}, {}, {}, [](Connection &conn, Catalog &) {
                         // The row numbered 41 gets back the flag its base row has.
                         zv::db::Recordset rs;
                         rs.Open(QStringLiteral("SELECT Key FROM tblReports WHERE Report_ID = ?"), conn,
                                 {Variant(refdata::Step41ReportId)});
                         if (rs.Eof())
                             return;
                         const Variant key = rs.Value("Key");
                         rs.Close();
                         for (const auto &r : refdata::BaseReports())
                             if (Variant(r.Key) == key)
                                 SetBaseValue(conn, "tblReports", "Report_ID", Variant(refdata::Step41ReportId),
                                              "HasInstrument", Variant(r.HasInstrument));
                     }});
        std::vector<AddedRow> step40 = ExchangeRows(refdata::Step40Exchanges());
        for (const char *s : refdata::Step40Sectors())
            step40.push_back({"tblSector", "Sector", Variant(s)});
        u.push_back({40, {}, {}, step40, {}});
        std::vector<AddedRow> step39 = ExchangeRows(Step39EditedExchanges());
        for (const auto &r : ExchangeRows(Step39AddedExchanges()))
            step39.push_back(r);
        u.push_back({39, {}, {}, step39, {}});
        u.push_back({38, {}, {}, {}, {}});
        // Versions 26 to 36: the entries of steps 37 down to 27 go here, newest first.
        return u;
    }();
    return undos;
}

// How a file that went through the version-37 upgrade differs from a new one.
void ShapeAsUpgraded(Connection &conn, Catalog &catalog)
{
    catalog.DeleteColumn(QStringLiteral("tblLog"), QStringLiteral("Type"));
    // The rewritten catalogue numbers on from the older one it replaced.
    conn.Execute(QStringLiteral("UPDATE tblReports SET Report_ID = Report_ID + 30"));
}

} // namespace

int OldestBuildableVersion()
{
    return Undos().back().step - 1;
}

void MakePortfolioOfVersion(const QString &path, int version)
{
    if (version < OldestBuildableVersion() || version > refdata::CurrentVersion)
        zv::Raise(5, QStringLiteral("No portfolio of version %1 can be made yet.").arg(version));
    refdata::MakeDefaultPortfolio(path);
    if (version == refdata::CurrentVersion)
        return;
    Connection conn;
    conn.Open(path);
    Catalog catalog(conn);
    const QList<refdata::TableRows> base = refdata::BaseTables();
    {
        zv::db::Transaction transaction(conn);
        ShapeAsUpgraded(conn, catalog);
        for (const StepUndo &undo : Undos()) {
            if (undo.step <= version)
                break;
            for (const AddedRow &row : undo.rows)
                UndoRow(conn, base, row);
            for (const Dropped &d : undo.columns)
                catalog.DeleteColumn(QLatin1String(d.table), QLatin1String(d.column));
            for (const Retyped &r : undo.retyped) {
                zv::db::Column c(QLatin1String(r.column), r.type, r.size);
                c.Nullable = true;
                catalog.RetypeColumn(QLatin1String(r.table), c);
            }
            if (undo.other)
                undo.other(conn, catalog);
        }
        conn.Execute(QStringLiteral("UPDATE tblGlobal SET db_version = ?"), {Variant(QString::number(version))});
        transaction.Commit();
    }
    conn.Close();
}

} // namespace zvtest
