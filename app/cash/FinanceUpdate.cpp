/*
 * Turns a web quote service's price history into daily finance entries for open trades.
 * ReadOpenTradesForUpdate lists the trades; for one of them ReadUpdateTrade gives the terms and
 * ReadUpdateStart the day to go on from, which HistoryAddress puts in the request. ParseHistory
 * reads the reply into lines sorted oldest first with one per date, the form FinanceDayList needs
 * to spread them over calendar days. WriteFinanceDays then stores those days and resets the
 * trade's total in one transaction. The functions share no state: results pass from one to the
 * next as plain structs.
 */
#include "cash/FinanceUpdate.h"

#include "cash/FinanceCost.h"

#include "common/JoinedTransaction.h"
#include "common/LotMoney.h"
#include "common/modFunctions.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "runtime/Error.h"
#include "runtime/Format.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QStringView>
#include <QUrl>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace cash {

namespace {

double Number(const zv::Variant &v)
{
    return zv::CDbl(FieldValue(v));
}

// Drops the time of day by flooring the serial, so 45000.75 becomes 45000 and dates compare and
// count as whole days.
zv::Date Day(const zv::Date &d)
{
    return zv::Date(std::floor(d.Serial()));
}

QString Encoded(const QString &text)
{
    // Percent-encoding leaves ASCII bytes only, so reading them as Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The blanks QString::trimmed takes off a Latin-1 text.
bool IsBlank(char c)
{
    // A plain char may be signed, and 0x85 and 0xA0 would then be negative and never match; hence
    // the cast.
    const auto u = static_cast<unsigned char>(c);
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x85 || u == 0xA0;
}

QByteArrayView Trimmed(QByteArrayView v)
{
    // Only the bounds move, so the result is a view into the caller's bytes and must not outlive
    // them. A text of blanks alone ends as an empty view.
    qsizetype a = 0, b = v.size();
    while (a < b && IsBlank(v[a]))
        ++a;
    while (b > a && IsBlank(v[b - 1]))
        --b;
    return v.sliced(a, b - a);
}

bool AllDigits(QByteArrayView v)
{
    // An empty text is refused, which sends a price such as ".5" or "5." to the locale reader
    // instead of the direct one.
    return !v.isEmpty() && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Digits(QByteArrayView v)
{
    // Nothing here checks for other characters or overflow: the caller tests with AllDigits first
    // and passes at most four digits.
    int n = 0;
    for (char c : v)
        n = n * 10 + (c - '0');
    return n;
}

// A yyyy-MM-dd field; the common all-digit form is read without the general date parser, which a year of
// lines a trade would otherwise spend most of its reading in.
QDate HistoryDate(QByteArrayView field)
{
    // The length is tested first, so the fixed positions below lie inside the field. An all-digit
    // date that does not exist, such as 2023-02-30, comes back invalid just as unreadable text
    // does.
    if (field.size() == 10 && field[4] == '-' && field[7] == '-') {
        const QByteArrayView y = field.sliced(0, 4), m = field.sliced(5, 2), d = field.sliced(8, 2);
        if (AllDigits(y) && AllDigits(m) && AllDigits(d))
            return QDate(Digits(y), Digits(m), Digits(d));
    }
    return QDate::fromString(QString::fromLatin1(field), QStringLiteral("yyyy-MM-dd"));
}

// A price as the C locale reads it. Plain decimals, nearly every field, are read directly: both readers
// round to the nearest double, so they give the same figure.
bool HistoryPrice(QByteArrayView field, double &price)
{
    // The minus is taken off only for the digit test; from_chars below reads the whole field, sign
    // included.
    const QByteArrayView body = field.startsWith('-') ? field.sliced(1) : field;
    const qsizetype dot = body.indexOf('.');
    const bool plain = dot < 0 ? AllDigits(body) : AllDigits(body.first(dot)) && AllDigits(body.sliced(dot + 1));
    if (plain) {
        const auto [end, ec] = std::from_chars(field.begin(), field.end(), price);
        // The reading must use up the whole field, and a figure out of a double's range fails too.
        return ec == std::errc() && end == field.end();
    }
    bool ok = false;
    price = QLocale::c().toDouble(QString::fromLatin1(field), &ok);
    return ok;
}

} // namespace

std::optional<std::vector<PriceLine>> ParseHistory(const QByteArray &body, QString *why)
{
    // Each refusal goes through here, so the cause is written only when the caller passed
    // somewhere to put it.
    auto fail = [why](const QString &cause) -> std::optional<std::vector<PriceLine>> {
        if (why)
            *why = cause;
        return std::nullopt;
    };
    std::vector<PriceLine> lines;
    // Each line is read where it lies in the reply, with no copy or text made of it.
    qsizetype lineNo = 0;
    // Running to from == size lets the last line count without a line feed after it; `from` then
    // becomes size + 1 and ends the loop. The line number advances in the loop header so that
    // skipped lines are counted as well.
    for (qsizetype from = 0; from <= body.size(); ++lineNo) {
        qsizetype to = body.indexOf('\n', from);
        if (to < 0)
            to = body.size();
        // Trimming also removes the carriage return of a reply with CR LF line ends.
        const QByteArrayView text = Trimmed(QByteArrayView(body).sliced(from, to - from));
        from = to + 1;
        if (lineNo == 0 || text.size() <= 3)
            continue;
        // The first and the seventh field, found without splitting the line.
        qsizetype starts[8] = {0};
        // starts[n] is where field n begins, counted from 0. Up to seven commas are noted because
        // the seventh one marks the end of field 6.
        int commas = 0;
        for (qsizetype at = text.indexOf(','); at >= 0 && commas < 7; at = text.indexOf(',', at + 1))
            starts[++commas] = at + 1;
        const auto field = [&](int n) {
            // A field ends just before the next noted comma, or at the end of the line when it is
            // the last one: with exactly six commas, field 6 runs to the end.
            const qsizetype end = n < commas ? starts[n + 1] - 1 : text.size();
            return Trimmed(text.sliced(starts[n], end - starts[n]));
        };
        const QDate date = HistoryDate(field(0));
        if (!date.isValid())
            continue;
        double price = 0;
        // The comma count must be tested first: in a shorter line starts[6] is still 0, and
        // field(6) would be the whole line.
        const bool ok = commas >= 6 && HistoryPrice(field(6), price);
        if (!ok || !std::isfinite(price))
            return fail(QStringLiteral("line %1 has no price as its seventh field: \"%2\"")
                            .arg(lineNo + 1)
                            .arg(QString::fromLatin1(text).left(80)));
        lines.push_back({zv::Date::FromQDate(date), price});
    }
    if (lines.empty())
        return fail(QStringLiteral("the reply holds no data line"));
    // The service sends the newest first; the first line of a date repeated is kept.
    std::stable_sort(lines.begin(), lines.end(), [](const PriceLine &a, const PriceLine &b) { return a.day < b.day; });
    // unique drops only neighbours, so it depends on the sort above, and the sort must be stable
    // for the first line received to be the one left.
    lines.erase(
        std::unique(lines.begin(), lines.end(), [](const PriceLine &a, const PriceLine &b) { return a.day == b.day; }),
        lines.end());
    return lines;
}

// Take lines for the 5th at 10, the 8th at 11 and the 9th at 12, with the 4th as start. The 5th,
// 6th and 7th come out at 10 and the 8th at 11; the 9th is added at 12 only without history. The
// lines must come in sorted by day.
std::vector<PriceLine> FinanceDayList(const std::vector<PriceLine> &lines, const zv::Date &start, bool hasHistory,
                                      const zv::Date &today)
{
    // Later lines go first, so that the newest line left is the one the end rule below applies to.
    std::vector<PriceLine> usable;
    for (const PriceLine &line : lines)
        if (line.day.DayNumber() <= today.DayNumber())
            usable.push_back(line);
    const long first = start.DayNumber() + 1;
    std::vector<PriceLine> days;
    for (std::size_t i = 0; i < usable.size(); ++i) {
        const PriceLine &x = usable[i];
        // The newest line has no following trading day to show how long its price holds, so it
        // stands for its own day at most.
        if (i + 1 == usable.size()) {
            if (!hasHistory && x.day.DayNumber() >= first)
                days.push_back(x);
            break;
        }
        // Every day up to the next trading day carries this day's price.
        const long next = usable[i + 1].day.DayNumber();
        // A line older than the period still prices its first days: with a line on the 5th, the
        // next on the 8th and the 6th as start, only the 7th is added, at the price of the 5th.
        // When the next line is not past `first`, the loop adds nothing.
        for (long d = std::max(x.day.DayNumber(), first); d < next; ++d)
            days.push_back({Day(x.day).AddDays(static_cast<double>(d - x.day.DayNumber())), x.price});
    }
    return days;
}

QString HistoryAddress(const QString &base, const QString &code, const QString &prefix, const zv::Date &start,
                       const zv::Date &today)
{
    QString address = base;
    if (!address.endsWith(QLatin1Char('/')))
        address += QLatin1Char('/');
    // The arg calls bind to the date text alone, not to the joined address. Otherwise an encoded
    // blank, "%20", in the code would be taken for a place marker. Months are sent counted from 0,
    // so January goes out as 0.
    return address + QStringLiteral("table.csv?s=") + Encoded(code + prefix) +
           QStringLiteral("&a=%1&b=%2&c=%3&d=%4&e=%5&f=%6&g=d&ignore=.csv")
               .arg(start.Month() - 1)
               .arg(start.Day())
               .arg(start.Year())
               .arg(today.Month() - 1)
               .arg(today.Day())
               .arg(today.Year());
}

double DailyFinanceAmount(double rate, double value, double daysInYear, bool credit)
{
    // Floating-point division by zero would give an infinity or NaN rather than an error, so the
    // error is raised here.
    if (daysInYear == 0)
        zv::Raise(zv::err::DivisionByZero);
    // At 7.3 percent on 10000 with 365 days, 730 a year gives 2.00 a day, returned as -2.00 unless
    // the side is credited.
    const double amount = zv::Round(rate / 100 * value / daysInYear * 1, 2, zv::Rounding::HalfEven);
    return credit ? amount : -amount;
}

// The inner joins leave out an open trade whose code or instrument row is not there. For each
// trade found, a second query fetches its newest log entry.
std::vector<UpdateListRow> ReadOpenTradesForUpdate(zv::db::Connection &connection)
{
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("SELECT tblBuy.Buy_ID, tblCodes.Code, tblInstruments.Instrument, tblBuy.BuyDate, "
                           "tblBuy.Long, tblBuy.Strike, tblBuy.OptionCode, tblBuy.LVG, tblBuy.Finance_Total "
                           "FROM (tblBuy INNER JOIN tblCodes ON tblBuy.Code_ID = tblCodes.Code_ID) "
                           "INNER JOIN tblInstruments ON tblBuy.Instrument_ID = tblInstruments.Instrument_ID "
                           "WHERE tblBuy.TradeOpen = True"),
            connection, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText);
    std::vector<UpdateListRow> rows;
    for (; !rs.Eof(); rs.MoveNext()) {
        UpdateListRow row;
        row.buyId = zv::CLng(rs.Value("Buy_ID"));
        // The description starts with the option code, or the plain code when there is none;
        // strike and LVG are added only when above 0.
        const QString option = NullfieldText(rs.Value("OptionCode"));
        QString text = option.isEmpty() ? NullfieldText(rs.Value("Code")) : option;
        text += QLatin1Char(' ') + NullfieldText(rs.Value("Instrument"));
        text += zv::CBool(FieldValue(rs.Value("Long"))) ? QStringLiteral(" Long") : QStringLiteral(" Short");
        const double strike = Number(rs.Value("Strike"));
        if (strike > 0)
            text += QLatin1Char(' ') + zv::FormatCurrency(zv::Variant(strike), 2);
        const double lvg = Number(rs.Value("LVG"));
        if (lvg > 0)
            text += QStringLiteral(" LVG ") + zv::FormatNumber(zv::Variant(lvg), 2) + QLatin1Char('%');
        row.description = text;
        row.financeTotal = Number(rs.Value("Finance_Total"));
        row.lastUpdate = rs.Value("BuyDate");
        zv::db::Recordset log;
        log.Open(QStringLiteral("SELECT Finance_Valid_Date FROM tblFinance_Log WHERE Trade_ID = ? "
                                "ORDER BY Finance_Valid_Date DESC, Finance_Log_ID DESC"),
                 connection, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText,
                 {zv::Variant(row.buyId)});
        // The descending order puts the newest entry first, so one row is enough. The tick depends
        // on that row holding a date, not just on there being one.
        if (!log.Eof()) {
            const zv::Variant last = log.Value("Finance_Valid_Date");
            row.ticked = last.IsDate();
            row.lastUpdate = row.ticked ? last : zv::Variant();
        }
        rows.push_back(row);
    }
    return rows;
}

std::optional<UpdateTrade> ReadUpdateTrade(zv::db::Connection &connection, std::int32_t buyId)
{
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("SELECT tblBuy.Opening_Qty, tblBuy.SharesinOption, tblBuy.Finance_ID, tblBuy.Buy_ID, "
                           "tblBuy.BuyDate, tblBuy.Long, "
                           "tblFinance.DaysInYear, tblFinance.Long_credit, tblFinance.Long_percent, "
                           "tblFinance.Short_credit, tblFinance.Short_Percent, tblCodes.Code, "
                           "tblExchanges.ExchangePrefix "
                           "FROM ((tblBuy INNER JOIN tblFinance ON tblBuy.Finance_ID = tblFinance.Finance_ID) "
                           "INNER JOIN tblCodes ON tblBuy.Code_ID = tblCodes.Code_ID) "
                           "INNER JOIN tblExchanges ON tblCodes.Exchange_ID = tblExchanges.Exchange_ID "
                           "WHERE tblBuy.Buy_ID = ?"),
            connection, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, {zv::Variant(buyId)});
    if (rs.Eof())
        return std::nullopt;
    UpdateTrade t;
    t.buyId = buyId;
    t.financeId = zv::CLng(FieldValue(rs.Value("Finance_ID")));
    t.qty = Number(rs.Value("Opening_Qty"));
    t.contractSize = Number(rs.Value("SharesinOption"));
    t.isLong = zv::CBool(FieldValue(rs.Value("Long")));
    // The side chooses both the rate and the credit flag, and the two must come from the same side
    // or the amount gets the wrong sign.
    t.rate = Number(rs.Value(t.isLong ? "Long_percent" : "Short_Percent"));
    t.credit = zv::CBool(FieldValue(rs.Value(t.isLong ? "Long_credit" : "Short_credit")));
    t.daysInYear = Number(rs.Value("DaysInYear"));
    t.code = NullfieldText(rs.Value("Code"));
    t.prefix = NullfieldText(rs.Value("ExchangePrefix"));
    const zv::Variant bought = rs.Value("BuyDate");
    if (bought.IsDate())
        t.buyDate = Day(zv::CDate(bought));
    return t;
}

