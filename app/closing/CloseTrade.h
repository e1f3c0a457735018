#pragma once
// Closing a position: its open lots as the close window lists them, the checks of a close and its
// write (per lot the split, the closing columns, the fills and the cash line, then one rebuild of the
// balances), all in one transaction.
#include "closing/CloseEngine.h"
#include "trade_entry/Fills.h"

#include "db/Connection.h"
#include "runtime/Value.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace closing {

// What the window shows of a position, from its oldest lot.
struct Position {
    bool found = false; // some open lot of the position is listed
    QString code; // lblCode
    std::int32_t accountId = 0; // the account whose lots are listed
    QString account; // lblAccount
    QString instrument; // lblCode.Tag
    QString description; // lblDescription
    bool isLong = true; // lblDescription.Tag "Long" / "Short"
    std::int32_t brokerId = 0; // Broker_ID_out, else Broker_ID
    bool hasSoldDate = false;
    zv::Date soldDate;
    bool isOption = false; // the clearing-fee boxes are enabled
    QString price; // tempPrice when above 0, else Opening_Price
    zv::Date firstBuyDate; // dtSellDate.Tag
    double openTotal = 0; // txtQtytoClose.Tag
    std::vector<CloseRow> rows;
};

// Every open lot of the position of lot `buyId` in that lot's account, over all systems, oldest first.
Position ListPosition(zv::db::Connection &db, std::int32_t buyId, int decimals, const QString &dateFormat);

// The fills stored for the closing side of lot `buyId`, as the fills grid shows them.
std::vector<trade_entry::FillText> StoredCloseFills(zv::db::Connection &db, std::int32_t buyId);

// The active brokers, as the broker list shows them.
struct BrokerItem {
    std::int32_t id = 0;
    QString name;
};
std::vector<BrokerItem> ActiveBrokers(zv::db::Connection &db);
// The broker's web address, "" when it has none.
QString BrokerWebAddress(zv::db::Connection &db, std::int32_t brokerId);
// The address as it may be opened: http or https, the scheme added when missing; "" for anything else.
QString WebAddressToOpen(const QString &address);

// The cash line of one closed lot.
struct CashLine {
    double credit = 0;
    double debit = 0;
};
// From the lot as written: cost, sale value, leverage, fees (tax and ex-tax parts), stamp duty and
// the signed finance total.
CashLine CloseCashLine(bool isShort, bool isLong, double lvg, double totalCost, double sellValue, double fees,
                       double stampDuty, double finance);

// What the window hands to the save.
struct CloseEntry {
    std::vector<CloseRow> rows; // the lot rows in grid order, the "Total:" row left out
    QString qty, openTotal, price, brokerageEx;
    bool brokerChosen = false;
    std::int32_t brokerId = 0;
    zv::Date closeDate;
    zv::Date openDate; // dtSellDate.Tag
    QString code, instrument; // lblCode caption and tag
    bool isLong = true;
    Allocation allocation; // how the rows' Close Qty was spread
    bool priceChanged = false; // txtSellPrice.DataChanged
    // False when the last working out of the rows' figures failed: they belong to earlier boxes.
    bool figuresWorkedOut = true;
    const std::vector<trade_entry::FillText> *fills = nullptr; // a loaded fill window opened for a close
};

enum class CloseFocus { None, Qty, Price, Date };
struct CloseRefusal {
    QString message; // "" when the close may go ahead
    CloseFocus focus = CloseFocus::None;
};
// Empty when the whole quantity's closing value, at the largest contract size listed, fits the currency
// columns it is stored in; otherwise the message naming it. Nothing can be worked out from boxes beyond it.
QString ClosingValueOutOfRange(const QString &qty, const QString &price, const std::vector<CloseRow> &rows);

// The message when `qty` closes more than the position's `openTotal`; empty when it does not.
QString MoreThanOpened(const QString &qty, const QString &openTotal);

// Whether a close's figures can be worked out from its quantity and price as the boxes show them: both hold a
// number the close takes (a price of 0 or more; a quantity above 0, in whole units or the whole position).
// Figures shown for any other text would be those of another quantity or price than the boxes show.
bool FiguresCanBeWorkedOut(const QString &qty, const QString &openTotal, const QString &price);

// The checks before the question, in order.
CloseRefusal CheckClose(const CloseEntry &entry, const CloseEngine &engine, const QString &dateFormat);

// Empty when every listed lot is still there, open and of the code, quantity and price it was listed with;
// otherwise what to say: another window deleted, closed, split or consolidated one since the listing.
QString ListedLotsRefusal(zv::db::Connection &db, const std::vector<CloseRow> &rows);

struct CloseOutcome {
    bool saved = false;
    std::int32_t firstClosed = 0; // the first lot written, for its note
    bool fillsStored = false;
};
// Writes the close. A listed lot no longer as it was listed refuses it with a message; a failure is logged under
// "frmCloseTrade" / "cmdSave_Click". Either way nothing is written.
CloseOutcome SaveClose(const CloseEntry &entry, int decimals);

} // namespace closing
