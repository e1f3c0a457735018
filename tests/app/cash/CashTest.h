#pragma once
// A real portfolio with the default reference data (its "Default Account" is the default), a second
// account, a fixed today, and helpers that write ledger lines of trades and read balances back.
#include "Portfolio.h"
#include "common/Globals.h"
#include "common/modFunctions.h"
#include "refdata/DefaultData.h"
#include "runtime/Clock.h"

#include <QCoreApplication>
#include <sqlite3.h>

namespace zvtest {

class CashTest : public PortfolioTest {
protected:
    void SetUp() override
    {
        PortfolioTest::SetUp();
        refdata::AddDefaultData(db());
        ProgramState::ResetPortfolioSettings();
        zv::Clock::SetFixed(zv::Date::FromYMD(2024, 6, 14));
        DateFormat = QStringLiteral("dd/MM/yyyy");
        main = zv::CLng(scalar("SELECT Account_ID FROM tblAccount WHERE Accountname = 'Default Account'"));
        exec("INSERT INTO tblAccount (Accountname, Active, Account_Type_ID) VALUES ('Savings', True, 1)");
        savings = zv::CLng(scalar("SELECT Account_ID FROM tblAccount WHERE Accountname = 'Savings'"));
        DefaultAccountId = main;
    }
    void TearDown() override
    {
        ProgramState::ResetPortfolioSettings();
        zv::Clock::UseSystem();
        PortfolioTest::TearDown();
    }

    // The opening line of a trade lot, as trade entry writes it.
    void TradeLine(std::int32_t buyId, double debit, const char *date, std::int32_t account)
    {
        ASSERT_TRUE(AddTransLog(0, debit, QStringLiteral("Open Long BHP"), 0, buyId, true, QString::fromLatin1(date), 0,
                                8, account, 0, 0, 0));
        ASSERT_TRUE(ReSyncLog(account));
    }

    // A deposit of a bank entry's kind on `date` ("2024/6/1").
    void Deposit(std::int32_t account, const char *date, double amount)
    {
        ASSERT_TRUE(AddTransLog(amount, 0, QStringLiteral("Deposit"), 0, 0, false, QString::fromLatin1(date), 0, 1,
                                account, 0, 0, 0));
        ASSERT_TRUE(ReSyncLog(account));
    }

    double Balance(std::int32_t logId)
    {
        return zv::CDbl(scalar("SELECT Balance FROM tblLog WHERE log_ID = ?", {logId}));
    }
    // The balance of the account's last line.
    double LastBalance(std::int32_t account)
    {
        return zv::CDbl(
            scalar("SELECT Balance FROM tblLog WHERE Account_ID = ? ORDER BY Log_date DESC, log_ID DESC", {account}));
    }

    // Runs SQLite's own statement on the portfolio file beside the program's connection: the way to
    // plant a trigger that makes a write fail.
    void Sqlite(const char *sql)
    {
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        char *error = nullptr;
        const int rc = sqlite3_exec(raw, sql, nullptr, nullptr, &error);
        const std::string why = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(raw);
        ASSERT_EQ(rc, SQLITE_OK) << why;
    }

    std::int32_t main = 0;
    std::int32_t savings = 0;
};

} // namespace zvtest
