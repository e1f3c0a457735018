#include "reports/ChartQueries.h"

#include "common/Globals.h"
#include "common/LotMoney.h"
#include "common/modFunctions.h"

#include "db/Recordset.h"
#include "runtime/Format.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace reports {

namespace {

double Number(const zv::Variant &v)
{
    return zv::CDbl(FieldValue(v));
}

QString Currency2(double value)
{
    return zv::FormatCurrency(zv::Variant(value), 2);
}

} // namespace

void OpenChartQuery(zv::db::Recordset &rs, zv::db::Connection &db, const QString &sql,
                    const std::vector<zv::Variant> &params)
{
    SqlText = sql;
    rs.Open(sql, db, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, params);
}

zv::Date FirstOfMonth(const zv::Date &date)
{
    return zv::Date::FromYMD(date.Year(), date.Month(), 1);
}

zv::Date LastDayOfMonth(const zv::Date &date)
{
    return zv::Date::FromYMD(date.Year(), date.Month() + 1, 1).AddDays(-1);
}

std::vector<zv::Date> PeriodMonths(const zv::Date &today, int count)
{
    std::vector<zv::Date> months;
    months.reserve(std::max(count, 0));
    for (int n = 0; n < count; ++n) {
        const zv::Date first = zv::Date::FromYMD(today.Year(), today.Month() - n, 1);
        const int day = std::min(today.Day(), LastDayOfMonth(first).Day());
        months.push_back(zv::Date::FromYMD(first.Year(), first.Month(), day));
    }
    return months;
}

void AppendFilterConditions(QString &sql, std::vector<zv::Variant> &params, const ChartFilters &filters)
{
    const std::pair<const char *, std::int32_t> parts[] = {{" AND tblBuy.Instrument_ID = ?", filters.instrumentId},
                                                           {" AND tblBuy.Account_ID = ?", filters.accountId},
                                                           {" AND tblBuy.System_ID = ?", filters.systemId}};
    for (const auto &[condition, id] : parts) {
        if (id == 0)
            continue;
        sql += QLatin1String(condition);
        params.emplace_back(id);
    }
}

zv::Date DayAfter(const zv::Date &day)
{
    return zv::Date(std::floor(day.Serial()) + 1);
}

void AppendDayBounds(QString &sql, std::vector<zv::Variant> &params, const QString &column, const zv::Date &first,
                     const zv::Date &last)
{
    sql += QStringLiteral(" AND %1 >= ? AND %1 < ?").arg(column);
    params.emplace_back(zv::Date(std::floor(first.Serial())));
    params.emplace_back(DayAfter(last));
}

void AppendPeriodConditions(QString &sql, std::vector<zv::Variant> &params, const ChartPeriod &period)
{
    if (!period.allDates)
        AppendDayBounds(sql, params, QStringLiteral("tblBuy.SoldDate"), period.first, period.last);
}

