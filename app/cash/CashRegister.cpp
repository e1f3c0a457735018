#include "cash/CashRegister.h"

#include "common/Globals.h"

namespace cash {

void OpenRegister(zv::db::Recordset &rs, std::int32_t accountId, const zv::Date &start, const zv::Date &end)
{
    SqlText = QStringLiteral(
        "SELECT tblLog.log_ID, tblLog.Debit, tblLog.Credit, tblType_Transaction.Transaction_Type, tblLog.Balance, "
        "tblBank.Bank_ID, tblLog.Log_date, tblLog.Description, tblBank.Trans_ID, tblAccount.Accountname "
        "FROM ((tblLog INNER JOIN tblType_Transaction ON tblLog.Transaction_Type_ID = "
        "tblType_Transaction.Transaction_Type_ID) INNER JOIN tblAccount ON tblLog.Account_ID = tblAccount.Account_ID) "
        "LEFT JOIN tblBank ON tblLog.Bank_ID = tblBank.Bank_ID "
        "WHERE tblLog.Account_ID = ? AND tblLog.Log_date BETWEEN ? AND ? "
        "ORDER BY tblLog.Log_date, tblLog.log_ID;");
    rs.Open(SqlText, Globals::Portfolio(), zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText,
            {zv::Variant(accountId), zv::Variant(start), zv::Variant(end)});
}

zv::Date MonthItemDate(int item, const zv::Date &today)
{
    // Moved by calendar months: the day is kept where the month has it, else the month's last day.
    const QDate moved = today.ToQDate().addMonths(-(item - 1));
    return zv::Date::FromQDate(moved);
}

zv::Date FirstOfMonth(const zv::Date &date)
{
    return zv::Date::FromYMD(date.Year(), date.Month(), 1);
}

zv::Date EndOfMonth(const zv::Date &date)
{
    // The day before the first of the next month; FromYMD rolls December over into January.
    return zv::Date::FromYMD(date.Year(), date.Month() + 1, 1).AddDays(-1);
}

} // namespace cash
