/*
 * Carries out the trade grid's commands on the database: reading a lot for its menu, undoing a
 * close, deleting a trade or a dividend, and building a code's research address. The three
 * commands that write follow one path: they look up the row's account, open a transaction, change
 * the tables, rebuild that account's ledger balances and commit last. The account has to be read
 * first, since a deleted row can no longer give it. They return false, having changed nothing,
 * when the row is gone; a failure later on is raised before the commit is reached.
 */
#include "trade_view/TradeGridCommands.h"

#include "common/JoinedTransaction.h"
#include "common/modFunctions.h"
#include "quotes/WebPriceUpdate.h"

#include "db/Recordset.h"
#include "registry/Registry.h"
#include "runtime/Error.h"
#include "runtime/Value.h"

#include <limits>
#include <optional>

namespace trade_view {

namespace {

using zv::Variant;

Variant Id(long id)
{
    // Bound as a 32-bit number, so an id must fit one; IdOf turns larger numbers away.
    return Variant(std::int32_t(id));
}

// The first row of a bound query, or an empty recordset.
void Query(zv::db::Recordset &rs, zv::db::Connection &db, const char *sql, long id)
{
    rs.Open(QString::fromLatin1(sql), db, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText,
            {Id(id)});
}

void Run(zv::db::Connection &db, const char *sql, long id)
{
    // The one id is the only value bound, so the statement must hold exactly one question mark.
    db.Execute(QString::fromLatin1(sql), {Id(id)});
}

// An empty column counts as 0, which the commands read as no link, as with Write_ID in
// DeleteTrade.
long LongOf(const Variant &v)
{
    return long(zv::CLng(FieldValue(v)));
}

// The ledger's balances of every account, inside the command's transaction.
void Rebalance(long accountId)
{
    // Inside a transaction ReSyncLog raises its failures; false is a refusal all the same.
    if (!ReSyncLog(std::int32_t(accountId), QString()))
        zv::Raise(zv::err::InvalidCall, QStringLiteral("The cash ledger's balances could not be rebuilt."));
}

// The Account_ID of the one row the bound query finds; nothing when the row is gone.
std::optional<long> AccountOf(zv::db::Connection &db, const char *sql, long id)
{
    zv::db::Recordset rs;
    Query(rs, db, sql, id);
    std::optional<long> account;
    if (!rs.Eof())
        account = LongOf(rs.Value("Account_ID"));
    rs.Close();
    return account;
}

} // namespace

// Turns a grid or label text into an id, with 0 for none: " 42 " gives 42, while "", "12a", "-3"
// and "2147483648" give 0. The upper bound is the largest number Id can bind.
long IdOf(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (!ok || n < 1 || n > std::numeric_limits<std::int32_t>::max())
        return 0;
    return long(n);
}

// Callers have to look at `found`: it is set only when the row was read, and an id of 0 or less
// returns without a query.
PopupLot ReadPopupLot(zv::db::Connection &db, long buyId)
{
    PopupLot lot;
    if (buyId <= 0)
        return lot;
    zv::db::Recordset rs;
    Query(rs, db,
          "SELECT Buy_ID, Code_ID, Write_ID, Instrument_ID, Account_ID, System_ID, TradeOpen, Short, Long, Call, Put "
          "FROM tblBuy WHERE Buy_ID = ?",
          buyId);
    if (!rs.Eof()) {
        lot.found = true;
        lot.buyId = LongOf(rs.Value("Buy_ID"));
        lot.codeId = LongOf(rs.Value("Code_ID"));
        lot.writeId = LongOf(rs.Value("Write_ID"));
        lot.instrumentId = LongOf(rs.Value("Instrument_ID"));
        lot.accountId = LongOf(rs.Value("Account_ID"));
        lot.systemId = LongOf(rs.Value("System_ID"));
        lot.open = zv::CBool(FieldValue(rs.Value("TradeOpen")));
        lot.isShort = zv::CBool(FieldValue(rs.Value("Short")));
        lot.isLong = zv::CBool(FieldValue(rs.Value("Long")));
        lot.isCall = zv::CBool(FieldValue(rs.Value("Call")));
        lot.isPut = zv::CBool(FieldValue(rs.Value("Put")));
    }
    rs.Close();
    return lot;
}

bool DividendExists(zv::db::Connection &db, long dividendId)
{
    if (dividendId <= 0)
        return false;
    zv::db::Recordset rs;
    Query(rs, db, "SELECT Dividend_ID FROM tblDividend WHERE Dividend_ID = ?", dividendId);
    const bool found = !rs.Eof();
    rs.Close();
    return found;
}

bool RollbackTrade(zv::db::Connection &db, long buyId)
{
    const std::optional<long> account = AccountOf(db, "SELECT Account_ID FROM tblBuy WHERE Buy_ID = ?", buyId);
    if (!account)
        return false;

    common::JoinedTransaction transaction(db);
    // Only the ledger entries of the close go. Those tied to the lot by Trade_IDOpen stay, as the
    // trade is still held.
    Run(db, "DELETE FROM tblLog WHERE Trade_IDCLose = ?", buyId);
    // Opens the lot again and clears what the close had filled in. A new column written by closing
    // a trade has to be added here, or a reopened lot would keep its old value.
    Run(db,
        "UPDATE tblBuy SET TradeOpen = True, BrokerageOut = 0, StampDutyOut = 0, Broker_ID_out = 0, OCH_Out = 0, "
        "SoldDate = Null, reconciled_sell = False, GST_Out = 0, TotalSellPrice = 0, Brokerage_GST_Out = 0, "
        "Brokerage_Ex_Out = 0, OCH_Ex_Out = 0, Expired = False, Exercised = False, Closing_Price = 0, "
        "Closing_Qty = 0, ProfitLoss = 0, MultiplePriceClose = Null WHERE Buy_ID = ?",
        buyId);
    Run(db, "DELETE FROM tblMultipleEntry WHERE Trade_IDClose = ?", buyId);
    // Comes after the ledger rows are deleted, so the balances are rebuilt without them, and
    // before the commit, so a refusal stops the whole command.
    Rebalance(*account);
    transaction.Commit();
    return true;
}

bool DeleteTrade(zv::db::Connection &db, long buyId)
{
    // Both values are needed after the lot's row is deleted, so they are read before it.
    zv::db::Recordset rs;
    Query(rs, db, "SELECT Write_ID, Account_ID FROM tblBuy WHERE Buy_ID = ?", buyId);
    if (rs.Eof())
        return false;
    const long writeId = LongOf(rs.Value("Write_ID"));
    const long account = LongOf(rs.Value("Account_ID"));
    rs.Close();

    common::JoinedTransaction transaction(db);
    // Goes before the search for other legs further down, which would otherwise find this lot
    // itself and keep the tblWrite row.
    Run(db, "DELETE FROM tblBuy WHERE Buy_ID = ?", buyId);
    // The journal keeps what the trader wrote about the trade.
    {
        zv::db::Recordset notes;
        notes.Open(QStringLiteral("SELECT Notes_ID, Notes FROM tblNotes WHERE Trade_ID = ?"), db, {Id(buyId)});
        // The notes are gathered and the recordset closed before the first update, so the table is
        // not changed while it is being read.
        std::vector<std::pair<long, QString>> entries;
        for (; !notes.Eof(); notes.MoveNext())
            entries.emplace_back(LongOf(notes.Value("Notes_ID")), NullfieldText(notes.Value("Notes")));
        notes.Close();
        // Each note is cut loose from the trade and marked in its text: "Sold early" becomes
        // "Trade was deleted!!! Sold early".
        for (const auto &[id, text] : entries)
            db.Execute(QStringLiteral("UPDATE tblNotes SET Trade_ID = Null, Notes = ? WHERE Notes_ID = ?"),
                       {Variant(QStringLiteral("Trade was deleted!!! ") + text), Id(id)});
    }
    if (writeId > 0) {
        zv::db::Recordset legs;
        Query(legs, db, "SELECT Buy_ID FROM tblBuy WHERE Write_ID = ?", writeId);
        const bool last = legs.Eof();
        legs.Close();
        // The shared row goes with its last leg. If two lots hold Write_ID 7, deleting the first
        // leaves the row for the other, and deleting the second removes it.
        if (last)
            Run(db, "DELETE FROM tblWrite WHERE Write_ID = ?", writeId);
    }
    // A deleted trade loses the entries of its opening and of its close, unlike RollbackTrade,
    // which removes those of the close only.
    Run(db, "DELETE FROM tblLog WHERE Trade_IDOpen = ?", buyId);
    Run(db, "DELETE FROM tblLog WHERE Trade_IDCLose = ?", buyId);
    Run(db, "DELETE FROM tblMultipleEntry WHERE Trade_IDOpen = ?", buyId);
    Run(db, "DELETE FROM tblMultipleEntry WHERE Trade_IDClose = ?", buyId);
    Run(db, "DELETE FROM tblFinance_Log WHERE Trade_ID = ?", buyId);
    Rebalance(account);
    transaction.Commit();
    return true;
}

bool DeleteDividend(zv::db::Connection &db, long dividendId)
{
    const std::optional<long> account =
        AccountOf(db, "SELECT Account_ID FROM tblDividend WHERE Dividend_ID = ?", dividendId);
    if (!account)
        return false;

    common::JoinedTransaction transaction(db);
    Run(db, "DELETE FROM tblDividend WHERE Dividend_ID = ?", dividendId);
    // The dividend's ledger entries must go before the balances are rebuilt, or they would still
    // be counted in them.
    Run(db, "DELETE FROM tblLog WHERE Dividend_ID = ?", dividendId);
    Rebalance(*account);
    transaction.Commit();
    return true;
}

QUrl ResearchAddress(zv::db::Connection &db, const QString &code, const QString &exchangeCode)
{
    QString symbol = code.trimmed();
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("SELECT ExchangePrefix FROM tblExchanges WHERE ExchangeCode = ?"), db,
            zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, {Variant(exchangeCode)});
    // An exchange that is not in the table adds nothing, and the address is built from the bare
    // code.
    if (!rs.Eof())
        symbol += NullfieldText(rs.Value("ExchangePrefix"));
    rs.Close();
    QString base = zv::reg::ConfigString(QLatin1String(zvquotes::QuoteServiceSetting),
                                         QLatin1String(zvquotes::QuoteServiceDefault));
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // The symbol is percent-encoded so that its characters cannot be taken as part of the address:
    // "A&B" goes in as "A%26B" and stays one value. Strict parsing makes a malformed configured
    // base give an invalid address instead of a repaired one.
    const QUrl url(base + QStringLiteral("q?s=") + QString::fromLatin1(QUrl::toPercentEncoding(symbol)),
                   QUrl::StrictMode);
    // The base comes from the configuration, so other schemes are turned down here. The caller
    // gets an empty address and has to test for it before opening anything.
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return QUrl();
    return url;
}

} // namespace trade_view
