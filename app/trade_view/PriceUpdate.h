#pragma once
// "Update Portfolio": every open lot priced over the market-data link or by the web quote service, its
// price and market value stored, and the lots whose stop loss is hit handed back for their alerts.
// Headless: the window gives the link, the status line, the progress and the messages.
#include "db/Connection.h"
#include "quotes/WebPriceUpdate.h"
#include "runtime/Error.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zv::dde {
class PriceLink;
}

namespace trade_view {

// The "DDESettings" values, read once per update.
struct LinkSettings {
    QString program; // "application|topic", may hold "[topic]"
    QString itemStock, itemOptions; // item templates with "[code]" and "[topic]"
    QString bid, ask, last, preClose; // field names
    int divide = 0; // divisor of the values the feed sends; 0 or less: none

    // The link topic and both item templates are set.
    bool Complete() const;
};
LinkSettings ReadLinkSettings();

// A link or quote reply read as a number: its leading decimal number, 0 when there is none (also for
// a number beyond a double).
double ReplyNumber(const QString &text);

struct StopAlert {
    long buyId = 0;
    QString text;
};

enum class UpdateEnd { NoLots, Complete, Cancelled, Failed };

// A code left without a price, with why, and how many of the update's lots it held.
struct Unpriced {
    QString code; // as asked for: the lot's code (its option code for an option), the exchange's ending after it
    QString reason;
    int lots = 0;
};

struct UpdateResult {
    UpdateEnd end = UpdateEnd::NoLots;
    int lots = 0; // open lots in the query
    int done = 0; // lots gone through
    int routed = 0; // of those, the lots priced over the link or the web
    int priced = 0; // of those, the lots that got a price and kept it
    int unrouted = 0; // lots whose code names neither the link nor the web ("Update Via" unset)
    int offline = 0; // web lots not asked for: the machine had no internet connection
    int linkFailed = 0; // link lots that got no price
    std::vector<Unpriced> linkUnpriced; // their codes, in the order first met
    int webFailed = 0; // web lots asked for that got no price
    std::vector<Unpriced> webUnpriced;
    int unstored = 0; // lots priced whose price could not be stored
    int requests = 0; // link or web requests made: one a code (and side, for the link)
    std::vector<StopAlert> alerts; // in the order of the lots
    std::optional<zv::Error> failure; // what ended a Failed update

    // The status line at the end: how many lots got no price, and why in short.
    QString EndStatus() const;
    // The message at the end, when lots got no price: each code left unpriced with its own reason
    // (codes of one reason together, a handful named and the rest counted), a line a reason.
    QString EndReport() const;
};

struct UpdateHooks {
    // The status line (the main window's panel 6).
    std::function<void(const QString &)> status;
    // Before lot `n` (from 1) of `total`; false stops the update before it.
    std::function<bool(int n, int total)> progress;
    // No link server answered (the user's message, each time until switched off).
    std::function<void()> noConnection;
    // A web lot met while the machine has no internet connection (the user's message, once an update).
    std::function<void()> noInternet;
    // The web quote of one code; defaults to one quote object for the whole update, which keeps its
    // connection to the service.
    std::function<zvquotes::OHLCData(const QString &symbol, std::int32_t instrument)> quote;
};

// The web quote of one lot through a new object of the price quote library, created by its class id.
zvquotes::OHLCData WebQuote(const QString &symbol, std::int32_t instrument);

// The update itself, on every open lot of `db`, in the order of the lots: each code (with its side and
// template, over the link) is asked for once, and every open lot of it takes that answer. Failures of a request, a
// quote or a save move on as the error table of the update says; any other one ends the update (Failed, with the
// error).
UpdateResult RunPriceUpdate(zv::db::Connection &db, const LinkSettings &settings, zv::dde::PriceLink &link,
                            bool notifications, const UpdateHooks &hooks);

} // namespace trade_view
