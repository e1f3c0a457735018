/*
 * Prices the open lots and reports how it went. RunPriceUpdate reads the lots into memory, then
 * takes each by its route: LinkPrice asks the data link, the quote service is asked over the web,
 * and a lot with neither route gets no price. Answers are kept by request key, so lots that ask
 * the same thing share one. Prices wait in a pending list and are stored together after the last
 * request, also when the update is cancelled or fails midway; the stop losses are checked then.
 * UpdateResult carries the counts and reasons, which EndStatus and EndReport turn into text.
 */
#include "trade_view/PriceUpdate.h"

#include "common/CurrentPrice.h"
#include "common/InternetState.h"
#include "common/NumberRange.h"
#include "common/SettingsStore.h"
#include "common/modFunctions.h"

#include "com/Com.h"
#include "db/Recordset.h"
#include "dde/PriceLink.h"
#include "runtime/Format.h"
#include "runtime/Value.h"

#include <QHash>
#include <QStringList>
#include <algorithm>

namespace trade_view {

namespace {

const QString kSection = QStringLiteral("DDESettings");
// Handed to each link request as its time limit. A lot can need three requests, so a feed that
// stays silent can hold the update for about 3 x 400 = 1200 ms on that lot.
constexpr int kLinkTimeoutMs = 400;

// The joins are inner ones: an open lot whose code, instrument or exchange row is missing does not
// come back, and so is not counted either. The order by Buy_ID sets the order of the progress, the
// reports and the alerts.
const QString kLotQuery = QStringLiteral(
    "SELECT tblCodes.Code, tblCodes.Update_Via, tblBuy.Short, tblBuy.Long, tblBuy.intStopLoss, tblBuy.Buy_ID, "
    "tblBuy.OptionCode, tblBuy.tempPrice, tblBuy.SharesinOption, tblBuy.Opening_Qty, tblBuy.tempValue, "
    "tblBuy.Instrument_ID, tblInstruments.Instrument, tblInstruments.Multipler, tblExchanges.ExchangePrefix "
    "FROM ((tblBuy INNER JOIN tblCodes ON tblBuy.Code_ID = tblCodes.Code_ID) "
    "INNER JOIN tblInstruments ON tblBuy.Instrument_ID = tblInstruments.Instrument_ID) "
    "INNER JOIN tblExchanges ON tblCodes.exchange_ID = tblExchanges.Exchange_ID "
    "WHERE tblBuy.TradeOpen = True ORDER BY tblBuy.Buy_ID");

// One open lot as the query gave it; empty numbers count 0.
struct Lot {
    long buyId = 0;
    QString code, optionCode, instrument, prefix;
    int route = -1; // 0 link, 1 web, -1 neither
    long instrumentId = 0;
    bool isShort = false, isLong = false;
    double stop = 0, price = 0, shares = 0, qty = 0;
};

double Number(const zv::Variant &v)
{
    return zv::CDbl(FieldValue(v));
}

// Copies the rows out and closes the recordset before a request is made or a price is stored, so
// no query stays open on tblBuy during the slow part of the update.
std::vector<Lot> ReadLots(zv::db::Connection &db)
{
    std::vector<Lot> lots;
    zv::db::Recordset rs;
    rs.Open(kLotQuery, db, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText);
    for (; !rs.Eof(); rs.MoveNext()) {
        Lot l;
        l.buyId = long(zv::CLng(FieldValue(rs.Value("Buy_ID"))));
        l.code = NullfieldText(rs.Value("Code"));
        l.optionCode = NullfieldText(rs.Value("OptionCode"));
        l.instrument = NullfieldText(rs.Value("Instrument"));
        l.prefix = NullfieldText(rs.Value("ExchangePrefix"));
        const zv::Variant via = rs.Value("Update_Via");
        // An unset value has to stay -1, because 0 is a real route, the link. That is why it is
        // tested here rather than counted as 0 like the other empty numbers.
        if (!via.IsNull() && !NullfieldText(via).isEmpty()) {
            const double route = zv::CDbl(via);
            // Compared as a double, so a value such as 1.5 is not rounded to a route but counts as
            // neither.
            l.route = route == 0 ? 0 : route == 1 ? 1 : -1;
        }
        l.instrumentId = long(zv::CLng(FieldValue(rs.Value("Instrument_ID"))));
        l.isShort = zv::CBool(FieldValue(rs.Value("Short")));
        l.isLong = zv::CBool(FieldValue(rs.Value("Long")));
        l.stop = Number(rs.Value("intStopLoss"));
        l.price = Number(rs.Value("tempPrice"));
        l.shares = Number(rs.Value("SharesinOption"));
        l.qty = Number(rs.Value("Opening_Qty"));
        lots.push_back(l);
    }
    rs.Close();
    return lots;
}

// What a failed step does: the numbers the update knows show on the status line and the update goes
// on with the next step; any other failure is raised and ends it. The text shown, empty for none.
QString Handle(const zv::Error &e, const UpdateHooks &hooks)
{
    // The hook is optional, but the text is returned either way: Try uses it as the reason when a
    // request fails.
    auto status = [&hooks](const char *text) {
        const QString shown = QString::fromLatin1(text);
        if (hooks.status)
            hooks.status(shown);
        return shown;
    };
    switch (e.Number()) {
    case zv::dde::NoServer: {
        // The status line is set before the hook, which may show a message. The hook runs for each
        // request that fails this way, so one lot can call it up to three times.
        const QString shown = status("No DDE connection");
        if (hooks.noConnection)
            hooks.noConnection();
        return shown;
    }
    case zv::dde::TimedOut: return status("DDE connection timed out");
    case zv::dde::Refused:
    case zv::dde::BadTopic:
    case zv::dde::BadSetting: return status("Error connecting to DDE server");
    case zv::err::SubscriptRange: return status("Error retrieving web quote");
    // Passed over without a status. The empty text leaves the reason empty too, and the lot's
    // answer then falls back on its own wording, such as "the quote held no price".
    case zv::err::TypeMismatch: return QString();
    // Leaves through the catch block of Try, so the steps after it do not run and RunPriceUpdate
    // ends as Failed.
    default: throw e;
    }
}

// Runs one step; false when it failed with a number the update goes on after, and then `why` (when
// given) says what went wrong: the quote's own account of a failed quote, else the status shown.
template <class Step>
bool Try(const UpdateHooks &hooks, Step step, QString *why = nullptr)
{
    try {
        step();
        return true;
    } catch (const zv::Error &e) {
        const QString shown = Handle(e, hooks);
        // Written on failure only. A later step that succeeds does not clear it: if the ask
        // request times out and the last price then comes back as 0, the reason given is still the
        // time-out.
        if (why)
            *why = e.Number() == zv::err::SubscriptRange && !e.Description().isEmpty() ? e.Description() : shown;
        return false;
    }
}

// The link's price of a lot, 0 when no request brought one: up to three requests by the lot's side.
// `why` holds the last failure of a request, empty when every request was answered.
double LinkPrice(const Lot &l, const QString &symbol, const LinkSettings &s, zv::dde::PriceLink &link,
                 const UpdateHooks &hooks, QString &why)
{
    // Only instrument 1 takes the options template. RunPriceUpdate marks its link keys 'O' or 'S'
    // by the same test, and the two must stay in step, or lots with different templates would
    // share an answer.
    const QString &itemTemplate = l.instrumentId == 1 ? s.itemOptions : s.itemStock;
    // Starts as a reply without a price, so the fallbacks below also run when the first request
    // fails or is not made. A failed request leaves the text as it was.
    QString text = QStringLiteral("0");
    auto request = [&](const QString &field) {
        Try(
            hooks,
            [&] {
                // The field name can stand in the topic as well as in the item, so each request
                // fills both in and connects again for its own topic.
                QString topic = s.program;
                topic.replace(QLatin1String("[topic]"), field);
                QString item = itemTemplate;
                item.replace(QLatin1String("[code]"), symbol).replace(QLatin1String("[topic]"), field);
                link.Connect(topic);
                text = link.Request(item, kLinkTimeoutMs);
            },
            &why);
    };
    // A short lot is priced at the ask and a long one at the bid. When that field has no name in
    // the settings nothing is asked here, and the last price is tried next.
    if (l.isShort && !s.ask.isEmpty())
        request(s.ask);
    else if (l.isLong && !s.bid.isEmpty())
        request(s.bid);
    // The last price and then the previous close are asked for only while the reply is still 0. A
    // negative reply stops the search and is turned down below.
    if (ReplyNumber(text) == 0 && !s.last.isEmpty())
        request(s.last);
    if (ReplyNumber(text) == 0 && !s.preClose.isEmpty())
        request(s.preClose);
    link.Disconnect();
    const double number = ReplyNumber(text);
    if (number <= 0)
        return 0;
    // Brings a feed's units down to the price: with a divisor of 100, a reply of 1234 gives 12.34.
    return s.divide > 0 ? number / s.divide : number;
}

bool StopHit(const Lot &l, double price, bool notifications)
{
    // A lot without a price has not fallen through its stop.
    if (!notifications || price <= 0)
        return false;
    // The two sides mirror each other except for an unset stop. A long lot with stop 0 cannot hit
    // it, as the price is above 0 here; a short one would hit it at any price, hence the extra
    // test. With a stop of 10, a long lot alerts at 9.99 and a short one at 10.01, and neither at
    // exactly 10.
    return (l.isLong && price < l.stop) || (l.isShort && price > l.stop && l.stop > 0);
}

QString AlertText(const Lot &l)
{
    // Names the lot by its own code, also for a lot that was priced by its option code.
    return QStringLiteral("Your trade for ") +
           zv::FormatNumber(zv::Variant(l.qty), common::QuantityPlaces(l.qty), true) + QLatin1Char(' ') + l.code +
           QLatin1Char(' ') + l.instrument + QStringLiteral(" has hit your stop loss");
}

} // namespace

// The four field names are not needed for this. With none of them set, LinkPrice makes no request
// and the lot simply gets no price.
bool LinkSettings::Complete() const
{
    return !program.isEmpty() && !itemStock.isEmpty() && !itemOptions.isEmpty();
}

LinkSettings ReadLinkSettings()
{
    SettingsStore &store = Settings();
    auto text = [&store](const char *key) { return store.GetSetting(kSection, QString::fromLatin1(key)); };
    LinkSettings s;
    s.program = text("DDEProgram");
    s.itemStock = text("DDEItemStock");
    s.itemOptions = text("DDEItemOptions");
    s.bid = text("DDEBid");
    s.ask = text("DDEAsk");
    s.last = text("DDELast");
    s.preClose = text("DDEPreClose");
    const double divide = ReplyNumber(store.GetSetting(kSection, QStringLiteral("Divide"), QStringLiteral("0")));
    // Outside 1 to 1e9 the divisor becomes 0, which LinkPrice takes as no division. The upper
    // bound keeps the conversion to int in range, and a fraction is cut off, so 2.5 divides by 2.
    s.divide = divide >= 1 && divide <= 1e9 ? int(divide) : 0;
    return s;
}

// Callers take 0 as no price, so text that cannot be read and a real zero are treated alike.
double ReplyNumber(const QString &text)
{
    try {
        // Val also reads "&H" forms; a reply is read as a decimal number only.
        if (text.trimmed().startsWith(QLatin1Char('&')))
            return 0;
        return zv::Val(text);
    } catch (const zv::Error &) {
        // Val raises for a number too large for a double; that reply counts as no price and the
        // update goes on.
        return 0;
    }
}

QString UpdateResult::EndStatus() const
{
    switch (end) {
    case UpdateEnd::NoLots: return QStringLiteral("No open trades to update");
    // The error itself is in `failure`, for the caller to show.
    case UpdateEnd::Failed: return QString();
    case UpdateEnd::Cancelled: return QStringLiteral("Update Cancelled (%1 of %2 trades updated)").arg(done).arg(lots);
    case UpdateEnd::Complete: break;
    }
    // On a complete update each lot is either priced or in exactly one of the five counts below,
    // so done - priced is their sum. With 10 lots done, 7 priced, 2 web failures and 1 unrouted,
    // the text reads "Update Complete (3 of 10 trades not priced: 2 without a web quote; 1 without
    // "Update Via")".
    if (priced == done)
        return QStringLiteral("Update Complete");
    QStringList why;
    if (offline > 0)
        why << QStringLiteral("no internet connection");
    if (webFailed > 0)
        why << QStringLiteral("%1 without a web quote").arg(webFailed);
    if (linkFailed > 0)
        why << QStringLiteral("%1 without a DDE price").arg(linkFailed);
    if (unrouted > 0)
        why << QStringLiteral("%1 without \"Update Via\"").arg(unrouted);
    if (unstored > 0)
        why << QStringLiteral("%1 whose price could not be stored").arg(unstored);
    QString text = QStringLiteral("Update Complete (%1 of %2 trades not priced").arg(done - priced).arg(done);
    if (!why.isEmpty())
        text += QStringLiteral(": ") + why.join(QStringLiteral("; "));
    return text + QLatin1Char(')');
}

namespace {

constexpr int kNamed = 5; // codes named for one reason before the rest are counted
constexpr int kReasons = 5; // reasons of one route given a line each

// A line for each reason of a route: its lots, its codes and the reason itself.
void ReportRoute(QStringList &lines, const std::vector<Unpriced> &codes, const QString &without)
{
    struct Group {
        QString reason;
        QStringList codes;
        int lots = 0;
    };
    std::vector<Group> groups;
    for (const Unpriced &u : codes) {
        // A linear search keeps the groups in the order their reasons were first met, which is the
        // order of the lines.
        auto g = std::find_if(groups.begin(), groups.end(), [&u](const Group &x) { return x.reason == u.reason; });
        if (g == groups.end())
            g = groups.insert(groups.end(), Group{u.reason, {}, 0});
        g->codes << u.code;
        g->lots += u.lots;
    }
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // The first five reasons get their own lines and the rest are summed into one. With seven
        // reasons, the sixth and seventh are added up by lots and by codes, and the report of this
        // route ends there.
        if (i == std::size_t(kReasons)) {
            int lots = 0;
            qsizetype n = 0;
            for (std::size_t j = i; j < groups.size(); ++j) {
                lots += groups[j].lots;
                n += groups[j].codes.size();
            }
            lines << QStringLiteral("%1 more %2 (%3 codes), for other reasons").arg(lots).arg(without).arg(n);
            return;
        }
        const Group &g = groups[i];
        // Seven codes with one reason show the first five and "and 2 more". The number in front
        // counts lots, not codes, so it can be larger than the number of codes.
        QString named = g.codes.mid(0, kNamed).join(QStringLiteral(", "));
        if (g.codes.size() > kNamed)
            named += QStringLiteral(" and %1 more").arg(g.codes.size() - kNamed);
        lines << QStringLiteral("%1 %2: %3: %4").arg(g.lots).arg(without, named, g.reason);
    }
}

} // namespace