std::vector<Slice> HoldingsSlices(zv::db::Connection &db, int mode, const ChartFilters &filters)
{
    const QString sums = QStringLiteral(", Sum(tblBuy.tempValue) AS SumOftempValue, Sum(tblBuy.TotalCost) AS "
                                        "SumOfTotalCost, Sum(tblBuy.Finance_Total) AS SumOfFinance_Total");
    QString groups;
    QString sql;
    if (mode == 1 || mode == 2)
        groups = QStringLiteral("tblBuy.TradeOpen, tblBuy.OptionCode, tblBuy.Account_ID, tblBuy.System_ID, "
                                "tblBuy.Instrument_ID, tblInstruments.Instrument, tblCodes.Code, tblSector.Sector");
    else if (mode == 3)
        groups = QStringLiteral("tblSector.Sector, tblBuy.Account_ID, tblBuy.System_ID, tblBuy.Instrument_ID, "
                                "tblInstruments.Instrument");
    else
        groups = QStringLiteral("tblInstruments.Instrument, tblBuy.System_ID, tblBuy.Account_ID, tblBuy.Instrument_ID");
    // The names of the system and account, which a label repeated for two of them gives.
    groups += QStringLiteral(", tblSystem.SystemName, tblAccount.Accountname");
    sql = QStringLiteral("SELECT ") + groups + sums +
          QStringLiteral(" FROM tblBuy INNER JOIN tblInstruments ON tblBuy.Instrument_ID = "
                         "tblInstruments.Instrument_ID INNER JOIN tblCodes ON tblBuy.Code_ID = tblCodes.Code_ID "
                         "LEFT JOIN tblSector ON tblCodes.Sector_ID = tblSector.Sector_ID "
                         "LEFT JOIN tblSystem ON tblBuy.System_ID = tblSystem.System_ID "
                         "LEFT JOIN tblAccount ON tblBuy.Account_ID = tblAccount.Account_ID "
                         "WHERE tblBuy.TradeOpen = True");
    std::vector<zv::Variant> params;
    AppendFilterConditions(sql, params, filters);
    sql += QStringLiteral(" GROUP BY ") + groups;
    if (mode == 4)
        sql += QStringLiteral(" ORDER BY Sum(tblBuy.tempValue) DESC");

    zv::db::Recordset rs;
    OpenChartQuery(rs, db, sql, params);
    // What names a slice: the holding, sector or instrument, then its system and account when another
    // slice names the same.
    struct Named {
        QString what, system, account;
    };
    std::vector<Named> names;
    std::vector<Slice> slices;
    for (; !rs.Eof(); rs.MoveNext()) {
        const double temp = Number(rs.Value("SumOftempValue"));
        const double cost = Number(rs.Value("SumOfTotalCost"));
        const double finance = Number(rs.Value("SumOfFinance_Total"));
        Slice s;
        s.value = (mode != 4 && temp > 0 ? temp : cost) + finance;
        Named n{{}, NullfieldText(rs.Value("SystemName")), NullfieldText(rs.Value("Accountname"))};
        if (mode == 1 || mode == 2) {
            const zv::Variant option = rs.Value("OptionCode");
            n.what = NullfieldText(rs.Value("Code")) + QLatin1Char(' ');
            if (!option.IsNull())
                n.what += QLatin1Char('[') + NullfieldText(option) + QStringLiteral("] ");
        } else if (mode == 3) {
            const zv::Variant sector = rs.Value("Sector");
            n.what = (sector.IsNull() ? QStringLiteral("[Unknown]") : NullfieldText(sector)) + QStringLiteral(" - ") +
                     NullfieldText(rs.Value("Instrument"));
        } else {
            n.what = NullfieldText(rs.Value("Instrument"));
        }
        names.push_back(n);
        slices.push_back(s);
    }
    for (std::size_t i = 0; i < slices.size(); ++i) {
        bool systems = false, accounts = false;
        for (const Named &other : names)
            if (other.what == names[i].what) {
                systems = systems || other.system != names[i].system;
                accounts = accounts || other.account != names[i].account;
            }
        QStringList by;
        if (systems)
            by << names[i].system;
        if (accounts)
            by << names[i].account;
        const bool holding = mode == 1 || mode == 2; // its name ends in a blank before the value
        QString label = names[i].what;
        if (!by.isEmpty())
            label += (holding ? QString() : QStringLiteral(" ")) + QLatin1Char('(') + by.join(QStringLiteral(", ")) +
                     QLatin1Char(')') + (holding ? QStringLiteral(" ") : QString());
        if (holding)
            label += Currency2(slices[i].value);
        slices[i].label = label;
    }
    return slices;
}

double BreakdownTerm(const OpenLot &lot)
{
    const double price = lot.price.IsNull() || lot.price.IsEmpty() ? 0.0 : zv::CDbl(lot.price);
    if (price > 0) {
        const double value = lot_money::Value(price, lot.quantity, lot.sharesInOption);
        // A lot whose cost counted its contract size is valued with it, whatever its instrument's flag.
        if (lot.multiplier || lot_money::CountsContractSize(lot.sharesInOption))
            return value;
        return lot.isLong ? value : lot.totalCost - value;
    }
    return lot.isLong ? lot.totalCost : -lot.totalCost;
}

