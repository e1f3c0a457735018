// One lot of each instrument, long and short, with and without leverage, taken through the trade
// window and its confirmation, the price update and the close: what the window shows is what the
// ledger posts, the lot is valued with its contract size wherever its cost counted it, and the
// round trip's cash is its profit less its fees. Also the expiry a contract keeps and the alarm that
// lists it, and a code made from the trade window's prompt coming back into the trade.
#include "ClosingTest.h"
#include "QStringPrinter.h"
#include "cash/FinanceCost.h"
#include "cash/FinanceUpdate.h"
#include "common/Globals.h"
#include "common/InternetState.h"
#include "common/Keybox.h"
#include "common/SettingsStore.h"
#include "common/ctlTopBar.h"
#include "common/modForms.h"
#include "controls/datepicker/DatePicker.h"
#include "controls/grid/Grid.h"
#include "results/TradeProfitLoss.h"
#include "setup/Register.h"
#include "setup/frmAddCode.h"
#include "shell/frmAlarm.h"
#include "trade_entry/Register.h"
#include "trade_entry/frmTrade.h"
#include "trade_entry/frmTradeComfirm.h"
#include "trade_view/PriceUpdate.h"

#include "dde/PriceLink.h"
#include "runtime/Format.h"
#include "ui/TestBackend.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace {

constexpr double kFee = 20; // the broker's flat brokerage, in and out

struct Case {
    const char *name;
    const char *instrument;
    bool isShort;
    double leverage; // percent, 0 for none
    double size; // contract size typed, 0 for none
    double qty, open, mark, close;
    const char *right = nullptr; // "Call" or "Put" for an instrument that asks
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// Units the money counts: the quantity, times the contract size where the trade has one.
double Units(const Case &c)
{
    return c.size > 0 ? c.qty * c.size : c.qty;
}

const Case kCases[] = {
    {"ShareLong", "Share", false, 0, 0, 1000, 5, 5.5, 6},
    {"ShareShort", "Share", true, 0, 0, 1000, 5, 5.5, 4.5},
    {"ShareLongLeveraged", "Share", false, 50, 0, 1000, 5, 5.5, 6},
    {"OptionLongCall", "Option", false, 0, 100, 10, 0.25, 0.30, 0.40, "Call"},
    {"WarrantShortCall", "Warrant", true, 0, 0, 1000, 0.50, 0.55, 0.45, "Call"},
    {"CfdLong", "CFD", false, 0, 10, 5, 8400, 8550, 8550},
    {"CfdShortLeveraged", "CFD", true, 10, 10, 3, 8500, 8550, 8400},
    {"FutureLongLeveraged", "Future", false, 5, 50, 2, 6100, 6120, 6150},
    {"FutureShort", "Future", true, 0, 50, 2, 6100, 6120, 6000},
};

class InstrumentMoney : public zvtest::ClosingTest {
protected:
    void SetUp() override
    {
        ClosingTest::SetUp();
        trade_entry::Register();
        setup::Register();
        // A flat 20 including tax, in and out, no clearing fee.
        exec("UPDATE tblBroker SET Percent_Fee = 0, Fee = 20, Min_fee_inc_GST = True, Clearing_House_Fees = 0, "
             "Brokerage_System = 0, Active = True, [Default] = True");
        DefaultBrokerId = broker;
        DefaultSystemId = system;
        DefaultFinanceId = zv::CLng(scalar("SELECT First(Finance_ID) FROM tblFinance"));
        DefaultInstrumentId = Instrument("Share");
        exchange = zv::CLng(scalar("SELECT First(Exchange_ID) FROM tblExchanges"));
        Default_Exchange = exchange;
        askNotes = false;
        InternetState::SetForTest(true);
    }
    void TearDown() override
    {
        Forms::UnloadAll();
        Drain();
        InternetState::SetForTest(std::nullopt);
        ClosingTest::TearDown();
    }

    static void Drain()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    std::int32_t Instrument(const char *name)
    {
        return zv::CLng(scalar("SELECT Instrument_ID FROM tblInstruments WHERE Instrument = ?", {QString(name)}));
    }

    static void Choose(QComboBox *list, const QString &text)
    {
        const int i = list->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        list->setCurrentIndex(i);
        emit list->activated(i);
    }

    static QString Money(double v) { return zv::FormatCurrency(zv::Variant(v), Decimals); }

    // The trade window with the case typed in, as the user fills it.
    frmTrade *Type(const Case &c, const QString &code, const zv::Date &expiry = zv::Date())
    {
        auto *t = qobject_cast<frmTrade *>(Forms::LoadForm(QStringLiteral("frmTrade")));
        if (!t)
            return nullptr;
        Choose(t->cmbInstrument, QString::fromLatin1(c.instrument));
        Choose(t->cmbLongShort, c.isShort ? "Short" : "Long");
        t->txtSecurityCode->setText(code);
        if (c.right) {
            Choose(t->cmbCallPut, QString::fromLatin1(c.right));
            t->txtOptionCode->setText(code + "XYZ");
            t->txtStrike->setText(QStringLiteral("5"));
        }
        if (c.size > 0)
            t->txtNumberofShares->setText(zv::CStr(zv::Variant(c.size)));
        if (expiry.DayNumber() != 0)
            t->dtExpire->SetValue(expiry);
        t->txtPrice->setText(zv::CStr(zv::Variant(c.open)));
        t->txtQty->setText(zv::CStr(zv::Variant(c.qty)));
        if (c.leverage > 0) {
            t->txtLeverage->setText(zv::CStr(zv::Variant(c.leverage)));
            emit t->txtLeverage->KeyUp(Qt::Key_0);
        }
        return t;
    }

