/*
 * Works out one row of the trade view from a query record: the texts by key, the figures behind
 * them, and the highlight, status colours and note flags. TradeSettings::FromProgram gathers
 * stored settings and program globals once, and CalculateTradeRow then works from that copy and
 * the record for row after row. Later steps in a row lean on earlier ones: the description reuses
 * the texts of keys 1 and 4, and the stop test follows the target test so that a crossed stop wins
 * the highlight.
 */
#include "results/TradeRow.h"

#include "common/Globals.h"
#include "common/LotMoney.h"
#include "common/NumberRange.h"
#include "common/SettingsStore.h"
#include "common/StopAlerts.h"
#include "common/modFunctions.h"
#include "db/Connection.h"
#include "results/TradeProfitLoss.h"
#include "runtime/Clock.h"
#include "runtime/Error.h"
#include "runtime/Format.h"

#include <cmath>

namespace results {

namespace {

bool FlagSetting(const QString &key, bool fallback)
{
    const QString text = Settings().GetSetting(QStringLiteral("Settings"), key, fallback ? "True" : "False");
    try {
        return zv::CBool(zv::Variant(text));
    } catch (const zv::Error &) {
        // A stored text that does not read as a yes or no counts as unset, so a damaged setting
        // cannot stop the build.
        return fallback;
    }
}

double Round2(double v)
{
    return zv::Round(v, 2, zv::Rounding::HalfAwayFromZero);
}

// a / b / c, 0 when a divisor is 0.
double PerUnit(double amount, double b, double c)
{
    // Two steps, so that either divisor may be 0: an amount of 10500 over 100 shares and 1
    // contract is 105 per unit, and over 0 contracts it is 0.
    return SafeDivide(SafeDivide(amount, b), c);
}

// Trade entry multiplies a lot's cost by its contract size whenever it has one, whatever its
// instrument's flag says (a CFD is flagged without one): a price per unit divides it out again.
bool CostHasContractSize(const ResultRecord &rec, double shares)
{
    return shares > 0 || rec.Flag("Multipler");
}

} // namespace

long WholeSetting(const QString &key, long fallback)
{
    const zv::Variant text(Settings().GetSetting(QStringLiteral("Settings"), key, QString::number(fallback)));
    // Text that is no number is sorted out here; the catch below covers numeric text the
    // conversion still refuses.
    if (!zv::IsNumeric(text))
        return fallback;
    try {
        return zv::CLng(text);
    } catch (const zv::Error &) {
        return fallback;
    }
}

TradeSettings TradeSettings::FromProgram(bool strategies)
{
    TradeSettings s;
    s.stops = FlagSetting(QStringLiteral("Stops"), true);
    s.stopColour = WholeSetting(QStringLiteral("HighLightColour"), colour::Red);
    s.targets = FlagSetting(QStringLiteral("ProfitTargets"), true);
    s.targetColour = WholeSetting(QStringLiteral("ProfitColour"), colour::Green);
    s.includeFeesInPL = Include_fess_in_PL;
    s.includeFees = IncludeFees;
    s.targetProfit = TargetProfit;
    s.shortTarget = ShortTarget;
    s.maxLoss = MaxLoss;
    s.trailingStop = trailing_stop;
    s.decimals = Decimals;
    s.dateFormat = DateFormat;
    s.today = zv::Clock::Today().ToQDate();
    s.strategies = strategies;
    // Without an open portfolio the alerts are asked for under an empty path. The result may be
    // null, which is why CalculateTradeRow tests it before use.
    s.stopAlerted = stop_alerts::Of(PortfolioConnection ? PortfolioConnection->Path() : QString());
    return s;
}

void CalculateTradeRow(const ResultRecord &rec, const TradeSettings &s, TradeRow &row)
{
    {
        // The texts keep their memory from the row before: a grid's rows are worked out in one slot after
        // another, and each text is written over the last one's.
        std::array<QString, kTradeKeys> texts = std::move(row.text);
        // Resetting the whole row keeps the last lot's highlight, status colours and note flags
        // from showing on this one. The texts are moved out first because this assignment would
        // drop their memory.
        row = TradeRow();
        row.text = std::move(texts);
        for (QString &text : row.text)
            zv::Rewind(text);
    }
    auto &t = row.text;
    // Adds to the key's text and does not replace it. Keys 6, 23 and 35 rely on this to build one
    // text from two calls, so a key meant to hold a single value must be set once only.
    const auto set = [&](int key, QStringView text) { t[std::size_t(key)].append(text); };
    const auto price = [&](int key, double v) {
        zv::FormatCurrencyTo(t[std::size_t(key)], zv::Variant(v), s.decimals);
        // The figure is kept as given, while the text beside it is rounded to the chosen decimals.
        row.value[std::size_t(key)] = v;
    };
    const auto money = [&](int key, double v) {
        zv::FormatCurrencyTo(t[std::size_t(key)], zv::Variant(v));
        row.value[std::size_t(key)] = v;
    };
    const auto number = [&](int key, double v, int digits) {
        zv::FormatNumberTo(t[std::size_t(key)], zv::Variant(v), digits);
        row.value[std::size_t(key)] = v;
    };
    // A quantity with the places it has: 35.125 units of a fund are no 35.
    const auto count = [&](int key, double v) { number(key, v, common::QuantityPlaces(v)); };
    const auto date = [&](int key, const zv::Date &d) {
        zv::FormatPictureTo(t[std::size_t(key)], zv::Variant(d), s.dateFormat);
        row.value[std::size_t(key)] = d.Serial();
    };

    const bool isLong = rec.Flag("Long");
    const bool isShort = rec.Flag("Short");
    const bool isOpen = rec.Flag("tblBuy.TradeOpen");
    const double feesIn = rec.Number("BrokerageIn") + rec.Number("OCHFees");
    const double feesOut = rec.Number("BrokerageOut") + rec.Number("OCH_Out");
    const double lvg = rec.Number("LVG");
    // Stored as a percentage, used as a factor: 10 becomes 0.1. A factor of 0 stands for no
    // leverage in the tests below.
    const double leverage = lvg != 0 ? lvg / 100 : 0;
    const double totalCost = rec.Number("TotalCost");
    const double leveragedCost = lvg != 0 ? totalCost * leverage : totalCost;
    const double sellTotal = rec.Number("TotalSellPrice");
    const double dutyIn = rec.Number("StampDutyIn");
    const double dutyOut = rec.Number("StampDutyOut");
    const double stampDuty = dutyIn + dutyOut;
    const double finance = rec.Number("Finance_Total");
    const double tempPrice = rec.Number("tempPrice");
    const double tempValue = rec.Number("tempValue");
    // Only the trailing level reads this. The profit of key 22 and the value of key 25 take
    // tempValue as it stands.
    const double currentValue = tempPrice > 0 ? tempValue : 0;
    const double openPrice = rec.Number("Opening_Price");
    const double qty = rec.Number("Opening_Qty");
    const double shares = rec.Number("SharesinOption");
    const double strike = rec.Number("Strike");

    // Identity, keys 0 to 9.
    rec.AppendText(s.strategies ? "Write_ID" : "Buy_ID", t[0]);
    rec.AppendText("Code", t[1]);
    // Must be written before the description, which copies this formatted strike.
    if (strike > 0)
        price(4, strike);
    else
        set(4, u"-");
    QString &description = t[2];
    // The count of appended characters tells whether the record has an option code; with none, the
    // description starts with the plain code already in key 1.
    if (rec.AppendText("OptionCode", description) == 0)
        description.append(t[1]);
    description.append(u' ');
    rec.AppendText("Company", description);
    description.append(u' ');
    rec.AppendText("Instrument", description);
    description.append(isLong ? u" Long" : u" Short");
    if (strike > 0) {
        description.append(u' ');
        description.append(t[4]);
    }
    if (lvg > 0) {
        description.append(u" LVG ");
        description.append(zv::FormatNumber(zv::Variant(lvg)));
        description.append(u'%');
    }
    zv::Date buyDate;
    const bool hasBuyDate = rec.DateOf("tblBuy.BuyDate", buyDate);
    if (hasBuyDate)
        date(3, buyDate);
    zv::Date expireDate;
    const bool hasExpiry = rec.DateOf("ExpireDate", expireDate);
    if (hasExpiry)
        date(5, expireDate);
    else
        set(5, u"-");
    // Added after the side, as in "Long Put"; should both flags be set, Put wins.
    const bool isPut = rec.Flag("Put");
    const bool isCall = rec.Flag("Call");
    set(6, isLong ? u"Long" : u"Short");
    set(6, isPut ? u" Put" : isCall ? u" Call" : u"");
    // In the strategy view prices carry the sign of the cash: a leg bought at 5 and one sold at 3
    // show -5 and 3, which net to -2.
    price(7, s.strategies && !isShort ? -openPrice : openPrice);
    row.openNote = rec.Number("MultiplePriceOpen") > 0;
    count(8, qty);
    if (shares > 0)
        number(9, shares, s.decimals);
    else
        set(9, u"-");

    // Profit target, key 10.
    double target = rec.Number("Target");
    // A target stored with the lot wins; only without one is it derived from the percentage
    // settings.
    if (target <= 0) {
        if (isLong) {
            // With fees, the entry fees count twice, to cover the way out as well. A cost of 1000,
            // fees of 10 and 100 units give a base of 10.20, and a 20% target puts the level at
            // 12.24.
            const double base = !s.includeFeesInPL ? openPrice
                                : shares > 0       ? PerUnit(totalCost + 2 * feesIn, shares, qty)
                                                   : SafeDivide(totalCost + 2 * feesIn, qty);
            target = base + base / 100 * s.targetProfit;
        } else {
            // For a short the fees lower the base: 100 units at 10 with fees of 10 give 9.80, and
            // a 20% target lies at 7.84.
            const double base = !s.includeFeesInPL ? openPrice
                                : shares != 0      ? PerUnit(openPrice * shares * qty - 2 * feesIn, shares, qty)
                                                   : SafeDivide(openPrice * qty - 2 * feesIn, qty);
            target = base - base / 100 * s.shortTarget;
        }
    }
    price(10, target);
    if (s.targets && isOpen && tempPrice != 0) {
        // The level is compared as rounded to 2 places, the price as it is. A price of 0 counts as
        // none and never hits.
        const double level = Round2(target);
        if ((isLong && tempPrice >= level) || (!isLong && isShort && tempPrice <= level)) {
            row.highlight = TradeRow::TargetHit;
            row.highlightColour = s.targetColour;
        }
    }

    // Stop loss and trailing level, key 11.
    const double fixedStop = rec.Number("intStopLoss");
    double stop = 0;
    // A stop stored with the lot is final: neither the maximum loss nor the trailing level is
    // looked at.
    if (fixedStop > 0) {
        stop = fixedStop;
    } else {
        if (s.maxLoss > 0 && (isLong || isShort)) {
            if (isLong) {
                // Here the entry fees count once, together with the finance total. Cost 1000, fees
                // 10, no finance and 100 units give 10.10; a maximum loss of 10% sets the stop at
                // 9.09.
                const double base = !s.includeFeesInPL ? openPrice
                                    : shares > 0       ? PerUnit(totalCost + finance + feesIn, shares, qty)
                                                       : SafeDivide(totalCost + finance + feesIn, qty);
                stop = base - base * s.maxLoss / 100;
            } else {
                const double base = !s.includeFeesInPL ? openPrice
                                    : shares > 0       ? PerUnit(totalCost - finance - feesIn, shares, qty)
                                                       : SafeDivide(totalCost - finance - feesIn, qty);
                stop = base + base * s.maxLoss / 100;
            }
        }
        double trailing = 0;
        // A trailing level exists only while the lot is ahead of its opening price. Opened long at
        // 10 and now at 12, a 5% trail without fees gives 11.40.
        if (s.trailingStop > 0 && tempPrice > 0) {
            if (isLong && tempPrice > openPrice) {
                // PerUnit returns 0 for a divisor of 0, so a lot without a contract size divides
                // by 1 here.
                const double base = s.includeFeesInPL
                                        ? PerUnit(currentValue + finance + feesIn, shares > 0 ? shares : 1, qty)
                                        : tempPrice;
                trailing = base - base * s.trailingStop / 100;
            } else if (!isLong && isShort && tempPrice < openPrice) {
                const double base = s.includeFeesInPL
                                        ? PerUnit(currentValue - finance - feesIn, shares > 0 ? shares : 1, qty)
                                        : tempPrice;
                trailing = base + base * s.trailingStop / 100;
            }
        }
        // The trailing level replaces the stop only when it is the tighter one: higher for a long,
        // lower for a short. With a short opened at 10, a 10% maximum loss gives 11, and a 5%
        // trail from a price of 8 gives 8.40, which is taken.
        const bool showTrailing = isLong ? trailing > stop : isShort && trailing > 0 && trailing < stop;
        if (showTrailing) {
            stop = trailing;
            row.trailing = true;
        }
    }
    price(11, stop);
    // Looked up by Buy_ID even in the strategy view, where key 0 shows Write_ID instead.
    row.stopAlerted = isOpen && s.stopAlerted && s.stopAlerted->contains(long(rec.Number("Buy_ID")));
    if (s.stops && isOpen && tempPrice != 0) {
        // Overwrites a target highlight set above. A short needs the stop > 0 test, since every
        // positive price would otherwise be at or over a missing stop.
        if ((isLong && tempPrice <= stop) || (!isLong && isShort && stop > 0 && tempPrice >= stop)) {
            row.highlight = TradeRow::StopHit;
            row.highlightColour = s.stopColour;
        }
    }

    // Opening amounts, keys 12 to 16.
    money(12, isShort ? totalCost : -totalCost);
    money(13, feesIn);
    // A leveraged short pays a deposit too, so it is negative like a long. Cost 1000 at 10% with
    // fees of 10 gives -110; a short without leverage gives 990.
    money(14, isLong || leverage > 0 ? -(leveragedCost + feesIn + dutyIn) : leveragedCost - feesIn - dutyIn);
    if (isOpen) {
        set(15, u"-");
    } else {
        // With leverage the deposit comes back together with the full price move, not a leveraged
        // share of it: a long costing 1000 and sold for 1200 with closing fees of 10 nets the
        // deposit plus 190.
        const double deposit = lot_money::Margin(totalCost, lvg);
        double net = 0;
        if (leverage > 0)
            net = deposit + (isLong ? sellTotal - totalCost : totalCost - sellTotal) - feesOut - dutyOut + finance;
        else
            net = isLong ? sellTotal - feesOut - dutyOut + finance : finance - (sellTotal + feesOut + dutyOut);
        money(15, net);
    }
    const bool negatePrice = s.strategies && isLong && rec.Number("Instrument_ID") == 1;
    // An open lot without a price shows none, not a price of 0 among the priced ones.
    if (isOpen && tempPrice <= 0)
        set(16, u"-");
    else
        price(16, negatePrice ? -tempPrice : tempPrice);

    // The closing side, keys 17 to 21.
    zv::Date soldDate;
    const bool hasSoldDate = rec.DateOf("SoldDate", soldDate);
    if (hasSoldDate)
        date(17, soldDate);
    count(18, rec.Number("Closing_Qty"));
    // Read ahead of the Expired and Exercised texts because the status of key 24 compares this
    // price even when key 19 shows a word.
    const double closingPrice = rec.Number("Closing_Price");
    if (rec.Flag("Expired")) {
        set(19, u"Expired");
    } else if (rec.Flag("Exercised")) {
        set(19, u"Exercised");
    } else {
        // In the strategy view signed by the cash of the close, as key 21 is: selling a long back is received,
        // buying a short back is paid. So each leg's D x E x C is its closing value, and the strategy's total
        // is its net per share to close beside the opening one.
        price(19, s.strategies && !isLong ? -closingPrice : closingPrice);
        row.closeNote = rec.Number("MultiplePriceClose") > 0;
    }
    money(20, feesOut);
    money(21, isLong ? sellTotal : -sellTotal);

    // Profit or loss, keys 22 and 23.
    double percent = 0;
    // Stamp duty is folded into the fees of its own side, entry or exit, and the fee choice comes
    // from the settings copy so that all rows of a build agree.
    const double pl = TradeProfitLoss(totalCost, tempValue, finance, isShort, isOpen, feesIn + dutyIn, sellTotal,
                                      dutyOut + feesOut, leverage, s.includeFees, percent);
    money(22, pl);
    set(23, zv::CStr(zv::Variant(percent)));
    set(23, u"%");

    // Status against the lot's own cost, key 24.
    double reference = openPrice;
    // With fees on, the status is measured against the cost per unit after fees. Open long, cost
    // 1000, fees 10, 100 units: the level is 10.10, so a price of 10.05 is OTM although it is
    // above the opening price of 10.
    if (s.includeFees) {
        double amount = 0;
        if (isLong)
            amount =
                isOpen ? totalCost + feesIn + stampDuty - finance : totalCost + feesIn + stampDuty + feesOut - finance;
        else
            amount =
                isOpen ? totalCost - feesIn - stampDuty + finance : totalCost - feesIn - stampDuty - feesOut + finance;
        if (CostHasContractSize(rec, shares))
            reference = PerUnit(amount, shares, qty);
        else
            reference = amount > 0 ? SafeDivide(amount, qty) : 0;
    }
    {
        // Both sides are rounded to 2 places, otherwise the equality that gives ATM would hardly
        // ever hold.
        const double now = Round2(isOpen ? tempPrice : closingPrice);
        const double level = Round2(reference);
        // Without a price there is nothing to rate, so the status stays blank. A closed short is
        // the exception: a closing price of 0 is a real result there, and it beats any positive
        // level.
        const bool write = isLong ? now > 0 : isShort && (isOpen ? now > 0 : true);
        if (write) {
            const bool better = isLong ? now > level : now < level;
            if (now == level) {
                set(24, u"ATM");
                row.statusBack = colour::Blue;
                row.statusFore = colour::White;
            } else if (better) {
                set(24, u"ITM");
                row.statusBack = colour::Green;
            } else {
                set(24, u"OTM");
                row.statusBack = colour::Red;
            }
        }
    }

    // Value, breakeven and days, keys 25 to 28.
    money(25, isLong ? tempValue : -tempValue);
    {
        // The entry fees count twice, allowing for a close at the same cost: 1000 with fees of 10
        // over 100 units breaks even at 10.20 for a long and 9.80 for a short. Finance received
        // eases the level, finance paid worsens it.
        const double amount =
            isLong ? totalCost + 2 * feesIn + stampDuty - finance : totalCost - 2 * feesIn - stampDuty + finance;
        // A price per unit, with the places of the lot's price: a currency pair's 1.0576 is no $1.06.
        double breakeven = 0;
        // Without a contract size, an amount that rounds to 0 or less leaves the breakeven at 0.
        if (CostHasContractSize(rec, shares))
            breakeven = zv::Round(PerUnit(amount, shares, qty), s.decimals, zv::Rounding::HalfEven);
        else if (Round2(amount) > 0)
            breakeven = zv::Round(SafeDivide(amount, qty), s.decimals, zv::Rounding::HalfEven);
        price(26, breakeven);
    }
    if (isOpen && hasExpiry) {
        // Positive while the expiry lies ahead: on the 10th, an expiry on the 13th shows 3.
        const qint64 days = s.today.daysTo(expireDate.ToQDate());
        if (days == 0)
            set(27, u"Today");
        else if (days < 0)
            set(27, u"Expired");
        else
            zv::AppendWhole(t[27], days);
    } else {
        set(27, u"-");
    }
    // An open lot counts its days up to today, a closed one up to its sale. If either date it
    // needs is missing, the key stays empty.
    if (hasBuyDate) {
        if (isOpen)
            zv::AppendWhole(t[28], buyDate.ToQDate().daysTo(s.today));
        else if (hasSoldDate)
            zv::AppendWhole(t[28], buyDate.ToQDate().daysTo(soldDate.ToQDate()));
    }

    // Keys 30 to 41.
    rec.AppendText("Instrument", t[30]);
    rec.AppendText("ExchangeCode", t[31]);
    money(32, rec.Number("GST"));
    money(33, rec.Number("GST_Out"));
    money(34, finance);
    if (lvg == 0)
        set(35, u"-");
    else {
        number(35, lvg, 2);
        set(35, u"%");
        // Must follow number(), which has just stored the percentage: the text reads 10 with a
        // percent sign, the figure handed on is 0.1.
        row.value[35] = lvg / 100;
    }
    const double margin = rec.Number("Margin");
    // A margin in the record is used as it is. Only when it is 0 is one derived from the current
    // value: 1200 at a factor of 0.1 gives 120.
    money(36, leverage > 0 && tempValue > 0 && margin == 0 ? zv::Round(tempValue * leverage, 2, zv::Rounding::HalfEven)
                                                           : margin);
    // A missing name reads 0, as the field's value does.
    if (rec.AppendText("Accountname", t[37]) == 0)
        set(37, u"0");
    if (rec.AppendText("SystemName", t[38]) == 0)
        set(38, u"0");
    rec.AppendText("Buy_ID", t[39]);
    money(40, stampDuty);
    if (isOpen) {
        // Only a stop stored with the lot counts here, not the one derived for key 11.
        if (fixedStop == 0) {
            set(41, u"-");
        } else {
            const double stopValue = shares > 0 ? fixedStop * qty * shares : fixedStop * qty;
            // The distance between cost and value at the stop, without a sign so that it serves
            // both sides: cost 1000, a stop of 9 and 100 units give 100. A closed lot leaves this
            // key empty.
            money(41, std::fabs(totalCost - stopValue));
        }
    }
}

} // namespace results
