#pragma once
// The opening fee engine: position value, brokerage, clearing-house fee, the tax on both and the
// cash total of an opening trade. It works on the texts of the trade window's boxes, so what the
// window shows is exactly what the engine read and wrote; the window copies its boxes in and out.
#include "runtime/Error.h"

#include <QString>
#include <functional>

namespace trade_entry {

// The boxes and labels the engine reads and writes, by the trade window's control names.
struct FeeBoxes {
    // typed by the user
    QString price; // txtPrice
    QString qty; // txtQty
    QString multiplier; // txtNumberofShares
    QString leverage; // txtLeverage
    QString stampDuty; // txtStampDuty
    int longShort = -1; // cmbLongShort: 0 Long, 1 Short, -1 nothing chosen
    bool clearingEnabled = true; // txtOCHEx enabled (the instrument has a clearing fee)

    // fee boxes: written by the engine, or typed
    QString brokerageInc, brokerageEx, brokerageGST; // txtBrokerageInc/Ex/GST
    QString ochInc, ochEx, ochGST; // txtOCHInc/Ex/GST

    // results
    QString premium; // lblPremium caption: the shown position
    QString premiumTag; // lblPremium Tag: the position before leverage, unsigned
    QString premiumNormal; // lblPremiumNormal
    QString totalFeesIncGST; // lblTotalFeesIncGST
    QString gstTotal; // lblGstTotal
    QString total; // lblTotal
};

// The selected broker's schedule, as the window copies it from its tblBroker row.
struct BrokerSchedule {
    QString percent; // lblPercent: Percent_Fee
    QString minBrokerage; // lblMinBrokerage: Fee
    QString clearingFees; // lblClearing_House_Fees: Clearing_House_Fees
    QString tax; // lblTax: Taxrate in percent
    bool gstBrokerageRound = false;
    bool gstOCHRound = false;
    bool ochGST = false;
    bool roundOptionPrice = false;
    bool percentFeeIncGST = false;
    bool minFeeIncGST = false;
    int brokerageSystem = 0; // 0 percentage with a minimum, 1 per contract with a minimum
    double contractFee = 0;
};

class OpenFeeEngine {
public:
    // A fault ends the procedure it happened in; the sink gets the procedure's name and the error.
    using ErrorSink = std::function<void(const QString &procedure, const zv::Error &error)>;

    explicit OpenFeeEngine(int decimals, ErrorSink sink = {}) : decimals_(decimals), sink_(std::move(sink)) {}

    int Decimals() const { return decimals_; }

    // The full recalculation: brokerage and clearing fee from the schedule, then every total.
    void CalcTotalsOpen(FeeBoxes &b, const BrokerSchedule &s) const;
    // The clearing-house fee and its tax (part of the full recalculation).
    void CalcOCHFees(FeeBoxes &b, const BrokerSchedule &s) const;
    // After a fee, the leverage or the stamp duty was typed: fees kept, position and totals rebuilt.
    void CalcShortBrokerageOpen(FeeBoxes &b, const BrokerSchedule &s) const;

    // Brokerage typed including tax: its amount excluding tax and its tax, then the totals.
    void SplitTypedBrokerage(FeeBoxes &b, const BrokerSchedule &s) const;
    // Clearing fee typed including tax, split per unit; then the totals.
    void SplitTypedClearingFee(FeeBoxes &b, const BrokerSchedule &s) const;

    // A price or strike box after it loses the focus: the number with Decimals places, "0" for an empty
    // box; a text that holds no number, or none an amount holds, as typed.
    // The places beyond Decimals a price has, up to those it is stored with, stay: the text reads back as
    // the price stored. A strike (`keepsPlaces` false) shows Decimals places.
    QString FormatPriceText(const QString &text, bool keepsPlaces = true) const;

private:
    double Read(const QString &text, int places) const;
    QString Money(double value) const; // currency text with Decimals places
    double Stored(double value) const; // the amount the save keeps of Money(value)
    QString Amount(double value) const; // Money of the stored amount
    static QString Money2(double value); // currency text with 2 places
    static QString Plain(double value); // plain number text
    double PositionValue(const FeeBoxes &b, const BrokerSchedule &s) const;
    void Fail(const char *procedure, const zv::Error &e) const;

    // Money is shown and read to the cent at least, and a rate with the places it is given in, however few
    // places Decimals shows prices with: at 0 places a fee of 12.50 is no 13 and 0.25 % no 0 %.
    int MoneyPlaces() const { return decimals_ > 2 ? decimals_ : 2; }
    int RatePlaces() const { return decimals_ > 4 ? decimals_ : 4; }
    int decimals_;
    ErrorSink sink_;
};

} // namespace trade_entry
