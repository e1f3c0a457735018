#include "trade_entry/OpenTrade.h"

#include "trade_entry/OpenTradeSave.h"
#include "trade_entry/Rounding.h"

#include "common/LotMoney.h"
#include "common/NumberRange.h"

#include "runtime/Format.h"

#include <cmath>

namespace trade_entry {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A box of blanks holds nothing a trade can use.
bool Blank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// The price as stored, with Decimals places or the more it has.
QString PriceAsKept(const QString &price, int decimals)
{
    return common::PriceAsKept(PercentValue(price, common::kPricePlaces), decimals);
}

SaveCheck Refuse(const char *message, const char *focus)
{
    return {SaveCheck::Refused, QString::fromUtf8(message), QString::fromLatin1(focus)};
}

// The first box, or the position worked out from them, that the trade's row cannot hold.
SaveCheck RefuseOutOfRange(const OpenTradeEntry &e)
{
    const QString fees = QStringLiteral("txtBrokerageEx");
    constexpr common::Sign none = common::Sign::NotNegative;
    const struct {
        const QString &text;
        zv::VarType column;
        const char *caption, *focus;
        common::Sign sign = common::Sign::Any;
    } boxes[] = {
        {e.price, zv::VarType::Double, "Opening Price", "txtPrice"},
        {e.qty, zv::VarType::Double, "Quantity", "txtQty", none},
        {e.multiplier, zv::VarType::Double, "Contract Multipler", "txtNumberofShares", none},
        {e.convRatio, zv::VarType::Double, "Conversion Ratio", "txtConvRatio", none},
        {e.strike, zv::VarType::Currency, "Strike Price", "txtStrike"},
        {e.brokerageEx, zv::VarType::Currency, "Brokerage", "txtBrokerageEx"},
        {e.brokerageInc, zv::VarType::Currency, "Brokerage", "txtBrokerageInc"},
        {e.brokerageGST, zv::VarType::Currency, "Brokerage", "txtBrokerageGST"},
        {e.ochEx, zv::VarType::Currency, "OCH Fees", "txtOCHEx"},
        {e.ochInc, zv::VarType::Currency, "OCH Fees", "txtOCHInc"},
        {e.ochGST, zv::VarType::Currency, "OCH Fees", "txtOCHGST"},
        {e.stampDuty, zv::VarType::Double, "Stamp Duty", "txtStampDuty"},
        {e.target, zv::VarType::Double, "Target", "txtTarget"},
        {e.stopLoss, zv::VarType::Double, "Stop Loss", "txtStopLoss"},
        {e.leverage, zv::VarType::Double, "Leverage", "txtLeverage", none},
        {e.margin, zv::VarType::Currency, "Required Margin", "txtMargin", none},
        // Worked out from price, quantity and multiplier; stored as the position's cost.
        {e.premiumTag, zv::VarType::Currency, "The position's value (Quantity x Price)", "txtQty"},
        {e.total, zv::VarType::Currency, "The trade's total (Quantity x Price and fees)", "txtQty"},
    };
    for (const auto &b : boxes) {
        const QString message = common::OutOfRange(QString::fromUtf8(b.caption), b.text, b.column, b.sign);
        if (!message.isEmpty())
            return {SaveCheck::Refused, message, QString::fromLatin1(b.focus)};
    }
    return {};
}

// Terms no market or lender gives: a unit costs nothing or more, leverage is the percent of the position
// paid, a margin is money put up, and a contract holds units.
SaveCheck RefuseImpossibleTerms(const OpenTradeEntry &e)
{
    const struct {
        const QString &text;
        common::Bounds bounds;
        const char *caption, *focus;
    } boxes[] = {
        {e.price, {.low = 0}, "Opening Price", "txtPrice"},
        {e.multiplier, {.low = 0}, "Contract Multipler", "txtNumberofShares"},
        {e.leverage, {.low = 0, .high = 100}, "Leverage", "txtLeverage"},
        {e.margin, {.low = 0}, "Required Margin", "txtMargin"},
    };
    for (const auto &b : boxes) {
        const QString message = common::OutsideBounds(QString::fromUtf8(b.caption), b.text, b.bounds);
        if (!message.isEmpty())
            return {SaveCheck::Refused, message, QString::fromLatin1(b.focus)};
    }
    return {};
}

} // namespace

bool MultiplierIsTheCodes(const QString &instrumentText)
{
    const QString name = instrumentText.trimmed().toUpper();
    return name != QLatin1String("CFD") && name != QLatin1String("ISF");
}

QString FutureDateQuestion()
{
    return QStringLiteral("The date you have selected is more than seven days in the future. If you're sure this is "
                          "correct then let me know as I would also like some inside info.") +
           kCrLf + kCrLf + QStringLiteral("Do you wish to contine?");
}

bool IsFarAhead(const zv::Date &date, const zv::Date &today)
{
    return date.DayNumber() > today.DayNumber() + 7;
}

