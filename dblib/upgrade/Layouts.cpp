/*
 * Works out what a file of a given version must hold by taking the current schema and undoing the
 * later steps, newest first. Current fills in tables, column names, kinds and keys, and the
 * UndoStep functions then edit that copy through the Add, Remove and Forget methods. Names match
 * without regard to case; kinds are filed under lower-case names, so a lookup there must lower the
 * name first.
 */
#include "upgrade/Layouts.h"

#include "refdata/RefData.h"
#include "schema/SchemaDefs.h"

namespace upgrade {

Layout Layout::Current()
{
    Layout layout;
    for (const QString &table : schema::TableNames()) {
        layout.AddTable(table);
        for (const schema::ColumnDef &c : schema::ColumnsOf(table))
            layout.AddColumn(table, QLatin1String(c.name));
        // Find points into tables_, and the next AddTable may move its elements, so the reference
        // is taken anew for each table.
        Table &t = *layout.Find(table);
        for (const schema::ColumnDef &c : schema::ColumnsOf(table))
            t.kinds.insert(QString::fromLatin1(c.name).toLower(), schema::MakeColumn(c).ColumnKind());
        if (const schema::ColumnDef *key = schema::KeyColumn(table)) {
            t.key = QLatin1String(key->name);
            t.numbered = key->rule == schema::Rule::AutoNumber;
        }
    }
    // A new file has it, a file the version-37 step upgraded does not; nothing reads it since.
    layout.RemoveColumn(QStringLiteral("tblLog"), QStringLiteral("Type"));
    return layout;
}

Layout::Table *Layout::Find(const QString &table)
{
    for (Table &t : tables_)
        if (t.name.compare(table, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

void Layout::AddTable(const QString &table)
{
    if (!Find(table))
        tables_.push_back(Table{table, {}, {}, {}, false});
}

void Layout::RemoveTable(const QString &table)
{
    std::erase_if(tables_, [&](const Table &t) { return t.name.compare(table, Qt::CaseInsensitive) == 0; });
}

void Layout::AddColumn(const QString &table, const QString &column)
{
    AddTable(table);
    // AddTable has just made sure of the table, so Find cannot return nullptr here.
    Table *t = Find(table);
    if (!t->columns.contains(column, Qt::CaseInsensitive))
        t->columns << column;
}

void Layout::RemoveColumn(const QString &table, const QString &column)
{
    if (Table *t = Find(table)) {
        t->columns.removeIf([&](const QString &c) { return c.compare(column, Qt::CaseInsensitive) == 0; });
        t->kinds.remove(column.toLower());
        if (t->key.compare(column, Qt::CaseInsensitive) == 0)
            t->key.clear();
    }
}

void Layout::ForgetColumns(const QString &table)
{
    AddTable(table);
    Table *t = Find(table);
    t->columns.clear();
    t->kinds.clear();
    t->key.clear();
}

void Layout::ForgetKind(const QString &table, const QString &column)
{
    if (Table *t = Find(table))
        t->kinds.remove(column.toLower());
}

Layout LayoutOf(int version)
{
    // Version 36, for instance, undoes steps 46, 44 and 37 and keeps what 29 and 27 did. Each undo
    // works on the layout as its own step left it, hence the order.
    Layout layout = Layout::Current();
    if (version < 46)
        UndoStep46(layout);
    if (version < 44)
        UndoStep44(layout);
    if (version < 37)
        UndoStep37(layout);
    if (version < 29)
        UndoStep29(layout);
    if (version < 27)
        UndoStep27(layout);
    return layout;
}

} // namespace upgrade
