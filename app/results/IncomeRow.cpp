#include "results/IncomeRow.h"

#include "common/NumberRange.h"
#include "runtime/Format.h"

namespace results {

void CalculateIncomeRow(const ResultRecord &rec, const QString &dateFormat, std::array<QString, kIncomeKeys> &t,
                        RowFigures<kIncomeKeys> &value)
{
    value = NoFigures<kIncomeKeys>();
    // Each text is written over the row before's, in its memory.
    for (QString &text : t)
        zv::Rewind(text);
    const auto money = [&](int key, const char *name) {
        const double v = rec.Number(name);
        zv::FormatCurrencyTo(t[std::size_t(key)], zv::Variant(v));
        value[std::size_t(key)] = v;
    };
    rec.AppendText("Dividend_ID", t[0]);
    rec.AppendText("Code", t[1]);
    rec.AppendText("Dividend_Type", t[2]);
    rec.AppendText("Dividend_Status", t[3]);
    zv::Date paid;
    if (rec.DateOf("tblDividend.Date_Paid", paid)) {
        zv::FormatPictureTo(t[4], zv::Variant(paid), dateFormat);
        value[4] = paid.Serial();
    }
    const double shares = rec.Number("No_Shares_Owned");
    // A managed fund's 35.125 units are no 35.13.
    zv::FormatNumberTo(t[5], zv::Variant(shares), common::PlacesKept(shares, 2, common::kQuantityPlaces));
    value[5] = shares;
    // With the decimals it is kept with: a rate of 0.075 is no 0.08 beside its amount.
    const double rate = rec.Number("Distribution_Rate");
    t[6] = common::AmountAsKept(rate);
    value[6] = rate;
    const double franked = rec.Number("Franked_Percent");
    zv::FormatNumberTo(t[7], zv::Variant(franked), 2);
    t[7].append(u'%');
    value[7] = franked / 100;
    money(8, rec.Number("Dividend_Type_ID") == kReinvestmentType ? "TotalReinvestment" : "TotalDividend");
    money(9, "UnFranked_Amount");
    money(10, "Franked_Amount");
    money(11, "Imputation_Credit");
    money(12, "WithHoldingTax");
    rec.AppendText("Accountname", t[13]);
    // Stored crossed over by the dividend window: this column holds the foreign income.
    money(14, "ForeignTaxCredit");
    money(15, "ForeignIncome");
}

} // namespace results
