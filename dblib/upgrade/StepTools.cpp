/*
 * Gives the steps their row and column edits in a form that can be repeated. Rows are found by a
 * seek on a named index and then rewritten, added or passed over; a column is appended only where
 * its name is missing.
 */
#include "upgrade/StepTools.h"

#include <QCoreApplication>

using namespace zv::db;

namespace upgrade {

void Yield()
{
    // Without an application object there is no event queue to run. With one, pending handlers run
    // inside this call, in the middle of an upgrade.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void OpenForSeek(Recordset &rs, const QString &table, const QString &index, Connection &conn)
{
    rs.SetIndex(index);
    rs.Open(table, conn, adOpenStatic, adLockOptimistic, adCmdTableDirect);
}

void SetFields(Recordset &rs, const refdata::TableRows &rows, int row)
{
    for (int i = 0; i < rows.columns.size(); ++i)
        rs.Fields(rows.columns[i]).SetValue(rows.rows[row][i]);
}

void EditOrAdd(Connection &conn, const refdata::TableRows &rows, const QString &index, const QString &keyColumn)
{
    // keyColumn must be one of the columns of rows, since its position picks the value to seek.
    const int key = int(rows.columns.indexOf(keyColumn));
    for (int r = 0; r < rows.rows.size(); ++r) {
        Recordset rs;
        OpenForSeek(rs, rows.table, index, conn);
        rs.Seek(rows.rows[r][key]);
        // Eof after the seek means no row has the key, so a new one is begun; otherwise SetFields
        // overwrites the row found.
        if (rs.Eof())
            rs.AddNew();
        SetFields(rs, rows, r);
        rs.Update();
        rs.Close();
    }
}

void SetWhenFound(Connection &conn, const QString &table, const QString &index, const zv::Variant &key,
                  std::initializer_list<std::pair<const char *, zv::Variant>> values)
{
    Recordset rs;
    OpenForSeek(rs, table, index, conn);
    rs.Seek(key);
    if (!rs.Eof()) {
        for (const auto &[column, value] : values)
            rs.SetValue(column, value);
        rs.Update();
    }
    rs.Close();
}

Column Appended(const char *name, DataType type, int size)
{
    Column c(QLatin1String(name), type, size);
    c.Nullable = true;
    return c;
}

void AppendWhenAbsent(Catalog &catalog, const char *table, const Column &column)
{
    // Only the name is compared: a column already there keeps its type and size.
    if (!catalog.GetTable(QLatin1String(table)).FindColumn(column.Name))
        catalog.AppendColumn(QLatin1String(table), column);
}

} // namespace upgrade
