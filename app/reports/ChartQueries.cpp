#include "reports/ChartQueries.h"

#include "common/Globals.h"
#include "common/LotMoney.h"
#include "common/modFunctions.h"
#include "results/HeldLots.h"

#include "db/Recordset.h"
#include "runtime/Clock.h"
#include "runtime/Format.h"

#include <QHash>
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

namespace {

// A slice below this share of its pie has no room for its label beside its neighbours' (the legend still
// names it), and the legend beside the pies names this many slices at the size the window opens at on a
// 1366 x 768 screen (the "Other" slice of each pie besides): the rest of a pie is summed into its "Other"
// slice. Many holdings of a like size are so all named in the legend, never one "Other" of them all.
constexpr double kReadableShare = 0.03;
constexpr std::size_t kMostSlices = 8;
// Of those, the short positions take at most this many when there are holdings too.
constexpr std::size_t kMostShortSlices = 3;

// One slice being summed: what names it, the parts that tell it from another of that name, its money.
struct Holding {
    QString what, instrument, system, account;
    bool isShort = false;
    double value = 0; // what the slice is worth, a short's owed counted positive
    double priced = 0; // its priced value, which orders the instruments' pie
};

QString VariantKey(const zv::Variant &v)
{
    return v.IsNull() ? QStringLiteral("N") : QStringLiteral("S") + NullfieldText(v);
}

// The name, then what tells it from another slice of that name in its pie, then a short's word and, for
// a holding, its money (a short's as what it owes).
QString HoldingLabel(const Holding &h, int mode, const std::vector<Holding> &pie)
{
    bool instruments = false, systems = false, accounts = false;
    for (const Holding &other : pie)
        if (other.what == h.what) {
            instruments = instruments || other.instrument != h.instrument;
            systems = systems || other.system != h.system;
            accounts = accounts || other.account != h.account;
        }
    const bool holding = mode == 1 || mode == 2; // its name ends in a blank before the value
    QStringList by;
    if (instruments && holding)
        by << h.instrument;
    if (systems)
        by << h.system;
    if (accounts)
        by << h.account;
    QString label = h.what;
    if (!by.isEmpty())
        label += (holding ? QString() : QStringLiteral(" ")) + QLatin1Char('(') + by.join(QStringLiteral(", ")) +
                 QLatin1Char(')') + (holding ? QStringLiteral(" ") : QString());
    if (h.isShort)
        label += holding ? QStringLiteral("short ") : QStringLiteral(" short");
    if (holding)
        label += Currency2(h.isShort ? -h.value : h.value);
    return label;
}

void SortLargestFirst(std::vector<Holding> &pie, int mode)
{
    std::stable_sort(pie.begin(), pie.end(), [mode](const Holding &a, const Holding &b) {
        return mode == 4 ? a.priced > b.priced : a.value > b.value;
    });
}

// How many of the largest slices (sorted so) have room for their labels.
std::size_t ReadableSlices(const std::vector<Holding> &pie)
{
    double total = 0;
    for (const Holding &h : pie)
        total += std::max(0.0, h.value);
    std::size_t n = 0;
    while (n < pie.size() && !(total > 0 && pie[n].value < total * kReadableShare))
        ++n;
    return n;
}

// A pie's slices, sorted largest first: the `kept` largest, then the rest summed into one "Other"; the
// slices from the `readable` largest on have no label beside the pie. Each small slice stands between two
// large ones, so no two small ones' labels meet.
void AddPie(std::vector<Slice> &slices, const std::vector<Holding> &pie, int mode, bool isShort, std::size_t kept,
            std::size_t readable)
{
    // One slice left over is shown as it is, in the room an "Other" would take.
    if (kept + 1 >= pie.size())
        kept = pie.size();
    std::vector<Slice> named;
    for (std::size_t i = 0; i < kept; ++i)
        named.push_back({HoldingLabel(pie[i], mode, pie), pie[i].value, isShort, false, i < readable});
    for (std::size_t low = 0, high = named.size(); low < high;) {
        slices.push_back(named[low++]);
        if (low < high)
            slices.push_back(named[--high]);
    }
    if (kept == pie.size())
        return;
    double rest = 0, total = 0;
    for (std::size_t i = 0; i < pie.size(); ++i) {
        total += std::max(0.0, pie[i].value);
        if (i >= kept)
            rest += pie[i].value;
    }
    QString label = QStringLiteral("Other (%1)").arg(pie.size() - kept);
    if (isShort)
        label += QStringLiteral(" short");
    if (mode == 1 || mode == 2)
        label += QLatin1Char(' ') + Currency2(isShort ? -rest : rest);
    slices.push_back({label, rest, isShort, true, !(total > 0 && rest < total * kReadableShare)});
}

} // namespace

