/*
 * Builds the nodes of the notes search tree for one month as a flat list linked by keys, and turns
 * a node's key back into its kind and id. ReadNotesTree loads the exchanges, then the month's
 * entries into a hash by code, and last walks the codes, so a parent stands in the list before its
 * children. The key formats written there and the prefixes tested in ParseNodeKey depend on each
 * other and have to change together. DeleteNote removes an entry along with its picture rows.
 */
#include "journal/NotesTree.h"

#include "common/Globals.h"
#include "common/capplog.h"
#include "common/modFunctions.h"

#include "db/Recordset.h"
#include "runtime/Error.h"
#include "runtime/Format.h"

#include <QHash>
#include <QSet>

namespace journal {

std::vector<zv::Date> MonthList(const zv::Date &today, int count)
{
    std::vector<zv::Date> months;
    const QDate day = today.ToQDate();
    // Each month is counted from today, not from the month before, so a short month does not
    // shorten the later ones: from 31 March, n = 1 gives the last day of February and n = 2 gives
    // 31 January again.
    for (int n = 0; n < count; ++n)
        months.push_back(zv::Date::FromQDate(day.addMonths(-n)));
    return months;
}

namespace {

struct EntryRow {
    std::int32_t notesId;
    zv::Variant lastUpdate;
    zv::Variant tradeId;
    QString optionCode;
};

QString EntryText(const EntryRow &e, const QString &dateFormat)
{
    QString text =
        e.optionCode + QStringLiteral("  ") + zv::FormatPicture(e.lastUpdate, dateFormat) + QStringLiteral("   ");
    // A note about the code alone has no trade, and its text ends after the date.
    if (!e.tradeId.IsNull() && !e.tradeId.IsEmpty())
        text += QStringLiteral("  Trade # ") + zv::CStr(e.tradeId);
    return text;
}

} // namespace

NotesTreeData ReadNotesTree(zv::db::Connection &connection, const zv::Date &monthDay, const QString &dateFormat)
{
    NotesTreeData tree;
    const zv::Date first = zv::Date::FromYMD(monthDay.Year(), monthDay.Month(), 1);
    // For December the month passed is 13, so this relies on FromYMD carrying it into January of
    // the next year.
    const zv::Date next = zv::Date::FromYMD(monthDay.Year(), monthDay.Month() + 1, 1);

    // Serves twice: it drops repeated exchanges in the loop below, and later tells whether a
    // code's exchange has a node to hang under.
    QSet<std::int32_t> exchanges;
    {
        zv::db::Recordset rs;
        // One row per code: each exchange is taken at its first.
        rs.Open(QStringLiteral("SELECT tblExchanges.Exchange_ID, tblExchanges.ExchangeName FROM tblExchanges INNER "
                               "JOIN tblCodes ON tblExchanges.Exchange_ID = tblCodes.exchange_ID"),
                connection, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText);
        for (; !rs.Eof(); rs.MoveNext()) {
            const std::int32_t id = zv::CLng(rs.Value("Exchange_ID"));
            if (exchanges.contains(id))
                continue;
            exchanges.insert(id);
            tree.nodes.push_back({NodeKind::Exchange, QStringLiteral("ID%1").arg(id), QString(),
                                  NullfieldText(rs.Value("ExchangeName")), imgFolder, QString(), QString(), id});
        }
    }

    // The month's entries in one statement, grouped by code in the order they come.
    QHash<std::int32_t, std::vector<EntryRow>> entries;
    {
        zv::db::Recordset rs;
        // The LEFT JOIN keeps notes without a trade. Their OptionCode comes back Null and is
        // turned into empty text.
        rs.Open(QStringLiteral("SELECT tblNotes.Lastupdate, tblNotes.Notes_ID, tblNotes.Trade_ID, tblNotes.Code_ID, "
                               "tblBuy.OptionCode FROM tblNotes LEFT JOIN tblBuy ON tblBuy.Buy_ID = tblNotes.Trade_ID "
                               "WHERE tblNotes.Lastupdate BETWEEN ? AND ?"),
                connection, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText,
                {zv::Variant(first), zv::Variant(next)});
        for (; !rs.Eof(); rs.MoveNext()) {
            entries[zv::CLng(FieldValue(rs.Value("Code_ID")))].push_back({zv::CLng(rs.Value("Notes_ID")),
                                                                          rs.Value("Lastupdate"), rs.Value("Trade_ID"),
                                                                          NullfieldText(rs.Value("OptionCode"))});
        }
    }

    zv::db::Recordset codes;
    // Codes without an exchange are dropped by the query itself, so they do not appear in
    // skippedCodes. The sort order here is the order of the codes in the tree.
    codes.Open(QStringLiteral("SELECT Code_ID, Code, exchange_ID, Company FROM tblCodes WHERE exchange_ID IS NOT NULL "
                              "AND exchange_ID > 0 AND Active = ? ORDER BY Code"),
               connection, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, {zv::Variant(false)});
    for (; !codes.Eof(); codes.MoveNext()) {
        const std::int32_t codeId = zv::CLng(codes.Value("Code_ID"));
        const std::int32_t exchangeId = zv::CLng(codes.Value("exchange_ID"));
        // A code under an exchange that is not on file has no place in the tree.
        if (!exchanges.contains(exchangeId)) {
            tree.skippedCodes.push_back(codeId);
            continue;
        }
        const QString code = NullfieldText(codes.Value("Code"));
        const QString codeText = code + QStringLiteral(" (") + NullfieldText(codes.Value("Company")) + QLatin1Char(')');
        // The blank after "ID" sets a code apart from an exchange; without it code 8 and exchange
        // 8 would share the key "ID8".
        const QString codeKey = QStringLiteral("ID %1").arg(codeId);
        NotesNode c{NodeKind::Code, codeKey, QStringLiteral("ID%1").arg(exchangeId), codeText, imgFolder, code,
                    codeText,       codeId};
        tree.nodes.push_back(std::move(c));
        // No entry exists yet, so this node carries the code's id, whereas the entry nodes below
        // carry their Notes_ID.
        tree.nodes.push_back({NodeKind::NewEntry, QStringLiteral("New %1").arg(codeId), codeKey,
                              QStringLiteral("Add New Record"), imgNew, code, codeText, codeId});
        // A code without entries this month gives an empty list and keeps just its "Add New
        // Record" node. Entries of codes that this loop does not reach get no node.
        for (const EntryRow &e : entries.value(codeId)) {
            tree.nodes.push_back({NodeKind::Entry, QStringLiteral(" %1i").arg(e.notesId), codeKey,
                                  EntryText(e, dateFormat), imgEntry, code, codeText, e.notesId});
        }
    }
    return tree;
}

// The order of the tests matters, as "ID 8" also starts with "ID". Traced: "ID8" gives exchange 8,
// "ID 8" gives code 8, "New 8" gives a new entry for code 8, and " 42i" matches no prefix and
// gives entry 42. Any other key is taken as an entry too, so callers should pass only keys made by
// ReadNotesTree.
NodeKey ParseNodeKey(const QString &key)
{
    if (key.startsWith(QLatin1String("ID")))
        return {key.startsWith(QLatin1String("ID ")) ? NodeKind::Code : NodeKind::Exchange,
                std::int32_t(zv::Val(key.mid(2).trimmed()))};
    if (key.startsWith(QLatin1String("New")))
        return {NodeKind::NewEntry, std::int32_t(zv::Val(key.mid(3).trimmed()))};
    return {NodeKind::Entry, std::int32_t(zv::Val(key.trimmed()))};
}

bool DeleteNote(zv::db::Connection &connection, std::int32_t notesId, const QString &module)
{
    try {
        // Both deletes share the transaction, so an entry cannot vanish while its picture rows
        // stay behind. The numbers of deleted rows are not looked at: an id without rows gives
        // true as well.
        zv::db::Transaction tx(connection);
        SqlText = QStringLiteral("DELETE FROM tblNotes WHERE Notes_ID = ?");
        connection.Execute(SqlText, {notesId});
        SqlText = QStringLiteral("DELETE FROM tblPic WHERE Notes_ID = ?");
        connection.Execute(SqlText, {notesId});
        tx.Commit();
        return true;
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, module, QStringLiteral("tvNotes_NodeClick"), e);
        return false;
    }
}

} // namespace journal
