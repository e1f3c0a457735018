/*
 * Fills a test database with a small portfolio and lets report tests choose a period and read back
 * a report's rows. SetUp writes the rows through the base's helpers and keeps their ids in
 * members, so its later steps use ids made by earlier ones. Column runs a report's query on the
 * same database, and Id turns a member into text to compare with the result. The dates lie inside,
 * on and just past the edges of May 2024, so a wrong bound shows as an extra or lost row.
 */
#pragma once
// A portfolio for the report catalogue: two accounts, shares and options, closed lots in May 2024 (one
// sold late on the last day), an insurance lot, an open lot, a lot sold in June, a strategy, ledger
// lines of an interest and a deposit, a bank line and a paid dividend.
#include "ChartsFixture.h"
#include "db/Recordset.h"
#include "refdata/DefaultData.h"
#include "reports/ReportData.h"

#include "runtime/Format.h"

namespace zvtest {

class ReportsFixture : public ChartsFixture {
protected:
    void SetUp() override
    {
        ChartsFixture::SetUp();
        refdata::AddCurrentData(db());
        // The UPDATE below has no WHERE and changes nothing in an empty table, so a settings row
        // must exist first.
        if (count(QStringLiteral("tblGlobal")) == 0)
            refdata::AddSettingsRow(db());
        // Quotes and an ampersand are characters that markup has to escape. May gives the same two
        // strings as owner and company, so change both places together.
        exec(QStringLiteral("UPDATE tblGlobal SET Yourname = ?, CompanyName = ?"),
             {zv::Variant(QStringLiteral("Ann \"Q\" Lee")), zv::Variant(QStringLiteral("Lee & Co"))});
        share = Instrument(QStringLiteral("Share"));
        option = Instrument(QStringLiteral("Option"), true, true);
        main = Account(QStringLiteral("Main"));
        second = Account(QStringLiteral("Second"));
        trend = System(QStringLiteral("Trend"));
        Exchange(71, QStringLiteral("AX"));
        xyz = Code(QStringLiteral("XYZ"), 0, 71);
        abc = Code(QStringLiteral("ABC"), 0, 71);
        // Names exchange 999, which no Exchange call here adds; the other two codes point to 71.
        orphan = Code(QStringLiteral("NOEX"), 0, 999);
        strategy = Insert(QStringLiteral("tblWrite"), QStringLiteral("Write_ID"),
                          {{QStringLiteral("Code_ID"), abc},
                           {QStringLiteral("Write_Date"), Day(2024, 5, 10)},
                           {QStringLiteral("StrategyName"), QStringLiteral("Collar")}});
        sold = Closed(xyz, share, main, Day(2024, 5, 1), At(2024, 5, 15, 14), false, 0);
        // Sold at 18:00, a serial 0.75 above the midnight that May sets as its end, so a plain
        // SoldDate <= end would lose this lot. It is also the one lot with insurance and a
        // strategy.
        lastDay = Closed(abc, option, second, Day(2024, 4, 10), At(2024, 5, 31, 18), true, strategy);
        open = Lot({{QStringLiteral("Code_ID"), xyz},
                    {QStringLiteral("Instrument_ID"), share},
                    {QStringLiteral("Account_ID"), main},
                    {QStringLiteral("System_ID"), trend},
                    {QStringLiteral("TradeOpen"), true},
                    {QStringLiteral("BuyDate"), Day(2024, 5, 20)}});
        // Sold at midnight of 1 June, the first moment after the period: a bound that took in end
        // + 1 would wrongly count it.
        june = Closed(xyz, share, main, Day(2024, 3, 1), Day(2024, 6, 1), false, 0);

        // Inserted before the ledger lines because the deposit stores this id in Bank_ID.
        const std::int32_t bank = Insert(QStringLiteral("tblBank"), QStringLiteral("Bank_ID"),
                                         {{QStringLiteral("TransDate"), At(2024, 5, 31, 9)},
                                          {QStringLiteral("Account_ID"), main},
                                          {QStringLiteral("GST_Payment"), 0}});
        Log(main, Day(2024, 5, 3), 1, QStringLiteral("Deposit"), bank);
        Log(main, Day(2024, 5, 4), 3, QStringLiteral("Interest main"));
        Log(second, Day(2024, 5, 5), 3, QStringLiteral("Interest second"));
        Log(main, Day(2024, 6, 4), 3, QStringLiteral("Interest June"));
        PaidDividend(main, 12.5);
    }