    // Saves the typed trade through its confirmation; what the confirmation showed goes to `shown`.
    std::int32_t Save(frmTrade *t, QString *shown = nullptr)
    {
        QTimer::singleShot(0, [shown] {
            if (!IsFormLoaded(QStringLiteral("frmTradeComfirm")))
                return;
            auto *confirm = qobject_cast<frmTradeComfirm *>(LoadedForm.data());
            if (shown)
                *shown = confirm->lblTradeDetails->text();
            confirm->btnSave->click();
        });
        t->btnSave->click();
        Drain();
        return zv::CLng(FieldValue(scalar("SELECT Buy_ID FROM tblBuy ORDER BY Buy_ID DESC")));
    }

    // A code priced from the web, with the contract size the trade will be typed with.
    std::int32_t Code(const QString &code, double size)
    {
        exec("INSERT INTO tblCodes (Code, Company, exchange_ID, Update_Via, contract_size) VALUES (?, ?, ?, 1, ?)",
             {code, code + " Ltd", exchange, size});
        return zv::CLng(scalar("SELECT Code_ID FROM tblCodes WHERE Code = ?", {code}));
    }

    // The portfolio's price update, every quote answering `price`.
    void UpdatePrices(double price)
    {
        trade_view::UpdateHooks hooks;
        hooks.quote = [price](const QString &, std::int32_t) {
            zvquotes::OHLCData q;
            q.dlbClose = price;
            return q;
        };
        zv::dde::PriceLink link;
        const trade_view::UpdateResult r = trade_view::RunPriceUpdate(db(), {}, link, false, hooks);
        EXPECT_EQ(r.EndStatus(), "Update Complete");
    }

    double Ledger(const char *side, const char *link, std::int32_t id)
    {
        return Num(scalar(QStringLiteral("SELECT %1 FROM tblLog WHERE %2 = ?").arg(side, link), {id}));
    }

    std::int32_t exchange = 0;
};

class EachInstrument : public InstrumentMoney, public ::testing::WithParamInterface<Case> {};

TEST_P(EachInstrument, ShownPostedValuedAndClosedAlike)
{
    const Case &c = GetParam();
    const QString code = QStringLiteral("LOT");
    Code(code, c.size);
    const double units = Units(c);
    const double cost = c.open * units;
    const bool leveraged = c.leverage > 0;
    // A leveraged lot pays its margin to the broker, short or long; only an unleveraged short is paid.
    const double cash = !leveraged && c.isShort ? cost - kFee : -((leveraged ? cost * c.leverage / 100 : cost) + kFee);

    frmTrade *t = Type(c, code);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->lblTotal->text(), Money(cash));
    QString shown;
    const std::int32_t id = Save(t, &shown);
    ASSERT_GT(id, 0) << zvtest::LoggedErrors().join("\n").toStdString();
    EXPECT_TRUE(ui->Messages().empty()) << (ui->Messages().empty() ? "" : ui->Messages()[0].text.toStdString());
    EXPECT_TRUE(shown.contains(QStringLiteral("for a total of ") + Money(cash))) << shown.toStdString();
    EXPECT_DOUBLE_EQ(Num(Buy(id, "TotalCost")), cost);
    EXPECT_NEAR(Ledger("Credit", "Trade_IDOpen", id) - Ledger("Debit", "Trade_IDOpen", id), cash, 0.005);

    UpdatePrices(c.mark);
    const double value = c.mark * units;
    EXPECT_DOUBLE_EQ(Num(Buy(id, "tempValue")), value);
    // The open lot's profit in the view, before fees.
    double percent = 0;
    const double open =
        results::TradeProfitLoss(cost, Num(Buy(id, "tempValue")), 0, c.isShort, true, kFee, 0, 0, 0, false, percent);
    EXPECT_NEAR(open, (c.isShort ? -1 : 1) * (c.mark - c.open) * units, 0.005);
    // The finance windows value it alike: a day of the bulk update and the one trade's typed price.
    const std::optional<cash::UpdateTrade> financed = cash::ReadUpdateTrade(db(), id);
    ASSERT_TRUE(financed);
    cash::WriteFinanceDays(db(), *financed, {{zv::Clock::Today(), c.mark}});
    EXPECT_DOUBLE_EQ(Num(scalar("SELECT Total_Trade_Value FROM tblFinance_Log WHERE Trade_ID = ?", {id})), value);
    EXPECT_EQ(cash::StoreCurrentPrice(db(), id, c.mark), std::optional<double>(value));
    const double finance = Num(Buy(id, "Finance_Total"));
    EXPECT_NE(finance, 0);

