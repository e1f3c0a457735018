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

void CalculateReconcileRow(const ResultRecord &rec, const ReconcileSettings &s, std::array<QString, kReconcileKeys> &t)
{
    const auto money = [&](double v) { return zv::FormatCurrency(zv::Variant(v), s.decimals); };
    const auto date = [&](const char *name, const QString &missing) {
        zv::Date d;
        return rec.DateOf(name, d) ? zv::FormatPicture(zv::Variant(d), s.dateFormat) : missing;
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
    const QString code = rec.Text("Code");
    const QString optionCode = rec.Text("OptionCode");

    t.fill(QString());
    t[0] = rec.Text("Buy_ID");
    t[1] = code;
    t[2] = rec.Number("Instrument_ID") == 1 ? optionCode : QStringLiteral("-");
    t[3] = date("tblBuy.BuyDate", QString());
    t[4] = strike != 0 ? zv::CStr(zv::Variant(strike)) : QStringLiteral("-");
    t[5] = date("ExpireDate", QStringLiteral("-"));
    QString description = (optionCode.isEmpty() ? code : optionCode) + ' ' + rec.Text("Instrument") +
                          (isLong ? QStringLiteral(" long") : QStringLiteral(" short"));
    if (strike > 0)
        description += ' ' + money(strike);
    if (lvg > 0)
        description += QStringLiteral(" LVG ") + zv::Format(zv::Variant(lvg), QStringLiteral("#0.00")) + '%';
    t[6] = description;
    const double openFees = s.includeFees ? feesIn + dutyIn : 0;
    const double closeFees = s.includeFees ? feesOut + dutyOut : 0;
    t[7] = money(isLong ? -(totalCost + openFees) : totalCost - openFees);
    t[8] = money(isLong ? sellTotal - closeFees : -(sellTotal + closeFees));
    t[9] = rec.Text("tblBroker.CompanyName");
    t[10] = rec.Text("tblBroker_1.CompanyName");
    t[11] = money(feesIn);
    t[12] = money(feesOut);
    t[13] = money(rec.Number("GST"));
    t[14] = money(rec.Number("GST_Out"));
    t[15] = rec.Flag("reconciled") ? QStringLiteral("True") : QStringLiteral("False");
    t[16] = rec.Flag("reconciled_sell") ? QStringLiteral("True") : QStringLiteral("False");
    double percent = 0;
    t[17] = money(TradeProfitLoss(totalCost, rec.Number("tempValue"), rec.Number("Finance_Total"), rec.Flag("Short"),
                                  rec.Flag("TradeOpen"), feesIn, sellTotal, feesOut + dutyIn + dutyOut, lvg,
                                  s.includeFees, percent));
    t[18] = date("SoldDate", QString());
    t[19] = money(rec.Number("Finance_Total"));
    t[20] = zv::FormatNumber(zv::Variant(rec.Number("Closing_Qty")), s.decimals);
    t[21] = money(rec.Number("Closing_Price"));
}

} // namespace results
