/*
 * Prepares a portfolio database for chart tests and offers short helpers that fill its tables.
 * Each helper turns its arguments into named columns and goes through Insert, which runs one
 * statement and gives back a key. Later rows refer to those keys, so sectors and exchanges come
 * before the codes that name them, and codes, instruments, accounts and systems before the lots.
 * Program-wide settings are shared with other tests, so they are reset on both sides of each one.
 */
#pragma once
// A real, empty portfolio with the rows the charts read: instruments, accounts, systems, sectors,
// exchanges, codes, lots and ledger lines, each added with the columns a case names.
#include "Portfolio.h"
#include "common/Globals.h"

#include <QStringList>
#include <utility>
#include <vector>

namespace zvtest {

class ChartsFixture : public PortfolioTest {
protected:
    using Columns = std::vector<std::pair<QString, zv::Variant>>;

    void SetUp() override
    {
        PortfolioTest::SetUp();
        ProgramState::ResetPortfolioSettings();
        // Set after the reset, so that it cannot undo them. Texts a case expects can then rely on
        // one currency sign and one date form.
        CurrencySymbol = QStringLiteral("$");
        DateFormat = QStringLiteral("dd/MM/yyyy");
    }
    void TearDown() override
    {
        // Goes before the base's TearDown, in the reverse order of SetUp, and keeps the sign and
        // date form set there from reaching the next test.
        ProgramState::ResetPortfolioSettings();
        PortfolioTest::TearDown();
    }

    // Adds a row and gives its key.
    std::int32_t Insert(const QString &table, const QString &key, const Columns &columns)
    {
        // Names, marks and values grow in one pass, so the nth value is bound to the nth column;
        // two columns a and b give (a, b) VALUES (?, ?). Only the values are bound: the table, key
        // and column names go into the SQL text as they stand and have to be real names.
        QStringList names, marks;
        std::vector<zv::Variant> values;
        for (const auto &[name, value] : columns) {
            names << name;
            marks << QStringLiteral("?");
            values.push_back(value);
        }
        exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(u", "), marks.join(u", ")),
             values);
        // Takes the highest key as that of the new row, which holds as long as keys grow with each
        // insert.
        return zv::CLng(scalar(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1 DESC").arg(key, table)));
    }

    std::int32_t Instrument(const QString &name, bool callPut = false, bool multiplier = false, bool active = true)
    {
        return Insert(QStringLiteral("tblInstruments"), QStringLiteral("Instrument_ID"),
                      {{QStringLiteral("Instrument"), name},
                       {QStringLiteral("CallPut"), callPut},
                       {QStringLiteral("Multipler"), multiplier},
                       {QStringLiteral("Active"), active}});
    }
    std::int32_t Account(const QString &name, bool active = true)
    {
        return Insert(QStringLiteral("tblAccount"), QStringLiteral("Account_ID"),
                      {{QStringLiteral("Accountname"), name},
                       {QStringLiteral("Account_Type_ID"), 1},
                       {QStringLiteral("Active"), active}});
    }
    std::int32_t System(const QString &name, bool active = true)
    {
        return Insert(QStringLiteral("tblSystem"), QStringLiteral("System_ID"),
                      {{QStringLiteral("SystemName"), name}, {QStringLiteral("Active"), active}});
    }
    std::int32_t Sector(const QString &name)
    {
        return Insert(QStringLiteral("tblSector"), QStringLiteral("Sector_ID"), {{QStringLiteral("Sector"), name}});
    }
    // The caller chooses the key here. Insert gives back the highest one in the table, so add
    // exchanges in rising order if the result is used: with 5 present, adding 3 gives 5.
    std::int32_t Exchange(std::int32_t id, const QString &prefix)
    {
        return Insert(QStringLiteral("tblExchanges"), QStringLiteral("Exchange_ID"),
                      {{QStringLiteral("Exchange_ID"), id},
                       {QStringLiteral("ExchangePrefix"), prefix},
                       {QStringLiteral("ExchangeDelay"), 0}});
    }
    // An id left out is stored as 0 and not as Null, which matters to a query that tests for Null.
    std::int32_t Code(const QString &code, std::int32_t sectorId = 0, std::int32_t exchangeId = 0)
    {
        return Insert(QStringLiteral("tblCodes"), QStringLiteral("Code_ID"),
                      {{QStringLiteral("Code"), code},
                       {QStringLiteral("Sector_ID"), sectorId},
                       {QStringLiteral("exchange_ID"), exchangeId}});
    }
    // For lots that OpenHolding does not cover. A column the case does not name gets the table's
    // default.
    std::int32_t Lot(const Columns &columns)
    {
        return Insert(QStringLiteral("tblBuy"), QStringLiteral("Buy_ID"), columns);
    }
    // An open long lot of one unit with its priced value (its current price), cost and finance.
    std::int32_t OpenHolding(std::int32_t code, std::int32_t instrument, std::int32_t account, std::int32_t system,
                             const zv::Variant &temp, double cost, const zv::Variant &finance = zv::Variant::Null(),
                             const zv::Variant &optionCode = zv::Variant::Null())
    {
        // With a quantity of one the price and the value are the same figure, so temp fills both;
        // a lot of another size has to go through Lot with the two given apart.
        return Lot({{QStringLiteral("Code_ID"), code},
                    {QStringLiteral("Instrument_ID"), instrument},
                    {QStringLiteral("Account_ID"), account},
                    {QStringLiteral("System_ID"), system},
                    {QStringLiteral("TradeOpen"), true},
                    {QStringLiteral("Long"), true},
                    {QStringLiteral("Opening_Qty"), 1.0},
                    {QStringLiteral("tempPrice"), temp},
                    {QStringLiteral("tempValue"), temp},
                    {QStringLiteral("TotalCost"), cost},
                    {QStringLiteral("Finance_Total"), finance},
                    {QStringLiteral("OptionCode"), optionCode}});
    }
    // The balance is a variant, so that a case can store Null as well as a number.
    std::int32_t Ledger(std::int32_t accountId, const zv::Date &date, const zv::Variant &balance)
    {
        return Insert(QStringLiteral("tblLog"), QStringLiteral("log_ID"),
                      {{QStringLiteral("Account_ID"), accountId},
                       {QStringLiteral("Log_date"), date},
                       {QStringLiteral("Balance"), balance}});
    }

    static zv::Date Day(int year, int month, int day) { return zv::Date::FromYMD(year, month, day); }
    // Writes an expected amount with the library's own formatting, so a comparison tests the
    // figure and not the way currency is written.
    static QString Money(double value) { return zv::FormatCurrency(zv::Variant(value), 2); }
};

} // namespace zvtest