SaveCheck CheckOpenTrade(const OpenTradeEntry &e, const zv::Date &today, int decimals,
                         const std::function<bool(const QString &)> &askFutureDate)
{
    if (e.instrumentIndex < 0)
        return Refuse("Please select what type of instrument you're trading.", "cmbInstrument");
    if (e.longShort < 0)
        return Refuse("Please select if this trade is long or short.", "cmbLongShort");
    if (Blank(e.securityCode))
        return Refuse("Please enter the code/symbol for this transaction.", "txtSecurityCode");
    // A price that holds no number is named by the range check below.
    if (Blank(e.price))
        return Refuse("You have not specified the opening price for this trade.", "txtPrice");
    // Before any box is read as a number: one too big for its column would end in an overflow.
    if (SaveCheck range = RefuseOutOfRange(e); range.outcome != SaveCheck::Pass)
        return range;
    if (SaveCheck terms = RefuseImpossibleTerms(e); terms.outcome != SaveCheck::Pass)
        return terms;
    // Every place typed is stored, or the box is named: 35.125 units are never kept as 35.13.
    if (QString places = common::MorePlacesThanKept(QStringLiteral("Opening Price"), e.price, common::kPricePlaces);
        !places.isEmpty())
        return {SaveCheck::Refused, places, QStringLiteral("txtPrice")};
    if (QString places = common::MorePlacesThanKept(QStringLiteral("Quantity"), e.qty, common::kQuantityPlaces);
        !places.isEmpty())
        return {SaveCheck::Refused, places, QStringLiteral("txtQty")};
    // A trade opens a positive number of units; 0 and negative quantities alike are refused.
    if (common::BoxValue(e.qty) <= 0)
        return Refuse("How many units are you opening?", "txtQty");
    if (e.callPutEnabled && e.callPut < 0)
        return Refuse("Is this a Call or a Put?", "cmbCallPut");
    if (e.multiplierEnabled && PercentValue(e.multiplier, decimals) == 0 && e.instrumentText != QLatin1String("CFD"))
        return Refuse("You have not specified the number of shares in this contract.", "txtNumberofShares");
    if (e.strikeEnabled && Blank(e.strike))
        return Refuse("What is the strike price for this trade? Enter 0 for no strike price", "txtStrike");
    if (e.optionCodeEnabled && Blank(e.optionCode))
        return Refuse("What is the derivative code?", "txtOptionCode");
    // A contract cannot expire before it was opened; stored, it would count as expired from the start.
    if (e.expiryEnabled && e.expireDate.DayNumber() < e.buyDate.DayNumber())
        return Refuse("The expiry date is before the open date. Please check the expiry date.", "dtExpire");
    if (IsFarAhead(e.buyDate, today)) {
        if (!askFutureDate || !askFutureDate(FutureDateQuestion()))
            return {SaveCheck::Declined, QString(), QString()};
    }
    if (e.brokerIndex < 0)
        return {SaveCheck::Refused,
                QStringLiteral("Which broker are you using for this trade?") + kCrLf + NewBrokersHint(),
                QStringLiteral("cmbBroker")};
    if (e.brokerageEx.isEmpty())
        return Refuse("How much is brokerage for this transaction?", "txtBrokerageEx");
    return {};
}

QString DescribeOpenTrade(const OpenTradeEntry &e, int decimals)
{
    QString text;
    if (e.callPutEnabled) {
        const bool isShort = e.longShort == 1;
        QString kind;
        if (e.callPut == 0)
            kind = QStringLiteral(" call(s) @ ");
        else
            kind = isShort ? QStringLiteral(" put(s) @ ") : QStringLiteral(" puts(s) @");
        text = (isShort ? QStringLiteral("Sell to open ") : QStringLiteral("Buy to open ")) + e.qty + ' ' +
               e.instrumentText + ' ' + e.optionCode + ' ' + zv::FormatCurrency(common::BoxValue(e.strike), 2) + ' ' +
               zv::Format(zv::Variant(e.expireDate), QStringLiteral("mmm")) + kind + PriceAsKept(e.price, decimals) +
               QStringLiteral(" for a total of ") + e.total;
    } else {
        // The number read, never its first group: "2,000" opens 2000.
        text = QStringLiteral("Open ") + e.longShortText + ' ' + zv::CStr(zv::Variant(common::BoxValue(e.qty))) + ' ' +
               e.securityCode + ' ' + e.instrumentText + QStringLiteral(" @ ") + PriceAsKept(e.price, decimals) +
               QStringLiteral(" for a total of ") + e.total;
    }
    const double lev = common::BoxValue(e.leverage);
    if (lev > 0)
        text += QStringLiteral(" with ") + zv::CStr(zv::Variant(lev)) + QStringLiteral(" % leverage");
    return text;
}

LedgerAmount OpeningLedgerAmount(double totalCost, double leverage, bool isShort, double brokerageIn, double ochFees,
                                 double stampDutyIn)
{
    const lot_money::Cash cash =
        lot_money::OpeningCash(totalCost, leverage, isShort, brokerageIn + ochFees + stampDutyIn);
    return {cash.credit, cash.debit};
}

StoredPosition StoredTradePosition(const QString &premiumNormal, bool isShort, double leverage, double brokerageIn,
                                   double ochFees, double stampDutyIn)
{
    const double p = PercentValue(premiumNormal, 2);
    // Shown with the side its cash has: only an unleveraged short is paid for its position.
    const bool credit = lot_money::OpeningIsCredit(leverage, isShort);
    double shown = leverage > 0 ? p * leverage / 100 : p;
    if (!credit)
        shown = -shown;
    StoredPosition out;
    out.premium = zv::FormatCurrency(zv::Variant(shown), 2);
    const double x = std::fabs(PercentValue(out.premium, 2));
    const double fees = brokerageIn + ochFees + stampDutyIn;
    out.total = zv::FormatCurrency(zv::Variant(lot_money::OpeningCash(x, 0, credit, fees).Signed()), 2);
    return out;
}

} // namespace trade_entry
