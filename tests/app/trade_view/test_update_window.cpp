// "Update Portfolio" on the trade view: the status line, the rebuild, the alerts after the update, the
// progress dialog's Cancel and a view that cannot be closed while a slow reply is awaited.
#include "FakeLinkServer.h"
#include "TradeViewTest.h"

#include "common/Globals.h"
#include "common/InternetState.h"
#include "common/StopAlerts.h"
#include "dde/PriceLink.h"
#include "ui/TestBackend.h"

#include <QApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <functional>

using namespace zvtest;

namespace {

// The main window's status line as the view reaches it by name.
class MainStandIn : public QWidget {
    Q_OBJECT
public:
    // Entering under the name "mdiMain" is what lets the view find this widget, and Q_INVOKABLE
    // lets it call SetPanelText by name without knowing the class.
    MainStandIn() { Forms::Enter(this, QStringLiteral("mdiMain")); }
    Q_INVOKABLE void SetPanelText(int number, const QString &text)
    {
        // Texts are kept in the order they arrive, so last() is the status the user is left with
        // and contains() finds a passing one.
        if (number == 6)
            panel6 << text;
    }
    QStringList panel6;
};

// One record serves both ways of raising an alert, so a test can count them together and tell them
// apart by the trade number.
struct Alert {
    QString text, title;
    int trade, duration, picture;
    bool updating; // an update was running when it rose
};
std::vector<Alert> alerts;
// A QPointer turns null when the view is deleted, so an alert raised later does not touch a dead
// view. A test that leaves it unset always records updating as false.
QPointer<frmViewTrade> updatingView;

class AlertStandIn : public QWidget {
    Q_OBJECT
public:
    AlertStandIn() { Forms::Enter(this, QStringLiteral("frmAlert")); }
    Q_INVOKABLE void DisplayAlert(const QString &text, const QString &title, std::int32_t trade, std::int16_t duration,
                                  std::int32_t picture)
    {
        // The view is asked at the moment of the call; asking after the click has returned would
        // say nothing about when the alert rose.
        alerts.push_back({text, title, trade, duration, picture, updatingView && updatingView->Updating()});
    }
    Q_INVOKABLE void DisplayStopList(const QString &text, const QString &title, std::int16_t duration)
    {
        alerts.push_back({text, title, -2, duration, 1, updatingView && updatingView->Updating()});
    }
};

class UpdateViewTest : public TradeViewTest {
protected:
    void SetUp() override
    {
        TradeViewTest::SetUp();
        // The feed is a member, so it is already built when SetUp runs. Without a listening feed
        // the priced cases could not work, hence the ASSERT.
        ASSERT_TRUE(feed.isListening());
        alerts.clear();
        // The factories must be registered before LoadForm asks for the main window by name.
        Forms::registerForm("mdiMain", [] { return new MainStandIn; });
        Forms::registerForm("frmAlert", [] { return new AlertStandIn; });
        main = static_cast<MainStandIn *>(Forms::LoadForm("mdiMain"));
        // With "1" the update starts without its introductory message. The tests that set "0" see
        // that message first and queue a reply for it.
        AppRegistry->SaveSetting("Messages", "Update", "1");
        // These settings decide what the view asks the feed for: program BDA, topic VAL, and the
        // item pattern with BHP for the code and B for the bid gives "BHP_B", the item given a
        // value at the end of SetUp. Change one and the other has to follow.
        const struct {
            const char *key, *value;
        } dde[] = {{"DDEProgram", "BDA|VAL"},
                   {"DDEItemStock", "[code]_[topic]"},
                   {"DDEItemOptions", "[code]_[topic]"},
                   {"DDEBid", "B"},
                   {"DDELast", "L"},
                   {"Divide", "0"}};
        for (const auto &d : dde)
            AppRegistry->SaveSetting("DDESettings", d.key, d.value);
        // Three open BHP share lots priced over the link, 100 each, the middle one stopped at 10.
        exec("UPDATE tblCodes SET Update_Via = 0 WHERE Code_ID = ?", {zv::Variant(int(bhp))});
        // The lots are long, so a price of 9.5 lies past a stop of 10.
        exec("UPDATE tblBuy SET Instrument_ID = 2, Long = True, Short = False, Opening_Qty = 100");
        exec("UPDATE tblBuy SET intStopLoss = 10 WHERE Buy_ID = ?", {zv::Variant(int(l3))});
        Notifications = true;
        feed.setValue("VAL", "BHP_B", "9.5");
    }
    void TearDown() override
    {
        Forms::unregisterForm("frmAlert");
        Forms::unregisterForm("mdiMain");
        // Notifications is a global and would stay on for the tests that follow.
        Notifications = false;
        TradeViewTest::TearDown();
    }

