/*
 * Reads, lists and saves security codes, moves recorded trades from one code to another, and
 * builds the address of the dividend page. CodeColumns turns an edited record into the columns
 * that SaveCode writes, after a check of the stored row against the state the editor opened.
 * SaveCode and ChangeSymbol both work inside a transaction and commit as their last database step,
 * so an error on the way leaves the commit unreached.
 */
#include "setup/SecurityCodes.h"

#include "common/Globals.h"
#include "common/JoinedTransaction.h"
#include "common/LotState.h"
#include "common/SettingsStore.h"
#include "common/modFunctions.h"
#include "db/Recordset.h"

#include <QUrl>
#include <set>

namespace setup {

namespace {

// Null and Empty both come out as "", so a company stored as Null because it was blank reads back
// as the blank it was.
QString Text(const zv::Variant &v)
{
    return v.IsNull() || v.IsEmpty() ? QString() : zv::CStr(v);
}

// The caller picks the value for a blank column because 0 is not neutral everywhere: a contract
// type of 0 means American, so a blank one must become -1, while a blank exchange or sector key
// can be 0.
std::int32_t Whole(const zv::Variant &v, std::int32_t none)
{
    return v.IsNull() || v.IsEmpty() ? none : zv::CLng(v);
}

// Seek looks a key up through the index named here and needs the table opened directly, as in ADO;
// a query would not serve. The optimistic lock lets SaveCode edit through the same opening.
void OpenCodes(zv::db::Recordset &rs, zv::db::Connection &db)
{
    rs.SetIndex(QStringLiteral("PrimaryKey"));
    rs.Open(QStringLiteral("tblCodes"), db, zv::db::adOpenStatic, zv::db::adLockOptimistic, zv::db::adCmdTableDirect);
}

} // namespace

std::optional<CodeRecord> ReadCode(zv::db::Connection &db, std::int32_t id)
{
    zv::db::Recordset rs;
    OpenCodes(rs, db);
    rs.Seek({zv::Variant(id)});
    if (rs.Eof()) {
        rs.Close();
        return std::nullopt;
    }
    CodeRecord c;
    c.id = zv::CLng(rs("Code_ID"));
    c.code = Text(rs("Code"));
    c.company = Text(rs("Company"));
    // Kept as the raw value, so a missing date stays Null. Null is not Empty, so a later save
    // still includes the column and can store "no date".
    c.dividendDate = rs("DividendDate");
    c.dividendAmount = rs("DividendAmount").IsNull() ? 0.0 : zv::CDbl(rs("DividendAmount"));
    c.contractSize = Whole(rs("contract_size"), 0);
    c.contractType = Whole(rs("contract_type"), -1);
    // A blank sector becomes 0 and never Empty, so a record read here carries its sector into
    // CodeColumns; only a record whose sector is set to Empty leaves it out.
    c.sectorId = zv::Variant(Whole(rs("Sector_ID"), 0));
    c.updateVia = Whole(rs("Update_Via"), -1);
    c.exchangeId = Whole(rs("exchange_ID"), 0);
    rs.Close();
    return c;
}

// Passing the record's own key as exceptId keeps a code from clashing with itself when it is saved
// unchanged.
bool CodeTaken(zv::db::Connection &db, const QString &code, std::int32_t exceptId)
{
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("SELECT Code_ID FROM tblCodes WHERE Code = ? AND Code_ID <> ?"), db,
            {zv::Variant(code), zv::Variant(exceptId)});
    const bool taken = !rs.Eof();
    rs.Close();
    return taken;
}

lot_state::Columns CodeColumns(const CodeRecord &code)
{
    // The third text of each entry is the column's readable name. The company goes in as Null when
    // blank, while the numbers are listed even when they hold 0 or -1.
    lot_state::Columns columns = {
        {"Code", zv::Variant(code.code), "Security Code"},
        {"Company", code.company.isEmpty() ? zv::Variant::Null() : zv::Variant(code.company), "Security Name"},
        {"DividendAmount", zv::Variant(code.dividendAmount), "Amount Payable"},
        {"contract_size", zv::Variant(code.contractSize), "Contract Size"},
        {"exchange_ID", zv::Variant(code.exchangeId), "Exchange"},
        {"contract_type", zv::Variant(code.contractType), "Option Type"},
        {"Update_Via", zv::Variant(code.updateVia), "Update Via"},
    };
    // Empty means "not given" and drops the column from the list; Null passes this test and is
    // written.
    if (!code.dividendDate.IsEmpty())
        columns.push_back({QStringLiteral("DividendDate"), code.dividendDate, QStringLiteral("Ex Dividend Date")});
    if (!code.sectorId.IsEmpty())
        columns.push_back({QStringLiteral("Sector_ID"), code.sectorId, QStringLiteral("GICS Group")});
    return columns;
}

std::int32_t SaveCode(zv::db::Connection &db, const CodeRecord &code)
{
    common::JoinedTransaction transaction(db);
    // This comes before the row is touched and inside the transaction, so a refusal ends the save
    // with nothing written.
    lot_state::RaiseUnlessAsOpened(db, lot_state::Row::Code, code.id, code.opened);
    zv::db::Recordset rs;
    OpenCodes(rs, db);
    bool found = false;
    if (code.id != 0) {
        rs.Seek({zv::Variant(code.id)});
        found = !rs.Eof();
    }
    // Id 0 skips the seek and lands here directly. The edit and the new row then share the same
    // write below.
    if (!found)
        rs.AddNew();
    lot_state::PutEdited(rs, lot_state::Row::Code, code.opened, CodeColumns(code));
    rs.Update();
    // The key is read after Update, while the recordset still stands on the row; for a new code
    // this is how the caller learns it.
    const std::int32_t saved = zv::CLng(rs("Code_ID"));
    rs.Close();
    transaction.Commit();
    return saved;
}