std::vector<Slice> HoldingsSlices(zv::db::Connection &db, int mode, const ChartFilters &filters)
{
    QString sql = QStringLiteral("SELECT ") + results::SecurityColumns() +
                  QStringLiteral(", tblBuy.Account_ID, tblBuy.System_ID, tblBuy.Long, tblBuy.tempPrice, "
                                 "tblBuy.Opening_Qty, tblBuy.SharesinOption, tblBuy.TotalCost, tblBuy.Finance_Total, "
                                 "tblInstruments.Instrument, tblCodes.Code, tblSector.Sector, tblSystem.SystemName, "
                                 "tblAccount.Accountname FROM tblBuy INNER JOIN tblInstruments ON "
                                 "tblBuy.Instrument_ID = tblInstruments.Instrument_ID INNER JOIN tblCodes ON "
                                 "tblBuy.Code_ID = tblCodes.Code_ID "
                                 "LEFT JOIN tblSector ON tblCodes.Sector_ID = tblSector.Sector_ID "
                                 "LEFT JOIN tblSystem ON tblBuy.System_ID = tblSystem.System_ID "
                                 "LEFT JOIN tblAccount ON tblBuy.Account_ID = tblAccount.Account_ID "
                                 "WHERE tblBuy.TradeOpen = True");
    std::vector<zv::Variant> params;
    AppendFilterConditions(sql, params, filters);
    sql += QStringLiteral(" ORDER BY tblBuy.Buy_ID");

    const results::HeldPrices prices(db, zv::Clock::Today().ToQDate());
    zv::db::Recordset rs;
    OpenChartQuery(rs, db, sql, params);
    const results::RecordsetRecord lot(rs);
    // Each lot counts at its value at the security's current price, at its cost while it has none; the
    // instruments' pie counts every lot at its cost. A short position owes what it is worth.
    std::vector<Holding> holdings;
    QHash<QString, std::size_t> byKey;
    for (; !rs.Eof(); rs.MoveNext()) {
        const bool isShort = !lot.Flag("Long");
        const double cost = lot.Number("TotalCost");
        const std::optional<double> priced =
            lot_money::KnownValue(prices.PriceOf(lot), lot.Number("Opening_Qty"), lot.Number("SharesinOption"));
        const double value = mode == 4 ? cost : priced.value_or(cost);
        const double finance = lot.Number("Finance_Total");
        const QString instrument = lot.Text("Instrument");
        QString what;
        QStringList key{isShort ? QStringLiteral("S") : QStringLiteral("L"), lot.Text("Account_ID"),
                        lot.Text("System_ID"), lot.Text("Instrument_ID")};
        if (mode == 1 || mode == 2) {
            const zv::Variant option = lot.Value("OptionCode");
            what = lot.Text("Code") + QLatin1Char(' ');
            if (!option.IsNull())
                what += QLatin1Char('[') + NullfieldText(option) + QStringLiteral("] ");
            key << VariantKey(option) << lot.Text("Code") << VariantKey(lot.Value("Sector"));
        } else if (mode == 3) {
            const zv::Variant sector = lot.Value("Sector");
            what = (sector.IsNull() ? QStringLiteral("[Unknown]") : NullfieldText(sector)) + QStringLiteral(" - ") +
                   instrument;
            key << VariantKey(sector);
        } else {
            what = instrument;
        }
        const QString k = key.join(QChar(0x1f));
        auto it = byKey.find(k);
        if (it == byKey.end()) {
            it = byKey.insert(k, holdings.size());
            holdings.push_back({what, instrument, lot.Text("SystemName"), lot.Text("Accountname"), isShort});
        }
        Holding &h = holdings[*it];
        h.value += isShort ? value - finance : value + finance;
        h.priced += priced.value_or(0);
    }
    rs.Close();

    std::vector<Holding> held, owed;
    for (const Holding &h : holdings)
        (h.isShort ? owed : held).push_back(h);
    SortLargestFirst(held, mode);
    SortLargestFirst(owed, mode);
    const std::size_t shorts = std::min(owed.size(), held.empty() ? kMostSlices : kMostShortSlices);
    std::vector<Slice> slices;
    AddPie(slices, held, mode, false, std::min(held.size(), kMostSlices - shorts), ReadableSlices(held));
    AddPie(slices, owed, mode, true, shorts, ReadableSlices(owed));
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
