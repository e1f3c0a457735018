// The finance cost of a trade over a period.
#include "cash/FinanceCost.h"

#include "Portfolio.h"
#include "QStringPrinter.h"

#include <QLocale>
#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(FinanceAmount, RateValueYearAndDaysWithTheProvidersSide)
{
    const zv::Date march1 = zv::Date::FromYMD(2024, 3, 1);
    const struct {
        const char *rate, *value, *year;
        zv::Date end;
        bool debit;
        std::optional<double> amount;
    } cases[] = {
        {"5.5", "10000", "365", zv::Date::FromYMD(2024, 3, 31), true, -45.21},
        {"5.5", "10000", "365", zv::Date::FromYMD(2024, 3, 31), false, 45.21},
        {"5.5", "10000", "365", march1, true, 0.0},
        {"5.5", "10000", "365", zv::Date::FromYMD(2024, 2, 20), false, -15.07},
        // Inputs are read at 2 places: 5.127 as 5.13, 1234.567 as 1234.57.
        {"5.127", "1234.567", "365", zv::Date::FromYMD(2024, 3, 31), false, 5.21},
        {"abc", "10000", "365", zv::Date::FromYMD(2024, 3, 31), true, 0.0},
        {"5.5", "10000", "0", zv::Date::FromYMD(2024, 3, 31), true, std::nullopt},
        {"5.5", "10000", "-365", zv::Date::FromYMD(2024, 3, 31), true, std::nullopt},
        {"5.5", "10000", "", zv::Date::FromYMD(2024, 3, 31), true, std::nullopt},
    };
    for (const auto &c : cases) {
        const auto amount = cash::FinanceAmount({c.rate, c.value, c.year, march1, c.end, c.debit});
        ASSERT_EQ(amount.has_value(), c.amount.has_value()) << c.rate << " " << c.year;
        if (amount) {
            EXPECT_DOUBLE_EQ(*amount + 0.0, *c.amount) << c.rate << " " << c.year << " " << c.debit;
        }
    }
    EXPECT_EQ(cash::FinanceDays(march1, zv::Date::FromYMD(2024, 3, 31)), 30);
}

} // namespace

// The daily finance update: the history reply, the days it values and the request.
#include "cash/FinanceUpdate.h"