QString UpdateResult::EndReport() const
{
    // The line by line report is only for a complete update that left lots unpriced; the other
    // ends have a status text that already says enough.
    if (end != UpdateEnd::Complete || priced == done)
        return EndStatus();
    QStringList lines{QStringLiteral("Update Complete (%1 of %2 trades not priced)").arg(done - priced).arg(done)};
    if (offline > 0)
        lines << QStringLiteral("%1 not asked for: no internet connection").arg(offline);
    ReportRoute(lines, webUnpriced, QStringLiteral("without a web quote"));
    ReportRoute(lines, linkUnpriced, QStringLiteral("without a DDE price"));
    if (unrouted > 0)
        lines << QStringLiteral("%1 without \"Update Via\"").arg(unrouted);
    if (unstored > 0)
        lines << QStringLiteral("%1 whose price could not be stored").arg(unstored);
    return lines.join(QLatin1Char('\n'));
}

zvquotes::OHLCData WebQuote(const QString &symbol, std::int32_t instrument)
{
    auto quote = zv::com::CreateObject<zvquotes::_clsWebPriceUpdate>(zv::com::CLSID_clsWebPriceUpdate);
    auto type = zvquotes::SecurityType(instrument);
    return quote->GetData(symbol, type, QString(), QString());
}

UpdateResult RunPriceUpdate(zv::db::Connection &db, const LinkSettings &settings, zv::dde::PriceLink &link,
                            bool notifications, const UpdateHooks &hooks)
{
    UpdateResult r;
    try {
        const std::vector<Lot> lots = ReadLots(db);
        r.lots = int(lots.size());
        if (lots.empty()) {
            r.end = UpdateEnd::NoLots;
            if (hooks.status)
                hooks.status(r.EndStatus());
            return r;
        }
        // Set in advance; a cancel in the loop or a failure overwrites it.
        r.end = UpdateEnd::Complete;
        // Asked once: a web quote without a connection only waits for its time-out.
        const bool online = GetInternetConnectedState();
        // One quote object for the update, made at the first web quote: it keeps its connection.
        zv::com::ComPtr<zvquotes::_clsWebPriceUpdate> service;
        // A hook, when given, replaces the service altogether, and then no quote object is
        // created.
        auto webQuote = [&](const QString &symbol, std::int32_t instrument) {
            if (hooks.quote)
                return hooks.quote(symbol, instrument);
            if (!service)
                service = zv::com::CreateObject<zvquotes::_clsWebPriceUpdate>(zv::com::CLSID_clsWebPriceUpdate);
            auto type = zvquotes::SecurityType(instrument);
            return service->GetData(symbol, type, QString(), QString());
        };
        // Each request's answer, by what was asked: every later lot of the same code takes it.
        struct Answer {
            double price = 0;
            QString why;
            std::size_t unpriced = 0; // its entry in the route's list, when it brought no price
        };
        // Failed answers are kept as well, so a code that brought no price is not asked for again
        // by its later lots.
        QHash<QString, Answer> answers;
        // The prices are stored once the requests are over, in one transaction: no window's events run
        // while it is open, and the file is written once rather than once a code.
        struct Pending {
            const Lot *lot;
            double price;
            bool sideOnly;
        };
        std::vector<Pending> pending;
        auto store = [&] {
            std::vector<current_price::LotPrice> asks;
            // Unpriced lots are left out of the asks, so the two lists do not line up. With
            // pending prices 5, 0 and 7, `asked` holds 0 and 2, and the second result belongs to
            // pending entry 2.
            std::vector<std::size_t> asked; // the entry of `pending` of each ask
            for (std::size_t i = 0; i < pending.size(); ++i)
                if (pending[i].price > 0) {
                    asks.push_back({pending[i].lot->buyId, pending[i].price, pending[i].sideOnly});
                    asked.push_back(i);
                }
            std::vector<current_price::Priced> priced;
            // After a failure that Try lets pass, `priced` stays empty and each lot that had a
            // price is counted as unstored below. Any other failure leaves through here and ends
            // the update.
            if (!asks.empty())
                Try(hooks, [&] { priced = current_price::SetAll(db, asks); });
            std::vector<char> stored(pending.size(), 0);
            for (std::size_t k = 0; k < priced.size(); ++k)
                stored[asked[k]] = !priced[k].lots.empty();
            for (std::size_t i = 0; i < pending.size(); ++i) {
                const Pending &p = pending[i];
                if (stored[i])
                    ++r.priced;
                else if (p.price > 0)
                    ++r.unstored;
                // A lot whose new price was not found or not stored is checked against the price
                // it had when the lots were read, so it can still raise its alert.
                if (StopHit(*p.lot, stored[i] ? p.price : p.lot->price, notifications))
                    r.alerts.push_back({p.lot->buyId, AlertText(*p.lot)});
            }
            pending.clear();
        };

        try {
            for (const Lot &lot : lots) {
                const int n = r.done + 1;
                // Asked before the lot is touched, so stopping at lot 4 of 10 leaves done at 3.
                // The loop ends but the store below still runs, and the prices already fetched are
                // kept.
                if (hooks.progress && !hooks.progress(n, r.lots)) {
                    r.end = UpdateEnd::Cancelled;
                    break;
                }
                if (hooks.status)
                    hooks.status(QStringLiteral("Updating Trade %1 of %2").arg(n).arg(r.lots));
                // Chooses the code to ask by. It is wider than the test for the options template,
                // which takes instrument 1 alone: instrument 3 asks by its option code through the
                // stock template.
                const bool optionLike = lot.instrumentId == 1 || lot.instrumentId == 3;
                const QString symbol = optionLike ? lot.optionCode : lot.code;

                double price = 0;
                bool sideOnly = false; // the price is the bid or the ask: the lots of the other side keep theirs
                // The answer for this lot's request, asked for when no lot before asked the same.
                auto answer = [&](const QString &key, const QString &shown, std::vector<Unpriced> &unpriced,
                                  int &failedLots, const QString &otherwise, auto ask) {
                    auto it = answers.find(key);
                    if (it == answers.end()) {
                        Answer a;
                        ++r.requests;
                        a.price = ask(a.why);
                        if (a.price <= 0) {
                            // An index and not a pointer, because the list grows and may move. It
                            // fits only the list of its own route, which holds because the keys
                            // begin with "link" or "web".
                            a.unpriced = unpriced.size();
                            // Starts at 0 lots; the count below adds this lot and each later one
                            // that takes the same failed answer.
                            unpriced.push_back({shown, a.why.isEmpty() ? otherwise : a.why, 0});
                        }
                        it = answers.insert(key, a);
                    }
                    if (it->price <= 0) {
                        ++failedLots;
                        ++unpriced[it->unpriced].lots;
                    }
                    return it->price;
                };
                if (lot.route == 0) {
                    // Must follow the choice of side in LinkPrice. The side is part of the key, so
                    // a long and a short lot of one code are asked for separately, while lots with
                    // no side field set share one request.
                    const QString side = lot.isShort && !settings.ask.isEmpty()  ? QStringLiteral("ask")
                                         : lot.isLong && !settings.bid.isEmpty() ? QStringLiteral("bid")
                                                                                 : QString();
                    sideOnly = !side.isEmpty();
                    const QString key =
                        QStringLiteral("link|%1|%2|").arg(lot.instrumentId == 1 ? 'O' : 'S').arg(side) + symbol;
                    price = answer(key, symbol, r.linkUnpriced, r.linkFailed,
                                   QStringLiteral("its replies held no price"), [&](QString &why) {
                                       const double p = LinkPrice(lot, symbol, settings, link, hooks, why);
                                       // Missing settings replace whatever reason the requests
                                       // gave. The text is used only when no price came.
                                       if (!settings.Complete())
                                           why = QStringLiteral("no DDE settings specified in setup");
                                       return p;
                                   });
                } else if (lot.route == 1 && !online) {
                    // The count also serves as the first-time test, so the message comes once
                    // however many web lots are met.
                    if (r.offline++ == 0 && hooks.noInternet)
                        hooks.noInternet();
                } else if (lot.route == 1) {
                    // The request differs only by the symbol and whether it names an option.
                    const QString asked = symbol + lot.prefix;
                    const QString key = QStringLiteral("web|%1|").arg(lot.instrumentId == 1 ? 'O' : 'S') + asked;
                    price = answer(key, asked, r.webUnpriced, r.webFailed, QStringLiteral("the quote held no price"),
                                   [&](QString &why) {
                                       double p = 0;
                                       Try(
                                           hooks,
                                           [&] {
                                               const zvquotes::OHLCData quote =
                                                   webQuote(asked, std::int32_t(lot.instrumentId));
                                               // A close of 0 or less counts as no price, and the
                                               // lot is then reported with the fallback reason.
                                               p = quote.dlbClose > 0 ? quote.dlbClose : 0;
                                           },
                                           &why);
                                       return p;
                                   });
                }
                if (lot.route == 0 || lot.route == 1)
                    ++r.routed;
                else
                    ++r.unrouted;

                // Lots without a price are added too, as their stop loss is still to be checked.
                // The pointer stays good because `lots` is not changed and outlives the list.
                pending.push_back({&lot, price, sideOnly});
                ++r.done;
            }
        } catch (const zv::Error &) {
            // What was priced before the failure is kept, as the failure ends the update.
            store();
            // Goes on to the outer handler, which records it. Should the store above raise an
            // error of its own, that one is recorded instead.
            throw;
        }
        store();
        if (hooks.status)
            hooks.status(r.EndStatus());
    } catch (const zv::Error &e) {
        // The error is handed back in the result and not thrown, with the counts reached so far.
        // No end status is sent in this case.
        r.end = UpdateEnd::Failed;
        r.failure.emplace(e);
    }
    return r;
}

} // namespace trade_view