    // A paid dividend of XYZ on 12 May 2024 into `account`.
    void PaidDividend(std::int32_t account, double total)
    {
        // Uses xyz and trend, so it can run only after SetUp has created them.
        Insert(QStringLiteral("tblDividend"), QStringLiteral("Dividend_ID"),
               {{QStringLiteral("Code_ID"), xyz},
                {QStringLiteral("Account_ID"), account},
                {QStringLiteral("System_ID"), trend},
                {QStringLiteral("Dividend_Type_ID"), FirstId("tblType_Dividend", "Dividend_Type_ID")},
                {QStringLiteral("Dividend_Status_ID"), FirstId("tblType_Dividend_Status", "Dividend_Status_ID")},
                {QStringLiteral("Date_Paid"), Day(2024, 5, 12)},
                {QStringLiteral("TotalDividend"), total}});
    }

    // A date serial counts days, so hours are added as a fraction: 18 / 24.0 = 0.75. An integer 24
    // would give 0 for hours below 24.
    static zv::Date At(int y, int m, int d, int hour) { return zv::Date(Day(y, m, d).Serial() + hour / 24.0); }

    std::int32_t FirstId(const char *table, const char *key)
    {
        // Table and column names can't be bound as query parameters, so they go into the text;
        // pass fixed names only. The sort makes the lowest id the first row.
        return zv::CLng(
            scalar(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(QLatin1String(key), QLatin1String(table))));
    }
    std::int32_t Closed(std::int32_t code, std::int32_t instrument, std::int32_t account, const zv::Date &bought,
                        const zv::Date &soldOn, bool insurance, std::int32_t write)
    {
        Columns c = {{QStringLiteral("Code_ID"), code},       {QStringLiteral("Instrument_ID"), instrument},
                     {QStringLiteral("Account_ID"), account}, {QStringLiteral("System_ID"), trend},
                     {QStringLiteral("TradeOpen"), false},    {QStringLiteral("BuyDate"), bought},
                     {QStringLiteral("SoldDate"), soldOn},    {QStringLiteral("Insurance"), insurance}};
        // With 0 the column is left out of the insert instead of storing 0 as a strategy id.
        if (write)
            c.emplace_back(QStringLiteral("Write_ID"), write);
        return Lot(c);
    }
    void Log(std::int32_t account, const zv::Date &date, int type, const QString &text, std::int32_t bank = 0)
    {
        Columns c = {{QStringLiteral("Account_ID"), account},
                     {QStringLiteral("Log_date"), date},
                     {QStringLiteral("Transaction_Type_ID"), type},
                     {QStringLiteral("Description"), text},
                     {QStringLiteral("Credit"), 10}};
        if (bank)
            c.emplace_back(QStringLiteral("Bank_ID"), bank);
        Insert(QStringLiteral("tblLog"), QStringLiteral("log_ID"), c);
    }

    // May 2024 with every frame shown and no filter chosen.
    reports::ReportChoice May(int key) const
    {
        reports::ReportChoice c;
        c.entryKey = QString::number(key) + QLatin1Char('I');
        c.start = Day(2024, 5, 1);
        c.end = Day(2024, 5, 31);
        c.dateShown = c.codeShown = c.accountShown = c.systemShown = c.instrumentShown = true;
        c.code.text = QStringLiteral("All Codes");
        c.account.text = QStringLiteral("All Accounts");
        c.system.text = QStringLiteral("All Systems");
        c.instrument.text = QStringLiteral("All Trades");
        c.owner = QStringLiteral("Ann \"Q\" Lee");
        c.company = QStringLiteral("Lee & Co");
        c.portfolioPath = QStringLiteral("/home/ann/My Trades.zvp");
        return c;
    }

    // The values of `column` in the rows the data gives, in the query's order.
    QStringList Column(const reports::ReportData &data, const QString &column)
    {
        zv::db::Recordset rs;
        rs.Open(data.sql, db(), zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, data.params);
        QStringList out;
        for (; !rs.Eof(); rs.MoveNext())
            out << zv::CStr(rs.Value(column));
        // Sorts as text, so ids 9 and 10 come out as "10", "9"; an expected list must be sorted
        // the same way.
        out.sort();
        return out;
    }
    static QString Id(std::int32_t id) { return QString::number(id); }

    std::int32_t share = 0, option = 0, main = 0, second = 0, trend = 0, xyz = 0, abc = 0, orphan = 0;
    std::int32_t strategy = 0, sold = 0, lastDay = 0, open = 0, june = 0;
};

} // namespace zvtest
