/*
 * Turns the typed texts of fill rows into a total quantity and a weighted average price, and words
 * the message for rows that cannot be stored. TotalFills refuses nothing: a cell without a number
 * counts as 0 there. FillRefusal is the full check: it takes the rows in order, stops at the first
 * message, and tests the sum only once the rows themselves pass.
 */
#include "trade_entry/Fills.h"

#include "common/NumberRange.h"

#include "runtime/Error.h"
#include "runtime/Format.h"
#include "runtime/Value.h"

#include <cmath>

namespace trade_entry {

namespace {

// A cell read whole, never by its leading digits ("2,000" is 2000); a cell with no number counts nothing.
double Figure(const QString &text)
{
    return common::HoldsNumber(text) ? common::BoxValue(text) : 0;
}

} // namespace

FillTotals TotalFills(const std::vector<FillText> &rows)
{
    FillTotals out;
    double sum = 0;
    std::int32_t total = 0;
    for (const FillText &r : rows) {
        const double q = Figure(r.qty);
        const double p = Figure(r.price);
        sum += p * q;
        // The total is made whole again after each row, while sum uses the quantity as read;
        // fractionalQty marks the rows where the two can part.
        total = zv::CLng(zv::Variant(total + q));
        if (!IsWholeQuantity(r.qty))
            out.fractionalQty = true;
    }
    out.contracts = QString::number(total);
    // 100 at 2.00 and 300 at 3.00 give 1100 / 400 = 2.75. A total of 0 is never divided by; the
    // average then stays empty.
    if (sum > 0 && total > 0)
        out.averagePrice = zv::Format(zv::Variant(sum / total), QStringLiteral("####,##0.00#####"));
    return out;
}

bool IsWholeQuantity(const QString &qtyText)
{
    const double q = Figure(qtyText);
    // A cell without a number reads as 0 and so passes as whole.
    return q == std::trunc(q);
}

QString FractionalFillMessage()
{
    return QStringLiteral("Fills are stored as whole units. Please enter the quantity of each fill without a "
                          "fraction.");
}

QString FillCellRefusal(int fill, int column, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QString();
    const QString row = QStringLiteral("Row %1: ").arg(fill);
    if (column == 0) {
        // Read whole: "12abc" is no price of 12.
        if (!common::HoldsNumber(t))
            return row + QStringLiteral("the price \"") + text +
                   QStringLiteral("\" is not a number. Please enter it as ") + common::NumberForm(zv::VarType::Double) +
                   QLatin1Char('.');
        return common::OutOfRange(row + QStringLiteral("the price"), t, zv::VarType::Double);
    }
    if (QString range =
            common::OutOfRange(row + QStringLiteral("the quantity"), t, zv::VarType::Long, common::Sign::NotNegative);
        !range.isEmpty())
        return range;
    if (common::BoxValue(t) <= 0)
        return row + QStringLiteral("the quantity must be more than 0.");
    return QString();
}

QString FillRefusal(const std::vector<FillText> &rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int fill = static_cast<int>(i) + 1;
        const FillText &r = rows[i];
        if (r.price.trimmed().isEmpty() && r.qty.trimmed().isEmpty())
            continue;
        for (int column : {0, 1}) {
            const QString message = FillCellRefusal(fill, column, column == 0 ? r.price : r.qty);
            if (!message.isEmpty())
                return message;
        }
        // The cell check lets an empty quantity pass, so a row with only a price is caught here.
        if (r.qty.trimmed().isEmpty())
            return QStringLiteral("Row %1: the quantity must be more than 0.").arg(fill);
    }
    return FillTotalRefusal(rows);
}

QString FillTotalRefusal(const std::vector<FillText> &rows)
{
    // Summed as a double, so a total too big for 32 bits can still be reported: two fills of
    // 2,000,000,000 each fit alone, but their 4,000,000,000 does not.
    double total = 0;
    for (const FillText &r : rows) {
        if (!common::OutOfRange(QString(), r.qty, zv::VarType::Double).isEmpty())
            return QString(); // told for its own row
        total += Figure(r.qty);
    }
    return common::OutOfRange(QStringLiteral("The total quantity of the fills"), total, zv::VarType::Long,
                              common::Sign::NotNegative);
}

} // namespace trade_entry