    // Reads the stored price from the table rather than from the view. A lot that was not priced
    // reads as 0.
    double Price(long id)
    {
        return zv::CDbl(FieldValue(scalar("SELECT tempPrice FROM tblBuy WHERE Buy_ID = ?", {zv::Variant(int(id))})));
    }

    // Runs `action` once, while the feed holds back its answer to the first request.
    void WhileTheFirstReplyIsAwaited(std::function<void()> action)
    {
        // Must be called before the update is started. The held-back reply keeps the update
        // waiting, and the action runs inside that wait.
        feed.setAnswer("VAL", "BHP_B", {LinkAnswer::Value, "9.5", 150});
        // The action is captured by value because the handler stays with the feed after this
        // method has returned. The request being answered is already in the list, so a size of 1
        // means the first.
        feed.onRequest = [this, action] {
            if (feed.requests().size() == 1)
                action();
        };
    }

    // Listens under the same program name that SetUp writes into DDEProgram; with different names
    // no request would arrive.
    FakeLinkServer feed{zv::dde::ServerPath("BDA")};
    MainStandIn *main = nullptr;
};

} // namespace

TEST_F(UpdateViewTest, PricesRebuildsAndRaisesTheAlertsOnceTheUpdateHasEnded)
{
    AppRegistry->SaveSetting("Messages", "Update", "0");
    // Replies are queued before the click, since the message is asked for while the click is still
    // running.
    ui->Reply(zv::ui::result::OK);
    RecordingView *view = Open();
    updatingView = view;
    // Opening the view builds it too, so the list is emptied to count only the build that the
    // update causes.
    view->builds.clear();
    view->cmdUpdate_Click();

    EXPECT_TRUE(ui->Messages().front().text.startsWith("For more information about using the update function"));
    EXPECT_DOUBLE_EQ(Price(l1), 9.5);
    EXPECT_DOUBLE_EQ(Price(l3), 9.5);
    EXPECT_DOUBLE_EQ(Price(l5), 9.5);
    EXPECT_TRUE(main->panel6.contains("Updating Trade 3 of 3"));
    EXPECT_EQ(main->panel6.last(), "Update Complete");
    ASSERT_EQ(view->builds.size(), 1u); // rebuilt
    EXPECT_EQ(view->builds[0].what, "lots");
    EXPECT_TRUE(view->cmdUpdate->isEnabled());
    EXPECT_TRUE(view->cmdClose->isEnabled());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, "Your trade for 100 BHP Share has hit your stop loss");
    EXPECT_EQ(alerts[0].title, "A Stop Loss Was Triggered!");
    // The three lots have the same price, but only this one has a stop, so it alone raises an
    // alert.
    EXPECT_EQ(alerts[0].trade, l3);
    EXPECT_EQ(alerts[0].duration, 5000);
    EXPECT_EQ(alerts[0].picture, 1);
    EXPECT_FALSE(alerts[0].updating);
    EXPECT_TRUE(LoggedErrors().isEmpty());
}