namespace {

zv::Date March(int day)
{
    return zv::Date::FromYMD(2024, 3, day);
}

std::vector<cash::PriceLine> Lines(std::initializer_list<std::pair<int, double>> days)
{
    std::vector<cash::PriceLine> lines;
    for (const auto &[day, price] : days)
        lines.push_back({March(day), price});
    return lines;
}

TEST(FinanceDayList, EachCalendarDayAfterTheStartAtTheLastTradingPrice)
{
    const zv::Date today = March(20);
    const struct {
        const char *name;
        std::vector<cash::PriceLine> lines; // oldest first
        zv::Date start;
        bool history;
        std::vector<cash::PriceLine> days;
    } cases[] = {
        // A line dated the start gives no row of its own, but the days after it carry its price.
        {"start line fills its gap", Lines({{2, 10}, {5, 11}, {6, 12}}), March(2), true,
         Lines({{3, 10}, {4, 10}, {5, 11}})},
        // No history: the newest line is valued too; bought on the 1st (start the 29th February).
        {"no history", Lines({{1, 10}, {5, 11}}), zv::Date::FromYMD(2024, 2, 29), false,
         Lines({{1, 10}, {2, 10}, {3, 10}, {4, 10}, {5, 11}})},
        // Without a line dated the start nothing is filled before the first line.
        {"gap before the first line", Lines({{5, 11}, {6, 12}, {7, 13}}), March(2), true, Lines({{5, 11}, {6, 12}})},
        {"yesterday to today", Lines({{13, 10}, {14, 11}}), March(13), true, {}},
        {"last entry Monday", Lines({{11, 10}, {12, 11}, {13, 12}}), March(11), true, Lines({{12, 11}})},
        // Bought today with only yesterday's line: no row for the day before the purchase.
        {"bought today", Lines({{19, 10}}), March(19), false, {}},
        // A line before the start still prices the days after it.
        {"line before the start", Lines({{1, 9}, {5, 11}, {6, 12}}), March(3), true, Lines({{4, 9}, {5, 11}})},
        // A line dated after today is not used, so no run fills days up to it.
        {"future line",
         {{March(18), 10}, {March(19), 11}, {zv::Date::FromYMD(2030, 1, 1), 99}},
         March(17),
         false,
         Lines({{18, 10}, {19, 11}})},
        {"no lines", {}, March(2), false, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cash::FinanceDayList(c.lines, c.start, c.history, today), c.days) << c.name;
}

TEST(ParseHistory, DataLinesSortedOnePerDateWithoutRegionalSettings)
{
    const QByteArray body = "Date,Open,High,Low,Close,Volume,Adj Close\n"
                            "2024-03-06,1,1,1,1,100,12.5\r\n"
                            "2024-03-05,1,1,1,1,100,11.25\n"
                            "   \n"
                            "<!-- note -->\n"
                            "2024-03-05,1,1,1,1,100,99\n"
                            "2024-03-01,1,1,1,1,100,10\n"
                            // No dates: skipped like a note.
                            "2024-02-30,1,1,1,1,100,7\n"
                            "2024-13-01,1,1,1,1,100,7\n"
                            "2024-0a-01,1,1,1,1,100,7\n";
    QString why;
    const auto lines = cash::ParseHistory(body, &why);
    ASSERT_TRUE(lines) << why.toStdString();
    EXPECT_EQ(*lines, Lines({{1, 10}, {5, 11.25}, {6, 12.5}}));

    const struct {
        const char *body;
        const char *why;
    } bad[] = {
        {"", "no data line"},
        {"Date,Open,High,Low,Close,Volume,Adj Close\n", "no data line"},
        {"<html><body>Not found</body></html>\n<p>sorry</p>", "no data line"},
        {"Date\n2024-03-05,1,1,1,1,100\n", "seventh field"},
        {"Date\n2024-03-05,1,1,1,1,100,12,5\n", ""},
        {"Date\n2024-03-05,1,1,1,1,100,abc\n", "seventh field"},
        {"Date\n2024-03-05,1,1,1,1,100,1e999\n", "seventh field"},
    };
    for (const auto &c : bad) {
        why.clear();
        const auto parsed = cash::ParseHistory(QByteArray(c.body), &why);
        if (std::string(c.why).empty()) {
            // A decimal comma is the eighth field, not part of the seventh: the price reads 12.
            ASSERT_TRUE(parsed) << c.body;
            EXPECT_DOUBLE_EQ(parsed->at(0).price, 12);
            continue;
        }
        EXPECT_FALSE(parsed) << c.body;
        EXPECT_TRUE(why.contains(QString::fromLatin1(c.why))) << why.toStdString();
    }

    // Every form of price the C locale reads gives the very double it gives, blanks around it or not.
    for (const char *price : {"0.1", "1.005", "00012.50", "123456789.123456789", "-0.25", "-0", "+3.5", "1e2", ".5",
                              "5.", " 7.75\t", "\xA0 8.5"}) {
        const QByteArray one = QByteArray("Date\n2024-03-05,1,1,1,1,100,") + price + "\n";
        const auto parsed = cash::ParseHistory(one, &why);
        ASSERT_TRUE(parsed) << price;
        bool ok = false;
        const double expected = QLocale::c().toDouble(QString::fromLatin1(price).trimmed(), &ok);
        ASSERT_TRUE(ok) << price;
        EXPECT_EQ(std::memcmp(&parsed->at(0).price, &expected, sizeof expected), 0) << price;
    }
}

TEST(FinanceUpdate, TheRequestAndADaysAmount)
{
    EXPECT_EQ(cash::HistoryAddress("https://quote.example/", "BHP", ".AX", zv::Date::FromYMD(2024, 1, 5), March(14)),
              "https://quote.example/table.csv?s=BHP.AX&a=0&b=5&c=2024&d=2&e=14&f=2024&g=d&ignore=.csv");
    EXPECT_EQ(cash::HistoryAddress("http://h:8/x", "A&B=C #", "", March(1), March(2)),
              "http://h:8/x/table.csv?s=A%26B%3DC%20%23&a=2&b=1&c=2024&d=2&e=2&f=2024&g=d&ignore=.csv");
    // 1000 units at 12.50: 7.3 % a year charged, 2.5 % a year paid.
    EXPECT_DOUBLE_EQ(cash::DailyFinanceAmount(7.3, 12500, 365, false), -2.5);
    EXPECT_DOUBLE_EQ(cash::DailyFinanceAmount(2.5, 12500, 365, true), 0.86);
}

} // namespace

namespace {

class FinancePriceTest : public zvtest::PortfolioTest {
protected:
    long Lot(bool open, double qty)
    {
        exec("INSERT INTO tblBuy (Code_ID, Instrument_ID, TradeOpen, Long, Opening_Qty) VALUES (4, 2, ?, True, ?)",
             {zv::Variant(open), zv::Variant(qty)});
        return zv::CLng(scalar("SELECT Last(Buy_ID) FROM tblBuy"));
    }
    double Column(const char *column, long id)
    {
        return zv::CDbl(
            scalar(QStringLiteral("SELECT %1 FROM tblBuy WHERE Buy_ID = ?").arg(column), {zv::Variant(int(id))}));
    }
};

} // namespace

// The price typed in the finance window is the security's, as a price typed into the trade grid is.
TEST_F(FinancePriceTest, ATypedPricePricesEveryOpenLotOfTheSecurity)
{
    const long small = Lot(true, 1000), big = Lot(true, 3000), closed = Lot(false, 500);
    // 5.004 is kept at 2 places: 1,000 at 5.00.
    EXPECT_EQ(cash::StoreCurrentPrice(db(), std::int32_t(small), 5.004), std::optional<double>(5000));
    EXPECT_DOUBLE_EQ(Column("tempPrice", big), 5);
    EXPECT_DOUBLE_EQ(Column("tempValue", big), 15000); // 3,000 at 5.00
    // A closed trade is revalued alone, as before: 500 at 4.00.
    EXPECT_EQ(cash::StoreCurrentPrice(db(), std::int32_t(closed), 4), std::optional<double>(2000));
    EXPECT_DOUBLE_EQ(Column("tempPrice", small), 5);
}
