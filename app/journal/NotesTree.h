#pragma once
// The notes search tree's data: the months it offers, its nodes for one month (exchange, code, the
// code's "Add New Record" and its entries) and the delete of an entry.
#include "db/Connection.h"
#include "runtime/Value.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace journal {

// The months offered: today and each of the `count` - 1 months before it on the same day of the
// month (the month's last day when it has no such day), latest first, without time.
std::vector<zv::Date> MonthList(const zv::Date &today, int count = 31);

// Node pictures, by their index in the tree's image list.
enum NodeImage { imgFolder = 1, imgEntry = 4, imgNew = 5 };

enum class NodeKind { Exchange, Code, NewEntry, Entry };

struct NotesNode {
    NodeKind kind;
    QString key; // "ID8" exchange, "ID 8" code, "New 8" new entry, " 8i" entry
    QString parentKey; // empty for an exchange
    QString text;
    int image;
    // For code, new-entry and entry nodes: the code as stored and the text of the code node.
    QString code;
    QString codeText;
    std::int32_t id = 0; // the Exchange_ID, Code_ID or Notes_ID
};

struct NotesTreeData {
    std::vector<NotesNode> nodes; // in the order they are added
    std::vector<std::int32_t> skippedCodes; // codes whose exchange is not on file
};

// The nodes of the month that `monthDay` falls in. Entries stamped from the first day at midnight to
// midnight after the last day, both ends included; `dateFormat` shows their dates.
NotesTreeData ReadNotesTree(zv::db::Connection &connection, const zv::Date &monthDay, const QString &dateFormat);

// What a node's key stands for: an exchange or code ("ID..."), a new entry ("New ...", the code's id),
// or an entry (the Notes_ID, its leading number).
struct NodeKey {
    NodeKind kind = NodeKind::Exchange;
    std::int32_t id = 0;
};
NodeKey ParseNodeKey(const QString &key);

// Deletes the entry and its screen-shot rows in one transaction (the files stay). A failure deletes
// nothing, is logged under `module` and gives false.
bool DeleteNote(zv::db::Connection &connection, std::int32_t notesId, const QString &module);

} // namespace journal
