// The cash ledger: tblLog rows written by AddTransLog and their running balances rebuilt by ReSyncLog.
#include "common/Globals.h"
#include "common/JoinedTransaction.h"
#include "common/LoggerAndMessages.h"
#include "common/modFunctions.h"
#include "db/RunningTotal.h"

namespace {

const QString kModule = QStringLiteral("modFunctions");

// The tblLog index and key that find a transaction's row again; no index for a type without a link.
struct LinkKey {
    QString index;
    std::int32_t key = 0;
};

LinkKey LinkOf(bool byTrade, std::int32_t type, std::int32_t bank, std::int32_t open, std::int32_t close,
               std::int32_t dividend, std::int32_t capital, std::int32_t split)
{
    LinkKey link;
    if (type == 8)
        link.index = open > 0 ? QStringLiteral("Trade_IDOpen") : QStringLiteral("Trade_IDCLose");
    else if (type >= 1 && type <= 7)
        link.index = QStringLiteral("Bank_ID");
    else if (type == 9 || type == 13)
        link.index = QStringLiteral("Dividend_ID");
    else if (type == 11)
        link.index = QStringLiteral("Split_ID");
    else if (type == 12)
        link.index = QStringLiteral("Capital_ID");

    if (byTrade)
        link.key = open > 0 ? open : close;
    else if (type >= 1 && type <= 7)
        link.key = bank;
    else if (type == 9 || type == 13)
        link.key = dividend;
    else if (type == 11)
        link.key = split;
    else if (type == 12)
        link.key = capital;
    // A link of 0 or less belongs to no transaction: seeking it would rewrite some other row.
    if (link.index.isEmpty() || link.key <= 0)
        link = LinkKey();
    return link;
}

const zv::db::RunningTotal &Ledger()
{
    static const zv::db::RunningTotal ledger{
        QStringLiteral("tblLog"), QStringLiteral("log_ID"), QStringLiteral("Account_ID"), QStringLiteral("Log_date"),
        QStringLiteral("Credit"), QStringLiteral("Debit"),  QStringLiteral("Balance"),    QStringLiteral("tblAccount")};
    return ledger;
}

// Every connection notes the ledger lines changed from its opening on, so that the first save after a
// portfolio opens rebuilds the balances from its own line, as every later one does, not the whole ledger.
[[maybe_unused]] const bool kLedgerKept = (zv::db::KeepRunningTotal(Ledger()), true);

zv::Currency Amount(const zv::Variant &value)
{
    return zv::CCur(FieldValue(value));
}

// A ledger amount is whole cents, so every balance is too: a share, a margin or a rate may leave
// fractions of a cent, which go to the nearest cent, halves to even.
zv::Currency Cents(double amount)
{
    const std::int64_t scaled = zv::Currency::FromDouble(amount).Scaled();
    std::int64_t cents = scaled / 100;
    const std::int64_t rest = scaled % 100; // the sign of `scaled`
    if (rest > 50 || (rest == 50 && cents % 2 != 0))
        ++cents;
    else if (rest < -50 || (rest == -50 && cents % 2 != 0))
        --cents;
    return zv::Currency::FromScaled(cents * 100);
}

} // namespace

bool AddTransLog(double Credit, double Debit, const QString &Description, std::int32_t Bank_ID,
                 std::int32_t Trade_IDOpen, bool ByTrade, const QString &Log_date, std::int32_t Trade_IDCLose,
                 std::int32_t Transaction_Type_ID, std::int32_t Account_ID, std::int32_t Dividend_ID,
                 std::int32_t Capital_ID, std::int32_t Code_Split_ID)
{
    try {
        zv::db::Connection &connection = Globals::Portfolio();
        common::JoinedTransaction transaction(connection);

        // The account's newest entry by order of entry: one keyed row, not the whole account.
        SqlText = QStringLiteral("SELECT tblLog.log_ID, tblLog.Balance, tblLog.Account_ID From tblLog "
                                 "Where (((tblLog.Account_ID) = ?)) ORDER BY tblLog.log_ID DESC;");
        zv::db::Recordset last;
        last.SetMaxRecords(1);
        last.Open(SqlText, connection, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText,
                  {zv::Variant(Account_ID)});
        zv::Currency balance;
        if (!last.Eof())
            balance = Amount(last.Value("Balance"));
        last.Close();
        const zv::Currency credit = Cents(Credit), debit = Cents(Debit);
        balance += credit - debit;

        const LinkKey link = LinkOf(ByTrade, Transaction_Type_ID, Bank_ID, Trade_IDOpen, Trade_IDCLose, Dividend_ID,
                                    Capital_ID, Code_Split_ID);
        zv::db::Recordset log;
        if (!link.index.isEmpty())
            log.SetIndex(link.index);
        log.Open(QStringLiteral("tblLog"), connection, zv::db::adOpenStatic, zv::db::adLockOptimistic,
                 zv::db::adCmdTableDirect);
        bool found = false;
        if (!link.index.isEmpty()) {
            log.Seek(zv::Variant(link.key));
            found = !log.Eof();
        }
        if (!found)
            log.AddNew();
        log.SetValue("Credit", credit);
        log.SetValue("Debit", debit);
        log.SetValue("Balance", balance);
        log.SetValue("Bank_ID", Bank_ID);
        log.SetValue("Trade_IDOpen", Trade_IDOpen);
        log.SetValue("Trade_IDCLose", Trade_IDCLose);
        log.SetValue("Description", Description.left(100));
        log.SetValue("reconcile", false);
        log.SetValue("Log_date", Log_date);
        log.SetValue("Transaction_Type_ID", Transaction_Type_ID);
        log.SetValue("Account_ID", Account_ID);
        log.SetValue("Dividend_ID", Dividend_ID);
        log.SetValue("Capital_ID", Capital_ID);
        log.SetValue("Code_Split_ID", Code_Split_ID);
        log.Update();
        log.Close();
        transaction.Commit();
    } catch (const zv::Error &e) {
        common::ReportOrRaise(kModule, QStringLiteral("AddTransLog"), e);
        return false;
    }
    common::Yield();
    return true;
}

bool ReSyncLog(std::int32_t, const QString &)
{
    try {
        zv::db::Connection &connection = Globals::Portfolio();
        common::JoinedTransaction transaction(connection);
        SqlText = QStringLiteral("SELECT tblLog.Debit, tblLog.Credit, tblLog.Balance, tblLog.Log_date, tblLog.log_ID, "
                                 "tblLog.Account_ID From tblLog Where (((tblLog.Account_ID) = ?)) "
                                 "ORDER BY tblLog.Log_date, tblLog.log_ID;");
        // The same balances as a rebuild of every account from its first row, redone only from the
        // first line of each account whose balance can have changed since the last rebuild.
        zv::db::UpdateRunningTotals(connection, Ledger());
        transaction.Commit();
    } catch (const zv::Error &e) {
        common::ReportOrRaise(kModule, QStringLiteral("ReSyncLog"), e);
        return false;
    }
    return true;
}