UpdateStart ReadUpdateStart(zv::db::Connection &connection, const UpdateTrade &trade)
{
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("SELECT Finance_Valid_Date FROM tblFinance_Log WHERE Trade_ID = ? "
                           "ORDER BY Finance_Valid_Date DESC, Finance_Log_ID DESC"),
            connection, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText,
            {zv::Variant(trade.buyId)});
    if (!rs.Eof()) {
        const zv::Variant last = rs.Value("Finance_Valid_Date");
        // An entry without a date sends the start back to the day before the purchase, yet still
        // counts as history, so FinanceDayList holds back the newest line.
        return {last.IsDate() ? Day(zv::CDate(last)) : trade.buyDate.AddDays(-1), true};
    }
    // FinanceDayList begins the day after the start, so going back one day makes the purchase day
    // itself the first one valued.
    return {trade.buyDate.AddDays(-1), false};
}

WrittenDays WriteFinanceDays(zv::db::Connection &connection, const UpdateTrade &trade,
                             const std::vector<PriceLine> &days)
{
    if (!days.empty() && trade.daysInYear == 0)
        zv::Raise(zv::err::DivisionByZero);
    WrittenDays written;
    common::JoinedTransaction transaction(connection);
    // A price held over a weekend or a holiday gives the same value and amount again.
    std::optional<double> heldPrice;
    zv::Currency value;
    double amount = 0;
    for (const PriceLine &day : days) {
        // Exact comparison is enough, since FinanceDayList copies the same double to each day a
        // price is held.
        if (!heldPrice || *heldPrice != day.price) {
            heldPrice = day.price;
            // The price at 2 places as the percent reader rounds it, without a trip through regional text.
            const double price = zv::Round(day.price, 2, zv::Rounding::HalfAwayFromZero);
            // The amount is worked from the value as Currency holds it, the same figure the row
            // stores, so the two agree.
            value = zv::Currency::FromDouble(lot_money::Value(price, trade.qty, trade.contractSize));
            amount = DailyFinanceAmount(trade.rate, value.ToDouble(), trade.daysInYear, trade.credit);
        }
        // The row keeps the price as received, while its value comes from the price rounded to 2
        // places. Each row covers one day, hence the fixed 1.
        connection.Execute(
            QStringLiteral("INSERT INTO tblFinance_Log (Finance_ID, Total_Trade_Value, Finance_Days, Finance_Amount, "
                           "Finance_Valid_Date, Trade_ID, Finance_Rate, Trade_Price, Trade_Qty, Update_Method) "
                           "VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?, 2)"),
            {zv::Variant(trade.financeId), zv::Variant(value), zv::Variant(amount), zv::Variant(Day(day.day)),
             zv::Variant(trade.buyId), zv::Variant(trade.rate), zv::Variant(day.price), zv::Variant(trade.qty)});
        written.sum += amount;
        written.lastDay = day.day;
    }
    // `sum` covers this run's rows only; the total is taken from all the trade's entries, and
    // before the commit, so that rows and total are stored together. With no days the total is
    // still reset and lastDay stays empty.
    written.total = RebaseFinanceTotal(connection, trade.buyId);
    transaction.Commit();
    // The pages a year of rows filled are not read again. Kept, each trade of a run would take fresh
    // memory for its new pages and write them from there, a third slower than from pages let go and reused.
    if (connection.TransactionLevel() == 0)
        connection.ReleaseCache();
    return written;
}

} // namespace cash