    const closing::CloseEntry e = Close(id, zv::CStr(zv::Variant(c.qty)), zv::CStr(zv::Variant(c.close)));
    ASSERT_EQ(closing::CheckClose(e, closing::CloseEngine(Decimals), DateFormat).message, "");
    ASSERT_TRUE(closing::SaveClose(e, Decimals).saved) << zvtest::LoggedErrors().join("\n").toStdString();
    const double profit = (c.isShort ? -1 : 1) * (c.close - c.open) * units;
    EXPECT_NEAR(Num(Buy(id, "ProfitLoss")), profit, 0.005);
    // Over the round trip the account gains the profit less the fees paid in and out, with its finance.
    const double closing = Ledger("Credit", "Trade_IDCLose", id) - Ledger("Debit", "Trade_IDCLose", id);
    EXPECT_NEAR(cash + closing, profit - 2 * kFee + finance, 0.005);
}

INSTANTIATE_TEST_SUITE_P(Lots, EachInstrument, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(InstrumentMoney, EveryContractKeepsItsExpiryAndTheAlarmListsIt)
{
    const zv::Date today = zv::Clock::Today();
    struct Contract {
        Case lot;
        const char *code;
        int days; // to expiry, 0 for a lot without one
        const char *kind;
        const char *series; // what tells it from another series of its code
    };
    const Contract contracts[] = {
        {kCases[7], "ESH", 90, "Long Future", "  Qty 2"},
        {kCases[4], "WRT", 191, "Short Call", "  WRTXYZ  Strike $5.00  Qty 1,000"},
        {kCases[3], "OPT", 30, "Long Call", "  OPTXYZ  Strike $5.00  Qty 10"},
        {kCases[5], "CFD", 0, "", ""},
    };
    for (const Contract &k : contracts) {
        Code(QString::fromLatin1(k.code), k.lot.size);
        frmTrade *t = Type(k.lot, QString::fromLatin1(k.code), k.days ? today.AddDays(k.days) : zv::Date());
        ASSERT_TRUE(t);
        EXPECT_EQ(t->dtExpire->isEnabled(), k.days != 0) << k.code;
        const std::int32_t id = Save(t);
        const zv::Variant stored = Buy(id, "ExpireDate");
        if (k.days)
            EXPECT_EQ(zv::CDate(stored).DayNumber(), today.AddDays(k.days).DayNumber()) << k.code;
        else
            EXPECT_TRUE(stored.IsNull()) << k.code;
    }

    Settings().SaveSetting("Settings", "ShowContracts", "200");
    frmAlarm alarms;
    QStringList lines;
    for (int r = 0; r < alarms.grdAlarms->Rows(); ++r)
        lines << alarms.grdAlarms->TextMatrix(r, 0);
    const QString gap(10, QLatin1Char(' '));
    const QString expiring = QString(9, QLatin1Char(' ')) + "Expiring on ";
    auto line = [&](const Contract &k) {
        return k.code + gap + k.kind + k.series + expiring +
               zv::FormatPicture(zv::Variant(today.AddDays(k.days)), DateFormat);
    };
    const int header = int(lines.indexOf("Contracts expiring in the next 200 days"));
    ASSERT_GE(header, 0) << lines.join("\n").toStdString();
    EXPECT_EQ(lines.mid(header + 1), QStringList({line(contracts[2]), line(contracts[0]), line(contracts[1])}));
}

TEST_F(InstrumentMoney, ACodeMadeFromThePromptComesBackIntoTheTrade)
{
    auto *t = qobject_cast<frmTrade *>(Forms::LoadForm(QStringLiteral("frmTrade")));
    ASSERT_TRUE(t);
    Choose(t->cmbInstrument, "CFD");
    Choose(t->cmbLongShort, "Long");
    t->txtSecurityCode->setText(QStringLiteral("XJO"));
    emit t->txtSecurityCode->LostFocus();
    // The editor takes the focus from the price box on its way in: no price is made of that.
    emit t->txtPrice->LostFocus();
    EXPECT_EQ(t->txtPrice->text(), "");

    ASSERT_TRUE(IsFormLoaded(QStringLiteral("frmAddCode")));
    auto *editor = qobject_cast<frmAddCode *>(LoadedForm.data());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->txtCode->text(), "XJO");
    editor->txtCompanyName->setText(QStringLiteral("Index Two Hundred"));
    editor->txtContractsize->setText(QStringLiteral("10"));
    editor->btnSave->click();
    Drain();
    EXPECT_FALSE(IsFormLoaded(QStringLiteral("frmAddCode")));
    EXPECT_TRUE(ui->Messages().empty()) << (ui->Messages().empty() ? "" : ui->Messages()[0].text.toStdString());

    EXPECT_EQ(t->txtNumberofShares->text(), "10");
    EXPECT_EQ(t->TopBar->Caption(), "Enter Trade: Index Two Hundred");
    t->txtPrice->setText(QStringLiteral("8400"));
    t->txtQty->setText(QStringLiteral("5"));
    EXPECT_EQ(t->lblPremium->text(), Money(-8400.0 * 5 * 10));
}

} // namespace