TEST_F(UpdateViewTest, WithoutAFeedTheUserIsToldAndTheStatusCountsTheLotsNotPriced)
{
    // Closed only now because SetUp insists on a listening feed.
    feed.close();
    AppRegistry->SaveSetting("DDESettings", "DDELast", "");
    // More replies than the two messages expected, so a message too many shows up in the count
    // below instead of finding no reply.
    ui->Reply(zv::ui::result::OK).Reply(zv::ui::result::OK).Reply(zv::ui::result::OK).Reply(zv::ui::result::OK);
    RecordingView *view = Open();
    view->cmdUpdate_Click();
    // The three lots are of one code: its one request tells once, then the end.
    ASSERT_EQ(ui->Messages().size(), 2u);
    EXPECT_TRUE(ui->Messages()[0].text.startsWith("There was no DDE connection available."));
    EXPECT_TRUE(ui->Messages()[0].text.endsWith("visible at the bottom right in the status bar."));
    EXPECT_TRUE(main->panel6.contains("No DDE connection"));
    // The lots are counted and not the requests: one code failed once, yet 3 of 3 trades are
    // without a price.
    EXPECT_EQ(main->panel6.last(), "Update Complete (3 of 3 trades not priced: 3 without a DDE price)");
    // The panel may cut it; the message at the end names the code and its reason.
    EXPECT_EQ(ui->Messages()[1].text,
              "Update Complete (3 of 3 trades not priced)\n3 without a DDE price: BHP: No DDE connection");
    EXPECT_EQ(ui->Messages()[1].caption, "Update Portfolio");
    // The stop of 10 is still set on one lot; a missing price must not be taken for a price of 0,
    // which would lie past it.
    EXPECT_TRUE(alerts.empty()); // no price, no stop hit
}

TEST_F(UpdateViewTest, ManyStopsCrossedGiveOneAlertAndStayMarkedUntilTheNextUpdate)
{
    // 67 lots past their stop of 10 at 9.50: the three of the fixture and 64 more.
    exec("UPDATE tblBuy SET intStopLoss = 10");
    // 3 + 64 gives the 67 expected in the alert and among the marked lots.
    for (int i = 0; i < 64; ++i)
        exec("INSERT INTO tblBuy (Code_ID, Instrument_ID, TradeOpen, Long, Short, Opening_Qty, intStopLoss, BuyDate) "
             "VALUES (?, 2, True, True, False, 100, 10, ?)",
             {zv::Variant(int(bhp)), zv::Variant(zv::Date::FromYMD(2024, 6, 3))});
    AppRegistry->SaveSetting("Messages", "Update", "0");
    ui->Reply(zv::ui::result::OK);
    RecordingView *view = Open();
    view->cmdUpdate_Click();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, "67 of your trades have hit their stop loss");
    EXPECT_EQ(alerts[0].title, "Stop Losses Were Triggered!");
    EXPECT_EQ(alerts[0].trade, -2); // the list, not one trade
    // The marks are kept under the path of the portfolio, so another path finds none.
    const auto marked = stop_alerts::Of(Globals::Portfolio().Path());
    EXPECT_EQ(marked->size(), 67);
    EXPECT_TRUE(marked->contains(l3));
    EXPECT_TRUE(stop_alerts::Of("another portfolio")->isEmpty());

    // The next update without a stop crossed leaves none marked.
    feed.setValue("VAL", "BHP_B", "12");
    // Only SetUp empties this list, so the alert of the first update has to be removed by hand.
    alerts.clear();
    // The message setting is still "0", so the second update shows its introduction again and
    // needs its own reply.
    ui->Reply(zv::ui::result::OK);
    view->cmdUpdate_Click();
    EXPECT_TRUE(alerts.empty());
    // Asked for anew, as the earlier result belongs to the first update. At 12 the long lots are
    // above their stop of 10.
    EXPECT_TRUE(stop_alerts::Of(Globals::Portfolio().Path())->isEmpty());
}

