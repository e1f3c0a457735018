#pragma once
// The close window's arithmetic: the quantity to close spread over the listed lots, each lot's
// closing fees from the broker's schedule or from typed totals, its net and its result. It works on
// the texts of the lot grid and the fee boxes, so what the window shows is what the engine read and
// wrote; the window copies them in and out.
#include "common/LotState.h"
#include "common/modFunctions.h"
#include "trade_entry/FeeEngine.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace closing {

// Columns of the lot grid, by index.
namespace col {
enum : int {
    BuyId = 0,
    OpenDate = 1,
    OpenPrice = 2,
    OpenQty = 3,
    Costs = 4,
    CloseQty = 5,
    ProfitLoss = 6,
    ProfitLossPercent = 7,
    Brokerage = 8,
    Tax = 9,
    SharesPerContract = 10,
    TotalCost = 11,
    TotalSellPrice = 12,
    BrokerageInc = 13, // captioned "B EX GST"
    BrokerageEx = 14, // captioned "B Inc GST"
    BrokerageGST = 15,
    OCHEx = 16,
    OCHInc = 17,
    OCHGST = 18,
    Total = 19,
    System = 20,
    GSTTotal = 21,
    StampDuty = 22,
    Count = 23,
};
} // namespace col

// One listed lot: its grid texts and the values its order is sorted on.
struct CloseRow {
    std::array<QString, col::Count> cell;
    double openDay = 0; // BuyDate as a day number
    double openPrice = 0; // Opening_Price
    // The lot's entry costs and finance as listed; with them a partly closed lot counts only the
    // closed part's share, as the split will leave it.
    std::optional<LotCosts> costs;
    // The lot as listed: the close acts on it only while it is still that lot.
    lot_state::Opened opened;
};

// How the quantity to close is spread over the listed lots.
struct Allocation {
    // The Buy_ID of the lot the close was opened from: it takes from the quantity first and the
    // lots' order covers what is left. Empty: the order alone.
    QString firstLot;
    // Each lot's Close Qty as the trader typed it; the quantity to close is then their sum.
    bool typed = false;
};

// The window's boxes the engine reads and writes, by their control names.
struct CloseBoxes {
    QString qty; // txtQtytoClose
    QString openTotal; // txtQtytoClose.Tag: the listed lots' open quantity
    QString price; // txtSellPrice
    QString stampDuty; // txtStampDuty
    bool isLong = true; // lblDescription.Tag is "Long"
    bool clearingEnabled = false; // txtOCHEx enabled (an option position)
    QString brokerageInc, brokerageEx, gst; // txtBrokerageInc / txtBrokerageEx / txtGST
    QString ochInc, ochEx, ochGST; // txtOCHInc / txtOCHEx / txtOCHGST
    Allocation allocation; // a typed allocation writes its sum back into qty
};

// The "Total:" row: the sums of the totalled columns as the row shows them.
struct CloseTotals {
    QString costs, closeQty, profitLoss, brokerage, tax, total;
};

enum class LotOrder { OldestFirst = 0, NewestFirst = 1, HighestPrice = 2, LowestPrice = 3 };

class CloseEngine {
public:
    explicit CloseEngine(int decimals) : decimals_(decimals) {}

    // The units to allocate: whole units, except the listed total itself, so lots holding fractions
    // can still be closed whole.
    double QuantityToAllocate(const CloseBoxes &b) const;
    // Each lot takes the smaller of its open quantity and what is left, in row order.
    static std::vector<double> Allocate(const std::vector<CloseRow> &rows, double quantity);
    // The same, the allocation's first lot before the others; a typed allocation is each lot's typed
    // Close Qty, whole units of what it holds (all of it when typed so), and `quantity` is not read.
    static std::vector<double> Allocate(const std::vector<CloseRow> &rows, double quantity, const Allocation &how);

    // The automatic pass: allocation, every lot's schedule fees, net and result. Nothing changes when
    // the quantity reads 0 or the price is empty (the result is then false).
    bool CalcProfit(std::vector<CloseRow> &rows, CloseBoxes &b, const trade_entry::BrokerSchedule &s) const;
    // Every figure worked out from the boxes taken off the lots (and off the fee boxes with `fees`),
    // when the boxes hold no text they can be worked out from; a lot then closing nothing shows its costs
    // whole.
    static void ClearFigures(std::vector<CloseRow> &rows, CloseBoxes &b, bool fees);
    // Fees typed as totals, spread over the lots by closed quantity; nothing without a quantity.
    void CalcManualBrokerage(std::vector<CloseRow> &rows, CloseBoxes &b) const;
    // A typed brokerage including tax split into its parts, then spread.
    void SplitTypedBrokerage(std::vector<CloseRow> &rows, CloseBoxes &b, const trade_entry::BrokerSchedule &s) const;
    // A typed clearing fee including tax split per unit, then spread; nothing without a quantity.
    void SplitTypedClearingFee(std::vector<CloseRow> &rows, CloseBoxes &b, const trade_entry::BrokerSchedule &s) const;

    // An amount of the close shared over the lots that close something, by quantity, to 2 places;
    // the last of them takes the remainder, so the shares add up to the amount.
    static std::vector<double> SharesByQuantity(const std::vector<double> &closed, double amount);
    static std::vector<double> StampDutyShares(const std::vector<double> &closed, double stampDuty)
    {
        return SharesByQuantity(closed, stampDuty);
    }

    CloseTotals Totals(const std::vector<CloseRow> &rows) const;

    // Orders by the dates and prices themselves, not their texts; equal keys keep their order.
    static void Sort(std::vector<CloseRow> &rows, LotOrder order);

private:
    // The close's fees, worked out once over its whole quantity and value: one close is one order.
    struct OrderFees {
        bool brokerage = false; // the schedule charges brokerage (percentage or per contract)
        double inc = 0, ex = 0, gst = 0;
        bool clearing = false; // the clearing boxes are on and the schedule charges a clearing fee
        double ochInc = 0, ochEx = 0, ochGST = 0;
    };
    OrderFees CalcOrderFees(double quantity, double value, const CloseBoxes &b,
                            const trade_entry::BrokerSchedule &s) const;
    // The order's fees shared over the lots by closed quantity, and the boxes set to the order's fees.
    void ShareFees(std::vector<CloseRow> &rows, const std::vector<double> &closed, const OrderFees &fees, CloseBoxes &b,
                   const trade_entry::BrokerSchedule &s) const;
    // The costs cell for `closed` units of the lot: its share of the lot's costs.
    void ShowLotCosts(CloseRow &row, double closed) const;
    double Read(const QString &text, int places) const;
    QString Money(double value) const; // currency text with Decimals places

    // Money to the cent at least and a rate with its places, however few places Decimals shows prices with.
    int MoneyPlaces() const { return decimals_ > 2 ? decimals_ : 2; }
    int RatePlaces() const { return decimals_ > 4 ? decimals_ : 4; }
    int decimals_;
};

} // namespace closing
