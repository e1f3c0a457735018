#pragma once
// What the trade grid's right-click menu does to the portfolio: the lot a popup is composed for, the
// rollback of a close, the deletes of a trade and of a dividend, and the research page's address.
// Each change is one transaction with the ledger's balances rebuilt inside it: a failure leaves every
// row as it was and is raised for the caller.
#include "db/Connection.h"

#include <QString>
#include <QUrl>
#include <cstdint>

namespace trade_view {

// An id held in a menu item's Tag or a grid cell: a whole number of 1 to 2^31-1, blanks allowed around
// it; anything else (text, a fraction, a number beyond 32 bits, 0) is 0.
long IdOf(const QString &text);

// The lot a trade-row popup is composed for.
struct PopupLot {
    bool found = false;
    long buyId = 0, codeId = 0, writeId = 0; // writeId 0: no strategy
    long instrumentId = 0, accountId = 0, systemId = 0;
    bool open = false, isShort = false, isLong = false, isCall = false, isPut = false;
};
PopupLot ReadPopupLot(zv::db::Connection &db, long buyId);

bool DividendExists(zv::db::Connection &db, long dividendId);

// Opens the closed lot again and clears its closing side, closing ledger lines and closing fills.
// False when the lot is gone.
bool RollbackTrade(zv::db::Connection &db, long buyId);
// Deletes the lot with its ledger lines, fills and finance entries; its journal entries stay, detached
// and marked as deleted; its strategy goes with its last leg. False when the lot is gone.
bool DeleteTrade(zv::db::Connection &db, long buyId);
// Deletes the dividend and its ledger line. False when it is gone.
bool DeleteDividend(zv::db::Connection &db, long dividendId);

// The web quote service's research page for a code traded on the exchange of that code (may be empty):
// "<service>q?s=<code and the exchange's prefix>", the symbol percent-encoded.
QUrl ResearchAddress(zv::db::Connection &db, const QString &code, const QString &exchangeCode);

} // namespace trade_view
