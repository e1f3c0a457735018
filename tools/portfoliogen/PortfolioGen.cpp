#include "PortfolioGen.h"

#include "cash/BankEntry.h"
#include "common/CurrentPrice.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "refdata/DefaultData.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>

using zv::Currency;
using zv::Date;
using zv::Variant;

namespace portfoliogen {

namespace {

constexpr int kDays = 3653; // ten years

struct Line {
    Date date;
    double entered = 0; // when it was typed in: its place in entry order
    Currency credit, debit, balance;
    std::int32_t account = 0, open = 0, close = 0, bank = 0, type = 8;
    QString description;
};

// The money columns of a bank entry's row: the kind's own carries the amount (a withdrawal's below 0), the
// others 0, as the bank entry window's save writes them.
constexpr const char *kBankMoney[] = {"Credit", "Debit", "Interest", "Fees", "GST_Payment", "InterestOut"};

Currency Cents(double value)
{
    return Currency::FromScaled(std::int64_t(value * 100.0 + 0.5) * 100);
}

constexpr double kTaxRate = 10; // per cent, included in every brokerage the brokers charge

// A brokerage that includes tax, split as trade entry splits a typed one: the part before tax to the
// cent, the tax the rest.
struct Brokerage {
    Currency inc, ex, tax;
};

Brokerage Split(Currency inc)
{
    const Currency ex = Cents(inc.ToDouble() / (1 + kTaxRate / 100));
    return {inc, ex, inc - ex};
}

// The id of the reference row marked default in `table`.
Variant DefaultId(zv::db::Connection &c, const QString &table, const QString &key, const QString &flag)
{
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = True ORDER BY %1").arg(key, table, flag), c, {});
    return rs.Eof() ? Variant::Null() : rs.Value(key);
}

std::set<std::int32_t> Accounts(zv::db::Connection &c)
{
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("SELECT Account_ID FROM tblAccount"), c, {});
    std::set<std::int32_t> ids;
    for (; !rs.Eof(); rs.MoveNext())
        ids.insert(zv::CLng(rs("Account_ID")));
    return ids;
}

} // namespace

