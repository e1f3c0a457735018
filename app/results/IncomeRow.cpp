#include "results/IncomeRow.h"

#include "runtime/Format.h"

namespace results {

void CalculateIncomeRow(const ResultRecord &rec, const QString &dateFormat, std::array<QString, kIncomeKeys> &t)
{
    const auto money = [&](const char *name) { return zv::FormatCurrency(zv::Variant(rec.Number(name))); };
    t.fill(QString());
    t[0] = rec.Text("Dividend_ID");
    t[1] = rec.Text("Code");
    t[2] = rec.Text("Dividend_Type");
    t[3] = rec.Text("Dividend_Status");
    zv::Date paid;
    if (rec.DateOf("tblDividend.Date_Paid", paid))
        t[4] = zv::FormatPicture(zv::Variant(paid), dateFormat);
    t[5] = zv::FormatNumber(zv::Variant(rec.Number("No_Shares_Owned")));
    t[6] = money("Distribution_Rate");
    t[7] = zv::FormatNumber(zv::Variant(rec.Number("Franked_Percent")), 2) + '%';
    t[8] = money(rec.Number("Dividend_Type_ID") == kReinvestmentType ? "TotalReinvestment" : "TotalDividend");
    t[9] = money("UnFranked_Amount");
    t[10] = money("Franked_Amount");
    t[11] = money("Imputation_Credit");
    t[12] = money("WithHoldingTax");
    t[13] = rec.Text("Accountname");
    // Stored crossed over by the dividend window: this column holds the foreign income.
    t[14] = money("ForeignTaxCredit");
    t[15] = money("ForeignIncome");
}

} // namespace results
