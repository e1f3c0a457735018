/*
 * Turns one trade record into the texts and exact values of a reconcile row. ReconcileListed
 * decides whether the record gets a row, and CalculateReconcileRow then fills the arrays by key,
 * with the settings passed in rather than read from the globals. Some cells are built from others,
 * so the order of the writes matters.
 */
#include "results/ReconcileRow.h"

#include "common/Globals.h"
#include "results/TradeProfitLoss.h"
#include "runtime/Format.h"

namespace results {

ReconcileSettings ReconcileSettings::FromProgram(long accountId, long systemId)
{
    ReconcileSettings s;
    s.includeFees = IncludeFees;
    s.decimals = Decimals;
    s.dateFormat = DateFormat;
    s.accountId = accountId;
    s.systemId = systemId;
    return s;
}

bool ReconcileListed(const ResultRecord &rec, const ReconcileSettings &s)
{
    return rec.InAccountAndSystem(s.accountId, s.systemId);
}

void CalculateReconcileRow(const ResultRecord &rec, const ReconcileSettings &s, std::array<QString, kReconcileKeys> &t,
                           RowFigures<kReconcileKeys> &value)
{
    // The arrays are reused from row to row, so a key that gets no figure this time must not keep
    // the last one.
    value = NoFigures<kReconcileKeys>();
    // Each text is written over the row before's, in its memory.
    for (QString &text : t)
        zv::Rewind(text);
    const auto money = [&](int key, double v) {
        zv::FormatCurrencyTo(t[std::size_t(key)], zv::Variant(v), s.decimals);
        value[std::size_t(key)] = v;
    };
    const auto date = [&](int key, const char *name, QStringView missing) {
        zv::Date d;
        if (!rec.DateOf(name, d)) {
            t[std::size_t(key)].append(missing);
            return;
        }
        zv::FormatPictureTo(t[std::size_t(key)], zv::Variant(d), s.dateFormat);
        value[std::size_t(key)] = d.Serial();
    };
    const bool isLong = rec.Flag("Long");
    const double totalCost = rec.Number("TotalCost");
    const double sellTotal = rec.Number("TotalSellPrice");
    const double feesIn = rec.Number("BrokerageIn") + rec.Number("OCHFees");
    const double feesOut = rec.Number("BrokerageOut") + rec.Number("OCH_Out");
    const double dutyIn = rec.Number("StampDutyIn");
    const double dutyOut = rec.Number("StampDutyOut");
    const double strike = rec.Number("Strike");
    const double lvg = rec.Number("LVG");

    rec.AppendText("Buy_ID", t[0]);
    rec.AppendText("Code", t[1]);
    const bool option = rec.Number("Instrument_ID") == 1;
    if (option)
        rec.AppendText("OptionCode", t[2]);
    else
        t[2].append(u"-");
    date(3, "tblBuy.BuyDate", u"");
    if (strike != 0)
        t[4].append(zv::CStr(zv::Variant(strike)));
    else
        t[4].append(u"-");
    date(5, "ExpireDate", u"-");
    QString &description = t[6];
    // The description starts with the option code, which an option already has in t[2], and falls
    // back to the code in t[1] when that is empty; both must be written before this. A long share
    // with code ABC and no option code reads "ABC Share long" if its instrument is "Share".
    if ((option ? description.append(t[2]).size() : rec.AppendText("OptionCode", description)) == 0)
        description.append(t[1]);
    description.append(u' ');
    rec.AppendText("Instrument", description);
    description.append(isLong ? u" long" : u" short");
    if (strike > 0) {
        description.append(u' ');
        // Borrows cell 7 as scratch space, so this has to stay ahead of money(7).
        zv::FormatCurrencyTo(t[7], zv::Variant(strike), s.decimals); // key 7 is written below
        description.append(t[7]);
    }
    if (lvg > 0) {
        description.append(u" LVG ");
        description.append(zv::Format(zv::Variant(lvg), QStringLiteral("#0.00")));
        description.append(u'%');
    }
    const double openFees = s.includeFees ? feesIn + dutyIn : 0;
    const double closeFees = s.includeFees ? feesOut + dutyOut : 0;
    // Signed as cash flow. With fees of 20 on each side, a long lot bought for 1000 and sold for
    // 1200 shows -1020 and 1180; a short one opened at 1000 and closed at 900 shows 980 and -920.
    money(7, isLong ? -(totalCost + openFees) : totalCost - openFees);
    money(8, isLong ? sellTotal - closeFees : -(sellTotal + closeFees));
    rec.AppendText("tblBroker.CompanyName", t[9]);
    rec.AppendText("tblBroker_1.CompanyName", t[10]);
    // The fee columns show their amounts whether or not includeFees is set, and leave stamp duty
    // out.
    money(11, feesIn);
    money(12, feesOut);
    money(13, rec.Number("GST"));
    money(14, rec.Number("GST_Out"));
    t[15].append(rec.Flag("reconciled") ? u"True" : u"False");
    t[16].append(rec.Flag("reconciled_sell") ? u"True" : u"False");
    double percent = 0;
    // Both stamp duties go in with the closing fees. The percentage is not shown in this list.
    money(17, TradeProfitLoss(totalCost, rec.Number("tempValue"), rec.Number("Finance_Total"), rec.Flag("Short"),
                              rec.Flag("TradeOpen"), feesIn, sellTotal, feesOut + dutyIn + dutyOut, lvg, s.includeFees,
                              percent));
    date(18, "SoldDate", QString());
    money(19, rec.Number("Finance_Total"));
    // A quantity is no currency amount, so it bypasses money and sets its value by hand.
    zv::FormatNumberTo(t[20], zv::Variant(rec.Number("Closing_Qty")), s.decimals);
    value[20] = rec.Number("Closing_Qty");
    money(21, rec.Number("Closing_Price"));
}

} // namespace results
