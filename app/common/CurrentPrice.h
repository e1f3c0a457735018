#pragma once
// A security's current price: one price for every open lot of the same security (code, instrument and,
// for a series, its option code, strike, expiry and side). The price update, a price typed into a lot's
// cell and a lot entered later all go through here, so the lots of one security never disagree. The
// price is kept on each open lot (tempPrice, with its value in tempValue), as every list reads it.
#include "db/Connection.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace current_price {

// What tells one security from another: the key two lots share when they are priced alike. `expiryDay`
// is the whole day of the expiry, 0 for none.
QString SecurityKey(const QString &codeId, const QString &instrumentId, const QString &optionCode, double strike,
                    double expiryDay, bool call, bool put);

struct Priced {
    std::vector<long> lots; // the open lots now at the price, the one asked for first; none when it is
                            // missing or closed
    QString refusal; // when a lot's value at the price does not fit its column: nothing was stored
};

// Sets `price` as the current price of lot `buyId`'s security: every open lot of it takes the price and
// its value at it, in one transaction (joined with the caller's). A price of one side of the market (the
// bid a long lot is sold at, the ask a short one is bought back at) passes `sideOnly`: then only the lots
// on the side of lot `buyId` take it.
Priced Set(zv::db::Connection &db, long buyId, double price, bool sideOnly = false);

// The same for many lots at once, in turn (a later one wins where two share a security), over one read
// of the open lots: what the price update stores. The results are in the order of `prices`.
struct LotPrice {
    long buyId = 0;
    double price = 0;
    bool sideOnly = false;
};
std::vector<Priced> SetAll(zv::db::Connection &db, const std::vector<LotPrice> &prices);

// The price the other open lots of lot `buyId`'s security carry; 0 when none of them is priced.
double OfOthers(zv::db::Connection &db, long buyId);

// What an open lot carries as an edit of it starts: its security and its current price (0: none).
struct Held {
    QString key;
    double price = 0;
};
Held HeldBy(zv::db::Connection &db, long buyId);

// A split or consolidation has rescaled the open lots of a code and instrument from `held` units to `now`:
// each of its securities' current price moves the other way (held / now of 6.00 for 2 for 1 is 3.00),
// so what its lots are worth stays, and a lot entered later takes the rescaled price. In one
// transaction (joined with the caller's); raises, storing none of it, when a price or value no longer fits
// its column. Unpriced securities stay unpriced.
void Rescale(zv::db::Connection &db, std::int32_t codeId, std::int32_t instrumentId, double held, double now);

// A lot just entered (or re-entered) takes its security's current price, when another open lot of it has
// one; a lot edited without a change of security keeps the price it carried (`before`) when none has, as
// a lot alone in its security would otherwise lose its price to an edit of its stop.
void Take(zv::db::Connection &db, long buyId, const Held &before = {});

} // namespace current_price
