#pragma once
// What a portfolio file of each stored version must hold: the tables, and in each the columns, that
// the program and the upgrade steps from that version read. A version's layout is the current schema
// with, newest first, what each later step added taken out and what it dropped put back.
#include "db/Types.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace upgrade {

class Layout {
public:
    struct Table {
        QString name;
        QStringList columns; // those that must be there; a table whose older columns are not known has none
        // The kind each of those columns is declared with, by lower-case name, where that version's is known.
        QHash<QString, zv::db::Kind> kinds;
        QString key; // the column the table is keyed on; "" when none or not known
        bool numbered = false; // the key is numbered by the database
    };

    // The current schema, without the columns that only some files of that version carry.
    static Layout Current();

    void AddTable(const QString &table);
    void RemoveTable(const QString &table);
    void AddColumn(const QString &table, const QString &column);
    void RemoveColumn(const QString &table, const QString &column);
    // A table dropped by a step and made anew: only its presence is known before the step.
    void ForgetColumns(const QString &table);
    // A column a step retyped: its older kind is not known.
    void ForgetKind(const QString &table, const QString &column);

    const std::vector<Table> &Tables() const { return tables_; }

private:
    Table *Find(const QString &table);
    std::vector<Table> tables_;
};

// The layout of `version` (26 up to the current one).
Layout LayoutOf(int version);

// Undo what one step did to the layout; each lives beside its step.
void UndoStep27(Layout &layout);
void UndoStep29(Layout &layout);
void UndoStep37(Layout &layout);
void UndoStep44(Layout &layout);
void UndoStep46(Layout &layout);

} // namespace upgrade