std::vector<Slice> BreakdownSlices(zv::db::Connection &db)
{
    std::vector<Slice> slices;

    struct Instrument {
        zv::Variant id;
        QString name;
    };
    std::vector<Instrument> instruments;
    {
        zv::db::Recordset rs;
        OpenChartQuery(
            rs, db,
            QStringLiteral("SELECT tblBuy.Instrument_ID, tblInstruments.Instrument FROM tblBuy INNER JOIN "
                           "tblInstruments ON tblBuy.Instrument_ID = tblInstruments.Instrument_ID "
                           "WHERE tblBuy.TradeOpen = True GROUP BY tblBuy.Instrument_ID, tblInstruments.Instrument"),
            {});
        for (; !rs.Eof(); rs.MoveNext())
            instruments.push_back({rs.Value("Instrument_ID"), NullfieldText(rs.Value("Instrument"))});
    }
    for (const Instrument &instrument : instruments) {
        zv::db::Recordset rs;
        OpenChartQuery(
            rs, db,
            QStringLiteral("SELECT tblBuy.Long, tblBuy.tempPrice, tblInstruments.Multipler, tblBuy.SharesinOption, "
                           "tblBuy.Opening_Qty, tblBuy.TotalCost FROM tblBuy INNER JOIN tblInstruments ON "
                           "tblBuy.Instrument_ID = tblInstruments.Instrument_ID "
                           "WHERE tblBuy.Instrument_ID = ? AND tblBuy.TradeOpen = True"),
            {instrument.id});
        double value = 0;
        for (; !rs.Eof(); rs.MoveNext()) {
            OpenLot lot;
            lot.isLong = zv::CBool(FieldValue(rs.Value("Long")));
            lot.price = rs.Value("tempPrice");
            lot.multiplier = zv::CBool(FieldValue(rs.Value("Multipler")));
            lot.sharesInOption = Number(rs.Value("SharesinOption"));
            lot.quantity = Number(rs.Value("Opening_Qty"));
            lot.totalCost = Number(rs.Value("TotalCost"));
            value += BreakdownTerm(lot);
        }
        slices.push_back({instrument.name + QStringLiteral("'s ") + Currency2(value) + QStringLiteral("   "), value});
    }

    {
        zv::db::Recordset rs;
        OpenChartQuery(
            rs, db,
            QStringLiteral("SELECT Sum(tblBuy.Margin) AS SumOfMargin FROM tblBuy WHERE tblBuy.TradeOpen = True"), {});
        const double margin = rs.Eof() ? 0.0 : Number(rs.Value("SumOfMargin"));
        slices.push_back({QStringLiteral("Margin required ") + Currency2(margin), margin});
    }

    struct Account {
        zv::Variant id;
        QString name;
    };
    std::vector<Account> accounts;
    {
        zv::db::Recordset rs;
        OpenChartQuery(rs, db, QStringLiteral("SELECT Account_ID, Accountname FROM tblAccount"), {});
        for (; !rs.Eof(); rs.MoveNext())
            accounts.push_back({rs.Value("Account_ID"), NullfieldText(rs.Value("Accountname"))});
    }
    for (const Account &account : accounts) {
        zv::db::Recordset rs;
        rs.SetMaxRecords(1);
        OpenChartQuery(
            rs, db,
            QStringLiteral("SELECT Balance FROM tblLog WHERE Account_ID = ? ORDER BY Log_date DESC, log_ID DESC"),
            {account.id});
        if (rs.Eof())
            continue;
        const double balance = Number(rs.Value("Balance"));
        slices.push_back({QLatin1Char('\'') + account.name + QStringLiteral("' account equity ") + Currency2(balance) +
                              QStringLiteral("   "),
                          balance});
    }
    return slices;
}

double SliceColours::Draw()
{
    // From 0 up to, never reaching, 1.
    return double(engine_()) / 4294967296.0;
}

SliceColour SliceColours::Next()
{
    SliceColour c;
    c.red = int(Draw() * 1000 + 200);
    c.green = int(Draw() * 3000 + 65);
    c.blue = int(Draw() * 50 + 4);
    return c;
}

} // namespace reports
