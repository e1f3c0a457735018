/*
 * Copies a recordset into a table of plain rows and finds its columns by name. FromRecordset adds
 * the columns first and then one row per record; AddColumn and AddRow keep each row as long as the
 * column list, which Value and Row rely on.
 */
#include "report/Rows.h"

#include "db/Recordset.h"

#include <algorithm>

namespace zv::report {

RowTable RowTable::FromRecordset(zv::db::Recordset &rs, int spare, const std::function<void(int read)> &read)
{
    RowTable t;
    const int n = rs.FieldCount();
    std::vector<zv::db::Field> fields;
    fields.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        fields.push_back(rs.Fields(i));
        t.AddColumn(fields.back().Name(), fields.back().QualifiedName());
    }
    if (rs.Eof() && rs.Bof())
        return t;
    rs.MoveFirst();
    try {
        for (; !rs.Eof(); rs.MoveNext()) {
            // Told at 0, 256, 512 and so on, before the row is read; a throw here lands in the
            // catch below.
            if (read && (t.rows_.size() & 255) == 0)
                read(int(t.rows_.size()));
            std::vector<Variant> row;
            row.reserve(std::size_t(n + std::max(0, spare)));
            for (const zv::db::Field &f : fields)
                row.push_back(f.Value());
            t.rows_.push_back(std::move(row));
        }
    } catch (...) {
        rs.MoveFirst();
        throw;
    }
    rs.MoveFirst();
    return t;
}

int RowTable::AddColumn(const QString &name, const QString &qualified)
{
    columns_.push_back({name, qualified.isEmpty() ? name : qualified});
    // Rows already there get a Null, so the new index is valid in them too.
    for (auto &row : rows_)
        row.push_back(Variant::Null());
    return int(columns_.size()) - 1;
}

void RowTable::AddRow(std::vector<Variant> values)
{
    values.resize(columns_.size(), Variant::Null());
    rows_.push_back(std::move(values));
}

int RowTable::Find(const QString &name) const
{
    auto same = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (same(columns_[i].name, name))
            return int(i);
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (same(columns_[i].qualified, name))
            return int(i);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return -1;
    const QString plain = name.mid(dot + 1);
    int found = -1;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (!same(columns_[i].name, plain))
            continue;
        // "tblBuy.BuyDate" may fall back to a plain BuyDate, but a second BuyDate, or one carrying
        // another table, makes the match ambiguous and gives -1.
        if (found >= 0 || !same(columns_[i].qualified, columns_[i].name))
            return -1;
        found = int(i);
    }
    return found;
}

} // namespace zv::report