TEST_F(UpdateViewTest, WithoutInternetTheUserIsToldOnceAndNoWebQuoteIsAwaited)
{
    // Moves the code from the price link to the web, so the lots depend on the internet
    // connection.
    exec("UPDATE tblCodes SET Update_Via = 1 WHERE Code_ID = ?", {zv::Variant(int(bhp))});
    InternetState::SetForTest(false);
    ui->Reply(zv::ui::result::OK).Reply(zv::ui::result::OK);
    RecordingView *view = Open();
    view->cmdUpdate_Click();
    // The forced state is lifted straight after the click, before an ASSERT could leave the test
    // and pass it on to the next.
    InternetState::SetForTest(std::nullopt);
    ASSERT_EQ(ui->Messages().size(), 2u); // once for the three lots, then the end
    EXPECT_EQ(ui->Messages()[0].text, "No internet connection available for price updates.");
    EXPECT_EQ(main->panel6.last(), "Update Complete (3 of 3 trades not priced: no internet connection)");
    EXPECT_EQ(ui->Messages()[1].text, "Update Complete (3 of 3 trades not priced)\n3 not asked for: no internet "
                                      "connection");
    EXPECT_DOUBLE_EQ(Price(l1), 0);
}

TEST_F(UpdateViewTest, TheViewCannotBeClosedWhileASlowReplyIsAwaited)
{
    RecordingView *view = Open();
    QPointer<RecordingView> guard(view);
    // Each starts at the opposite of what is expected, so the test also fails if the action never
    // runs.
    bool busy = false, buttons = true, dialog = false;
    WhileTheFirstReplyIsAwaited([&] {
        busy = view->Updating();
        buttons = view->cmdUpdate->isEnabled() || view->cmdClose->isEnabled();
        // The dialog is found among the top-level windows, by its type and its label.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QProgressDialog *>(w); d && d->isVisible())
                dialog = d->labelText().startsWith("Updating Trade 1 of 3");
        // Three ways of closing are tried: the button's handler, the widget's own close and the
        // unloading of the form.
        view->cmdClose_Click();
        view->close();
        Forms::Unload(view);
    });
    view->cmdUpdate_Click();
    // A deletion that was only posted would be carried out here, so the guard is checked after it.
    TradeViewTest::Drain();
    // An ASSERT, since the lines below use the view through its plain pointer.
    ASSERT_TRUE(guard);
    EXPECT_TRUE(busy);
    EXPECT_FALSE(buttons);
    EXPECT_TRUE(dialog);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(Forms::Loaded().contains(view));
    EXPECT_EQ(main->panel6.last(), "Update Complete");
    // Once it has ended the view closes as before.
    view->cmdClose_Click();
    TradeViewTest::Drain();
    EXPECT_FALSE(guard);
}

TEST_F(UpdateViewTest, CancelEndsTheUpdateAfterTheLotInHandAndTheViewIsRebuilt)
{
    // The lot in hand prices every lot of its code; a lot of another code is not reached.
    exec("UPDATE tblCodes SET Update_Via = 0 WHERE Code_ID = ?", {zv::Variant(int(cba))});
    // This leaves l1 and l5 on BHP and puts l3 alone on CBA.
    exec("UPDATE tblBuy SET Code_ID = ? WHERE Buy_ID = ?", {zv::Variant(int(cba)), zv::Variant(int(l3))});
    // CBA does have a price to give, so a price of 0 for l3 shows that it was not reached, not
    // that the feed had nothing.
    feed.setValue("VAL", "CBA_B", "7.5");
    RecordingView *view = Open();
    view->builds.clear();
    WhileTheFirstReplyIsAwaited([] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QProgressDialog *>(w))
                d->cancel();
    });
    view->cmdUpdate_Click();
    EXPECT_DOUBLE_EQ(Price(l1), 9.5);
    EXPECT_DOUBLE_EQ(Price(l5), 9.5);
    EXPECT_EQ(Price(l3), 0);
    // The count is of lots gone through, not of lots priced: the first lot's request also priced
    // l5, yet it says 1 of 3.
    EXPECT_EQ(main->panel6.last(), "Update Cancelled (1 of 3 trades updated)");
    EXPECT_EQ(view->builds.size(), 1u);
    EXPECT_TRUE(view->cmdUpdate->isEnabled());
    // l3 is the lot with the stop, and without a price it cannot cross it.
    EXPECT_TRUE(alerts.empty());
}

#include "test_update_window.moc"
