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
    value = NoFigures<kReconcileKeys>();
    const auto moneyText = [&](double v) { return zv::FormatCurrency(zv::Variant(v), s.decimals); };
    const auto money = [&](int key, double v) {
        t[std::size_t(key)] = moneyText(v);
        value[std::size_t(key)] = v;
    };
    const auto date = [&](int key, const char *name, const QString &missing) {
        zv::Date d;
        if (!rec.DateOf(name, d)) {
            t[std::size_t(key)] = missing;
            return;
        }
        t[std::size_t(key)] = zv::FormatPicture(zv::Variant(d), s.dateFormat);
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
    const QString code = rec.Text("Code");
    const QString optionCode = rec.Text("OptionCode");

    t.fill(QString());
    t[0] = rec.Text("Buy_ID");
    t[1] = code;
    t[2] = rec.Number("Instrument_ID") == 1 ? optionCode : QStringLiteral("-");
    date(3, "tblBuy.BuyDate", QString());
    t[4] = strike != 0 ? zv::CStr(zv::Variant(strike)) : QStringLiteral("-");
    date(5, "ExpireDate", QStringLiteral("-"));
    QString description = (optionCode.isEmpty() ? code : optionCode) + ' ' + rec.Text("Instrument") +
                          (isLong ? QStringLiteral(" long") : QStringLiteral(" short"));
    if (strike > 0)
        description += ' ' + moneyText(strike);
    if (lvg > 0)
        description += QStringLiteral(" LVG ") + zv::Format(zv::Variant(lvg), QStringLiteral("#0.00")) + '%';
    t[6] = description;
    const double openFees = s.includeFees ? feesIn + dutyIn : 0;
    const double closeFees = s.includeFees ? feesOut + dutyOut : 0;
    money(7, isLong ? -(totalCost + openFees) : totalCost - openFees);
    money(8, isLong ? sellTotal - closeFees : -(sellTotal + closeFees));
    t[9] = rec.Text("tblBroker.CompanyName");
    t[10] = rec.Text("tblBroker_1.CompanyName");
    money(11, feesIn);
    money(12, feesOut);
    money(13, rec.Number("GST"));
    money(14, rec.Number("GST_Out"));
    t[15] = rec.Flag("reconciled") ? QStringLiteral("True") : QStringLiteral("False");
    t[16] = rec.Flag("reconciled_sell") ? QStringLiteral("True") : QStringLiteral("False");
    double percent = 0;
    money(17, TradeProfitLoss(totalCost, rec.Number("tempValue"), rec.Number("Finance_Total"), rec.Flag("Short"),
                              rec.Flag("TradeOpen"), feesIn, sellTotal, feesOut + dutyIn + dutyOut, lvg, s.includeFees,
                              percent));
    date(18, "SoldDate", QString());
    money(19, rec.Number("Finance_Total"));
    t[20] = zv::FormatNumber(zv::Variant(rec.Number("Closing_Qty")), s.decimals);
    value[20] = rec.Number("Closing_Qty");
    money(21, rec.Number("Closing_Price"));
}

} // namespace results
