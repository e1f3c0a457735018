#include "results/IncomeRow.h"

#include "common/NumberRange.h"
#include "runtime/Format.h"

namespace results {

void CalculateIncomeRow(const ResultRecord &rec, const QString &dateFormat, std::array<QString, kIncomeKeys> &t,
                        RowFigures<kIncomeKeys> &value)
{
    value = NoFigures<kIncomeKeys>();
    const auto figure = [&](int key, double v, const QString &text) {
        t[std::size_t(key)] = text;
        value[std::size_t(key)] = v;
    };
    const auto money = [&](int key, const char *name) {
        const double v = rec.Number(name);
        figure(key, v, zv::FormatCurrency(zv::Variant(v)));
    };
    t.fill(QString());
    t[0] = rec.Text("Dividend_ID");
    t[1] = rec.Text("Code");
    t[2] = rec.Text("Dividend_Type");
    t[3] = rec.Text("Dividend_Status");
    zv::Date paid;
    if (rec.DateOf("tblDividend.Date_Paid", paid))
        figure(4, paid.Serial(), zv::FormatPicture(zv::Variant(paid), dateFormat));
    const double shares = rec.Number("No_Shares_Owned");
    figure(5, shares, zv::FormatNumber(zv::Variant(shares)));
    // With the decimals it is kept with: a rate of 0.075 is no 0.08 beside its amount.
    const double rate = rec.Number("Distribution_Rate");
    figure(6, rate, common::AmountAsKept(rate));
    const double franked = rec.Number("Franked_Percent");
    figure(7, franked / 100, zv::FormatNumber(zv::Variant(franked), 2) + '%');
    money(8, rec.Number("Dividend_Type_ID") == kReinvestmentType ? "TotalReinvestment" : "TotalDividend");
    money(9, "UnFranked_Amount");
    money(10, "Franked_Amount");
    money(11, "Imputation_Credit");
    money(12, "WithHoldingTax");
    t[13] = rec.Text("Accountname");
    // Stored crossed over by the dividend window: this column holds the foreign income.
    money(14, "ForeignTaxCredit");
    money(15, "ForeignIncome");
}

} // namespace results