Summary Make(const QString &path, const Options &o)
{
    refdata::MakeDefaultPortfolio(path);
    zv::db::Connection c;
    c.Open(path);
    zv::db::Transaction tx(c);
    std::mt19937 random(o.seed);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    auto pick = [&](int n) { return int(random() % unsigned(n)); };

    Summary out;
    const std::set<std::int32_t> before = Accounts(c);
    for (int a = 1; a <= o.accounts; ++a)
        c.Execute(QStringLiteral("INSERT INTO tblAccount (Accountname, CompanyName, Account_Number, Account_Type_ID, "
                                 "Active) VALUES (?, ?, ?, 1, True)"),
                  {Variant(QStringLiteral("Trading %1").arg(a)), Variant(QStringLiteral("Broker %1").arg(a)),
                   Variant(QStringLiteral("AC%1").arg(100000 + a))});
    for (std::int32_t id : Accounts(c))
        if (!before.count(id))
            out.accounts.push_back(id);
    // Each account trades through its own broker; the lots keep the portfolio's default system and finance.
    std::vector<Variant> brokers;
    for (int a = 1; a <= o.accounts; ++a) {
        c.Execute(
            QStringLiteral("INSERT INTO tblBroker (CompanyName, Fee, [Default], percent_fee_inc_GST, "
                           "Min_fee_inc_GST, Brokerage_System, Clearing_House_Fees, Taxrate, Percent_Fee, "
                           "Active) VALUES (?, ?, ?, True, True, 0, 0, ?, 0.1, True)"),
            {Variant(QStringLiteral("Broker %1").arg(a)), Variant(Cents(19.95)), Variant(a == 1), Variant(kTaxRate)});
        zv::db::Recordset id;
        id.Open(QStringLiteral("SELECT Broker_ID FROM tblBroker ORDER BY Broker_ID DESC"), c, {});
        brokers.push_back(id.Value("Broker_ID"));
    }
    const Variant system =
        DefaultId(c, QStringLiteral("tblSystem"), QStringLiteral("System_ID"), QStringLiteral("[Default]"));
    const Variant finance =
        DefaultId(c, QStringLiteral("tblFinance"), QStringLiteral("Finance_ID"), QStringLiteral("Default_Finance"));

    // Codes routed as the program routes a code it adds, so that an update prices the generated lots.
    zv::db::Recordset settings;
    settings.Open(QStringLiteral("SELECT Default_update FROM tblGlobal"), c, {});
    const Variant route = settings.Eof() ? Variant() : settings.Value("Default_update");
    settings.Close();
    for (int k = 0; k < o.codes; ++k) {
        QString code;
        for (int n = k + 26 * 26; n > 0; n /= 26)
            code.prepend(QChar('A' + n % 26));
        c.Execute(QStringLiteral("INSERT INTO tblCodes (Code_ID, Code, Company, exchange_ID, Update_Via, Active) "
                                 "VALUES (?, ?, ?, 8, ?, True)"),
                  {Variant(k + 1), Variant(code), Variant(QStringLiteral("%1 Holdings Ltd").arg(code)), route});
    }

    const Date start = Date::FromYMD(2015, 1, 1);
    out.first = start;
    out.last = start.AddDays(kDays - 1);
    const int lots = std::max(0, std::min(o.lots, o.ledgerLines));
    const int closings =
        std::min(int(std::int64_t(lots) * std::clamp(o.closedPercent, 0, 100) / 100), o.ledgerLines - lots);
    std::vector<Line> lines;
    lines.reserve(std::size_t(o.ledgerLines));
    // Entered on the day, or up to a few days later; one line in twenty months late.
    auto entered = [&](Date d) { return d.Serial() + (pick(20) == 0 ? uniform(10, 60) : uniform(0, 3)); };
    // Each code's newest open lot (bought last, the later lot on a day): its price sets the code's current one.
    struct Newest {
        Date bought;
        std::int32_t lot = 0;
        double price = 0;
    };
    std::map<int, Newest> newest;

    for (int i = 0; i < lots; ++i) {
        const std::int32_t lot = i + 1;
        const std::size_t accountAt = std::size_t(pick(int(out.accounts.size())));
        const std::int32_t account = out.accounts[accountAt];
        const Variant &broker = brokers[accountAt];
        const int code = 1 + pick(o.codes);
        const Date bought = start.AddDays(pick(kDays - 30));
        const double qty = 100.0 * (1 + pick(50));
        const double price = std::round(uniform(0.2, 80.0) * 1000.0) / 1000.0;
        const Currency cost = Cents(qty * price), brokerage = Cents(std::max(19.95, qty * price * 0.001));
        const bool closed = i < closings;
        const Date sold = closed ? std::min(out.last, bought.AddDays(1 + pick(700))) : Date();
        const double sellPrice = std::round(price * uniform(0.7, 1.5) * 1000.0) / 1000.0;
        const Currency proceeds = Cents(qty * sellPrice),
                       brokerageOut = Cents(std::max(19.95, qty * sellPrice * 0.001));
        const Brokerage feeIn = Split(brokerage), feeOut = Split(brokerageOut);
        // What saving the opening and then its close writes: the broker, system and finance chosen, a share's
        // contract of one, the brokerage before and of tax, no clearing fee or duty, and the close's gross
        // result (a long lot: proceeds less cost).
        c.Execute(
            QStringLiteral("INSERT INTO tblBuy (Buy_ID, Code_ID, Account_ID, BuyDate, Opening_Qty, Opening_Price, "
                           "TotalCost, BrokerageIn, Long, TradeOpen, SoldDate, Closing_Qty, Closing_Price, "
                           "TotalSellPrice, BrokerageOut, Short, Broker_ID, System_ID, Finance_ID, SharesinOption, "
                           "Brokerage_Ex_In, Brokerage_GST_In, GST, OCHFees, OCH_Ex_In, OCH_GST_In, StampDutyIn, LVG, "
                           "Margin, Broker_ID_out, Brokerage_Ex_Out, Brokerage_GST_Out, GST_Out, OCH_Out, OCH_Ex_Out, "
                           "OCH_GST_Out, StampDutyOut, Finance_Total, ProfitLoss) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                           "True, ?, ?, ?, ?, ?, ?, False, ?, ?, ?, 1, ?, ?, ?, 0, 0, 0, 0, 0, 0, ?, ?, ?, ?, ?, ?, "
                           "?, ?, 0, ?)"),
            {Variant(lot),
             Variant(code),
             Variant(account),
             Variant(bought),
             Variant(qty),
             Variant(price),
             Variant(cost),
             Variant(brokerage),
             Variant(!closed),
             closed ? Variant(sold) : Variant::Null(),
             closed ? Variant(qty) : Variant::Null(),
             closed ? Variant(sellPrice) : Variant::Null(),
             closed ? Variant(proceeds) : Variant::Null(),
             closed ? Variant(brokerageOut) : Variant::Null(),
             broker,
             system,
             finance,
             Variant(feeIn.ex),
             Variant(feeIn.tax),
             Variant(feeIn.tax),
             closed ? broker : Variant::Null(),
             closed ? Variant(feeOut.ex) : Variant::Null(),
             closed ? Variant(feeOut.tax) : Variant::Null(),
             closed ? Variant(feeOut.tax) : Variant::Null(),
             closed ? Variant(Currency()) : Variant::Null(),
             closed ? Variant(Currency()) : Variant::Null(),
             closed ? Variant(Currency()) : Variant::Null(),
             closed ? Variant(0.0) : Variant::Null(),
             closed ? Variant(proceeds - cost) : Variant::Null()});
        Line open;
        open.date = bought;
        open.entered = entered(bought);
        open.debit = cost + brokerage;
        open.account = account;
        open.open = lot;
        open.description = QStringLiteral("Bought %1 of code %2 @ %3").arg(qty).arg(code).arg(price);
        lines.push_back(open);
        if (!closed) {
            Newest &n = newest[code];
            if (n.lot == 0 || !(bought < n.bought))
                n = {bought, lot, price};
        } else {
            Line close;
            close.date = sold;
            close.entered = entered(sold);
            close.credit = proceeds - brokerageOut;
            close.account = account;
            close.close = lot;
            close.description = QStringLiteral("Sold %1 of code %2 @ %3").arg(qty).arg(code).arg(sellPrice);
            lines.push_back(close);
        }
    }
    while (int(lines.size()) < o.ledgerLines) {
        Line bank;
        bank.date = start.AddDays(pick(kDays));
        bank.entered = entered(bank.date);
        bank.account = out.accounts[std::size_t(pick(int(out.accounts.size())))];
        bank.type = 1 + pick(7);
        const bool credits = pick(3) != 0;
        (credits ? bank.credit : bank.debit) = Cents(uniform(100, 25000));
        // A kind that moves the cash the other way becomes a plain deposit or withdrawal.
        if (cash::KindCredits(bank.type) != credits)
            bank.type = credits ? 1 : 2;
        bank.description = cash::KindLedgerText(bank.type);
        lines.push_back(bank);
    }

    // Entry order gives the line ids; the balances run in date order, then id, per account.
    std::stable_sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) { return a.entered < b.entered; });
    // A bank entry's row is saved with its line, so both number in entry order.
    std::int32_t bankId = 0;
    for (Line &l : lines)
        if (l.type != 8)
            l.bank = ++bankId;
    std::vector<std::size_t> order(lines.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return lines[a].account != lines[b].account ? lines[a].account < lines[b].account
                                                    : lines[a].date < lines[b].date;
    });
    std::int32_t account = -1;
    Currency running;
    for (std::size_t i : order) {
        if (lines[i].account != account) {
            account = lines[i].account;
            running = Currency();
        }
        running += lines[i].credit - lines[i].debit;
        lines[i].balance = running;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line &l = lines[i];
        c.Execute(
            QStringLiteral("INSERT INTO tblLog (log_ID, Log_date, Description, Credit, Debit, Balance, Bank_ID, "
                           "Trade_IDOpen, Trade_IDCLose, Transaction_Type_ID, Account_ID, Dividend_ID, Capital_ID, "
                           "Code_Split_ID, reconcile) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, False)"),
            {Variant(int(i + 1)), Variant(l.date), Variant(l.description), Variant(l.credit), Variant(l.debit),
             Variant(l.balance), Variant(l.bank), Variant(l.open), Variant(l.close), Variant(l.type),
             Variant(l.account)});
        if (l.bank == 0)
            continue;
        const QString column = cash::KindColumn(l.type);
        const Currency amount = l.credit > Currency() ? l.credit : l.debit;
        std::vector<Variant> row{Variant(l.bank)};
        for (const char *money : kBankMoney)
            row.emplace_back(column == QLatin1String(money) ? (l.type == 2 ? Currency() - amount : amount)
                                                            : Currency());
        row.insert(row.end(), {Variant(l.type), Variant(l.account), Variant(l.date)});
        c.Execute(QStringLiteral("INSERT INTO tblBank (Bank_ID, Credit, Debit, Interest, Fees, GST_Payment, "
                                 "InterestOut, Trans_Type, Account_ID, TransDate, AutoTrans, Notes, Reconcile) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, False, Null, False)"),
                  row);
    }
    // Every lot a share and every open lot priced, so the trade view lists a generated portfolio as it lists a
    // real one (its tabs join the instruments).
    zv::db::Recordset share;
    share.Open(QStringLiteral("SELECT Instrument_ID FROM tblInstruments WHERE Instrument = ?"), c,
               {Variant(QStringLiteral("Share"))});
    if (!share.Eof())
        c.Execute(QStringLiteral("UPDATE tblBuy SET Instrument_ID = ?"), {share.Value("Instrument_ID")});
    share.Close();
    // One current price a security, set as the price update sets it: 5 % above its newest open lot's price,
    // to the tenth of a cent a quote gives.
    std::vector<current_price::LotPrice> prices;
    for (const auto &[code, n] : newest)
        prices.push_back({long(n.lot), std::round(n.price * 1.05 * 1000.0) / 1000.0});
    current_price::SetAll(c, prices);
    tx.Commit();
    out.lots = lots;
    out.ledgerLines = int(lines.size());
    return out;
}

} // namespace portfoliogen