QStringList CodeRows(zv::db::Connection &db, std::int32_t exchangeId)
{
    QString sql = QStringLiteral("SELECT tblCodes.Code, tblCodes.Code_ID, tblCodes.Company, tblExchanges.ExchangeName "
                                 "FROM tblCodes INNER JOIN tblExchanges ON tblCodes.exchange_ID = "
                                 "tblExchanges.Exchange_ID");
    std::vector<zv::Variant> params;
    // The filter text and its parameter are added together, so the number of placeholders matches
    // the number of values in both cases.
    if (exchangeId > 0) {
        sql += QStringLiteral(" WHERE tblExchanges.Exchange_ID = ?");
        params.emplace_back(exchangeId);
    }
    sql += QStringLiteral(" ORDER BY tblCodes.Code");
    zv::db::Recordset rs;
    rs.Open(sql, db, params);
    QStringList rows;
    const QChar tab(QLatin1Char('\t'));
    // The closing tab makes the empty fifth cell: key 7 with code ABC gives "7", "ABC", the
    // company, the exchange and "".
    for (; !rs.Eof(); rs.MoveNext())
        rows << Text(rs("Code_ID")) + tab + Text(rs("Code")) + tab + Text(rs("Company")) + tab +
                    Text(rs("ExchangeName")) + tab;
    rs.Close();
    return rows;
}

void ChangeSymbol(zv::db::Connection &db, std::int32_t oldId, std::int32_t newId, bool allPositions,
                  const zv::Date &today)
{
    // The new id comes first because the placeholders are filled in order: SET takes the first,
    // WHERE the second. Swapped, the updates would move trades the wrong way.
    const std::vector<zv::Variant> ids{zv::Variant(newId), zv::Variant(oldId)};
    common::JoinedTransaction transaction(db);
    if (allPositions) {
        db.Execute(QStringLiteral("UPDATE tblBuy SET Code_ID = ? WHERE Code_ID = ?"), ids);
        db.Execute(QStringLiteral("UPDATE tblWrite SET Code_ID = ? WHERE Code_ID = ?"), ids);
    } else {
        // A strategy with an open leg moves as a whole header.
        std::set<std::int32_t> open;
        zv::db::Recordset rs;
        // This collects strategies under every code, since the old code is tested in the update
        // below. Write_ID > 0 leaves out trades that belong to no strategy, and the set holds a
        // strategy with several open legs once.
        rs.Open(QStringLiteral("SELECT Write_ID FROM tblBuy WHERE TradeOpen = True AND Write_ID > 0"), db);
        for (; !rs.Eof(); rs.MoveNext())
            open.insert(zv::CLng(rs("Write_ID")));
        rs.Close();
        for (std::int32_t write : open)
            db.Execute(QStringLiteral("UPDATE tblWrite SET Code_ID = ? WHERE Code_ID = ? AND Write_ID = ?"),
                       {zv::Variant(newId), zv::Variant(oldId), zv::Variant(write)});
        // Closed trades keep the old code here; only the other branch moves them.
        db.Execute(QStringLiteral("UPDATE tblBuy SET Code_ID = ? WHERE Code_ID = ? AND TradeOpen = True"), ids);
    }
    db.Execute(QStringLiteral("UPDATE tblNotes SET Code_ID = ? WHERE Code_ID = ?"), ids);
    db.Execute(QStringLiteral("UPDATE tblWatch SET Code_ID = ? WHERE Code_ID = ?"), ids);
    // The line names both codes as stored, whatever the lists show.
    auto codeOf = [&db](std::int32_t id) {
        // A code whose row is gone gives "", so the ledger text is still written, with a blank in
        // place of the name.
        zv::db::Recordset rs;
        rs.Open(QStringLiteral("SELECT Code FROM tblCodes WHERE Code_ID = ?"), db, {zv::Variant(id)});
        const QString code = rs.Eof() ? QString() : Text(rs("Code"));
        rs.Close();
        return code;
    };
    const QString text = QStringLiteral("Change symbol from ") + codeOf(oldId) + QStringLiteral(" to ") + codeOf(newId);
    AddTransLog(0, 0, text, 0, 0, false, StorageDate(today), 0, 10, 0, 0, 0, 0);
    transaction.Commit();
}

QString DividendPage(const QString &code)
{
    QString host = Settings()
                       .GetSetting(QStringLiteral("Config"), QStringLiteral("DividendSearchURL"),
                                   QStringLiteral("https://www.asx.com.au"))
                       .trimmed();
    // The path added below starts with its own slash, so the trailing ones go first; a loop is
    // used because a typed host may end in several.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    // Encoding keeps a character such as & inside the code from starting a new parameter: "A&B"
    // becomes "A%26B". The result is plain ASCII, so the Latin-1 conversion loses nothing.
    return host + QStringLiteral("/asx/markets/DividendSearchResults.jsp?method=get&template=F1001&ASXCodes=") +
           QString::fromLatin1(QUrl::toPercentEncoding(code)) + QStringLiteral("&view=all");
}

} // namespace setup
