#include "AppEnvironment.h"
#include "common/Globals.h"
#include "common/modForms.h"
#include "db/Connection.h"
#include "schema/clsNewDB.h"
#include "shell/frmAlert.h"
#include "ui/TestBackend.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>

// The close window of another area; it answers ShowDetails by name.
class FakeCloseTrade : public QWidget {
    Q_OBJECT
public:
    // Entered under the real window's name, so that IsFormLoaded finds this one when asked for it.
    FakeCloseTrade() { Forms::Enter(this, QStringLiteral("frmCloseTrade")); }
    // Q_INVOKABLE lets the method be called by its name without knowing this class. It keeps the
    // id, and 0 in shownFor means no call came.
    Q_INVOKABLE void ShowDetails(int Trade_ID) { shownFor = Trade_ID; }
    int shownFor = 0;
};

// The trade view, as the alert for many lots reaches it.
class FakeViewTrade : public QWidget {
    Q_OBJECT
public:
    FakeViewTrade() { Forms::Enter(this, QStringLiteral("frmViewTrade")); }
    // Counts its calls, so that a test can tell one call from two.
    Q_INVOKABLE void ShowMarkedLots() { ++shown; }
    int shown = 0;
};

namespace {

class AlertTest : public testing::Test {
protected:
    void SetUp() override
    {
        // AlertCount is static and outlives a test; without the reset, alerts of an earlier test
        // would still count here.
        frmAlert::AlertCount = 0;
        Notifications_Close = false;
    }
    void TearDown() override
    {
        Forms::UnloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Notifications_Close = false;
    }

    // Raises an alert with the stop loss wording. The alert can delete itself once events run, so
    // callers that wait keep the result in a QPointer.
    frmAlert *show(std::int32_t id = 7, std::int16_t duration = 5000)
    {
        auto *a = new frmAlert();
        a->DisplayAlert(QStringLiteral("Your trade for 1,000 XYZ Shares has hit your stop loss"),
                        QStringLiteral("A Stop Loss Was Triggered"), id, duration, 1);
        return a;
    }

    // The opening timer runs while the card grows and stops at full height. The alert must still
    // exist when this is called.
    static bool risen(frmAlert *a) { return !a->tmrOpen.isActive(); }

    zvtest::AppEnvironment env;
    zv::ui::TestBackend ui;
};

} // namespace

// Each card, once open, as a rectangle in twips: its slot's bottom edge and the open height above it.
QRect OpenCard(const frmAlert *a)
{
    // A card just shown is still low, so its present height would hide an overlap to come. Its
    // bottom edge stays put while it rises, so the final rectangle can be worked out from there.
    const int bottom = a->TopTwips() + a->HeightTwips();
    return QRect(a->LeftTwips(), bottom - 2480, a->WidthTwips(), 2480);
}

TEST_F(AlertTest, AlertsStandInTheSlotsTheScreenHoldsAndNeverLieOverEachOther)
{
    const QRect usable = QGuiApplication::primaryScreen()->availableGeometry();
    // Alerts are placed in twips and Qt reports pixels, so the usable area is converted before the
    // two are compared.
    const QRect screen(usable.x() * frmAlert::TwipsPerPixel, usable.y() * frmAlert::TwipsPerPixel,
                       usable.width() * frmAlert::TwipsPerPixel, usable.height() * frmAlert::TwipsPerPixel);
    // The test screen is 800 pixels high: 12,000 twips hold four cards of 2,550 (10,200), not five (12,750).
    ASSERT_EQ(usable.height(), 800);
    EXPECT_EQ(frmAlert::SlotsOnScreen(), 4);
    QList<QPointer<frmAlert>> alerts;
    // Ids 100 to 106 go into four slots: 104, 105 and 106 push out 100, 101 and 102, which leaves
    // 103 to 106.
    for (int i = 0; i < 7; ++i)
        alerts << show(100 + i);
    // Alerts pushed out are deleted only when this event is handled; after it their QPointers are
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The newest four are up, the last three in the slots the oldest gave up; the three before them have gone.
    QList<frmAlert *> up;
    for (const QPointer<frmAlert> &a : alerts)
        if (a && a->isVisible())
            up << a;
    ASSERT_EQ(up.size(), 4);
    EXPECT_EQ(up[0]->TradeId(), 103);
    EXPECT_EQ(up[3]->TradeId(), 106);
    EXPECT_EQ(frmAlert::AlertCount, 4);
    for (int i = 0; i < up.size(); ++i) {
        EXPECT_TRUE(screen.contains(OpenCard(up[i]))) << i;
        for (int j = i + 1; j < up.size(); ++j)
            EXPECT_FALSE(OpenCard(up[i]).intersects(OpenCard(up[j]))) << i << " " << j;
        // QRect::right() is one less than x plus width, so the 1 restores the true edge; cards
        // stand 100 twips inside it.
        EXPECT_EQ(up[i]->LeftTwips() + up[i]->WidthTwips(), screen.right() + 1 - 100);
    }
    // Slot 1 sits on the bottom of the usable area, each next one a card and a gap higher.
    QList<int> taken;
    for (const frmAlert *a : up)
        taken << a->Slot();
    // The list is in order of creation, and the newer alerts sit in reused slots, so the numbers
    // are sorted before the comparison.
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken, QList<int>({1, 2, 3, 4}));
    EXPECT_TRUE(up[0]->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(up[0]->findChild<QLabel *>("imgStop")->isHidden());
    EXPECT_TRUE(up[0]->findChild<QLabel *>("imgProfit")->isHidden());
}

TEST_F(AlertTest, RisesToItsFullHeightAndStaysWithoutAutoClose)
{
    // Auto-close is off, so no duration may close the card. Earlier cards stay up, but three
    // alerts fit in the four slots and none is pushed out.
    for (std::int16_t duration : {std::int16_t(5000), std::int16_t(1), std::int16_t(0)}) {
        QPointer<frmAlert> a = show(7, duration);
        const int bottom = a->TopTwips() + a->HeightTwips();
        ASSERT_TRUE(QTest::qWaitFor([&] { return risen(a); }, 30000));
        // Grows in steps of 30 twips from 200 until it reaches the open height.
        EXPECT_GE(a->HeightTwips(), frmAlert::OpenClientHeight);
        // The last step may pass the open height, but by less than one step of 30.
        EXPECT_LT(a->HeightTwips(), frmAlert::OpenClientHeight + 30);
        EXPECT_EQ(a->TopTwips() + a->HeightTwips(), bottom);
        // Longer than the duration of 1, so a closing timer started by mistake would show by now.
        QTest::qWait(50);
        EXPECT_FALSE(a.isNull());
        EXPECT_FALSE(a->tmrAlert.isActive());
        EXPECT_FALSE(a->tmrClose.isActive());
    }
}

TEST_F(AlertTest, AutoCloseSlidesDownAfterTheDurationAndFreesTheSlot)
{
    Notifications_Close = true;
    // Rise, a wait of 20 and the slide all have to finish before the pointer turns null; the 30
    // seconds are only an upper limit.
    QPointer<frmAlert> a = show(7, 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.isNull(); }, 30000));
    EXPECT_EQ(frmAlert::AlertCount, 0);
    // Auto-close with a Duration of 0 still stays.
    QPointer<frmAlert> b = show(7, 0);
    // Slot 1 again shows that the first alert gave its place back.
    EXPECT_EQ(b->Slot(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return risen(b); }, 30000));
    QTest::qWait(50);
    EXPECT_FALSE(b.isNull());
}

TEST_F(AlertTest, TestAlertLinkAnswersWithAMessageAndSlidesAway)
{
    // An id of -1 stands for no trade: the link answers with a message box instead of opening the
    // close window. The reply must be queued before the click, because the box comes up during it.
    QPointer<frmAlert> a = show(-1);
    ui.Reply(zv::ui::result::OK);
    QTest::mouseClick(a->findChild<QLabel *>("lblViewTrade"), Qt::LeftButton);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Last().text, QStringLiteral("Testing Notifications"));
    EXPECT_EQ(ui.Last().title, QStringLiteral("Zorvane"));
    EXPECT_EQ(ui.Last().icon, zv::ui::icon::Information);
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.isNull(); }, 30000));
    EXPECT_EQ(frmAlert::AlertCount, 0);
}

TEST_F(AlertTest, AnAlertClosedWhileRisingGoesAwayOnABusyMachine)
{
    // With a duration of 0 and auto-close off, only the click can take this card away. It is
    // clicked before any event pass has let it grow.
    QPointer<frmAlert> a = show(7, 0);
    QTest::mouseClick(a->findChild<QLabel *>("lblContinue"), Qt::LeftButton);
    // Every pass of the event loop comes late, so each due timer fires once a pass.
    for (int pass = 0; pass < 400 && !a.isNull(); ++pass) {
        QThread::msleep(20);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(a.isNull());
}

TEST_F(AlertTest, CloseTradeLinkOpensTheCloseWindowOnTheTrade)
{
    Forms::registerForm(QStringLiteral("frmCloseTrade"), [] { return new FakeCloseTrade(); });
    QPointer<frmAlert> a = show(42);
    // lblContinue only starts the slide. The first alert is closing after that, so a second one is
    // raised for the link that opens the window.
    QTest::mouseClick(a->findChild<QLabel *>("lblContinue"), Qt::LeftButton);
    EXPECT_TRUE(a->tmrClose.isActive());
    QPointer<frmAlert> b = show(42);
    QTest::mouseClick(b->findChild<QLabel *>("lblViewTrade"), Qt::LeftButton);
    ASSERT_TRUE(IsFormLoaded(QStringLiteral("frmCloseTrade")));
    EXPECT_TRUE(LoadedForm->isVisible());
    EXPECT_EQ(static_cast<FakeCloseTrade *>(LoadedForm.data())->shownFor, 42);
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_TRUE(b->tmrClose.isActive());
    Forms::unregisterForm(QStringLiteral("frmCloseTrade"));
}

// This form of alert carries no trade id; its link has its own text and calls ShowMarkedLots,
// exactly once.
TEST_F(AlertTest, TheAlertForManyLotsOpensTheirListInTheTradeView)
{
    Forms::registerForm(QStringLiteral("frmViewTrade"), [] { return new FakeViewTrade(); });
    QPointer<frmAlert> a = new frmAlert();
    a->DisplayStopList(QStringLiteral("67 of your trades have hit their stop loss"),
                       QStringLiteral("Stop Losses Were Triggered!"), 5000);
    auto *link = a->findChild<QLabel *>("lblViewTrade");
    EXPECT_EQ(link->text(), "Show the Trades...");
    EXPECT_FALSE(a->findChild<QLabel *>("imgStop")->isHidden());
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_TRUE(IsFormLoaded(QStringLiteral("frmViewTrade")));
    EXPECT_EQ(static_cast<FakeViewTrade *>(LoadedForm.data())->shown, 1);
    EXPECT_TRUE(LoadedForm->isVisible());
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_TRUE(a->tmrClose.isActive());
    Forms::unregisterForm(QStringLiteral("frmViewTrade"));
}

// The trade closed or deleted since its notice came up: the link says so and opens nothing.
TEST_F(AlertTest, CloseTradeLinkOfATradeClosedOrDeletedSinceSaysSo)
{
    // The link can look a trade up only with a portfolio open, so this test makes a real one:
    // trade 1 is open, trade 2 is closed and trade 3 has no row.
    const QString path = env.file(QStringLiteral("Alerts.zvd"));
    auto newDB = zv::com::ComPtr<clsNewDB>::Attach(new clsNewDB());
    ASSERT_EQ(newDB->CreateMDB(path), 0);
    PortfolioConnection = std::make_unique<zv::db::Connection>();
    PortfolioConnection->Open(path);
    PortfolioConnection->Execute(QStringLiteral("INSERT INTO tblBuy (Buy_ID, Code_ID, TradeOpen) VALUES (1, 1, True)"));
    PortfolioConnection->Execute(
        QStringLiteral("INSERT INTO tblBuy (Buy_ID, Code_ID, TradeOpen) VALUES (2, 1, False)"));
    Forms::registerForm(QStringLiteral("frmCloseTrade"), [] { return new FakeCloseTrade(); });
    const struct {
        std::int32_t id;
        QString message; // "": the close window opens
    } cases[] = {
        {1, ""},
        {2, "This trade has already been closed."},
        {3, "This trade has been deleted in another window."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        // Drops the messages of the previous case, so that the counts below belong to this one.
        ui.Clear();
        ui.Reply(zv::ui::result::OK);
        QPointer<frmAlert> a = show(c.id);
        QTest::mouseClick(a->findChild<QLabel *>("lblViewTrade"), Qt::LeftButton);
        EXPECT_EQ(IsFormLoaded(QStringLiteral("frmCloseTrade")), c.message.isEmpty());
        if (c.message.isEmpty()) {
            EXPECT_TRUE(ui.Messages().empty());
        } else {
            ASSERT_EQ(ui.Messages().size(), 1u);
            EXPECT_EQ(ui.Messages()[0].text, c.message);
        }
        // The window opened for trade 1 must be gone before the next case, or IsFormLoaded would
        // still find it there.
        Forms::UnloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Forms::unregisterForm(QStringLiteral("frmCloseTrade"));
    // TearDown does not close the connection, and left open it would make the links of later tests
    // look their trades up in this database.
    PortfolioConnection.reset();
}

#include "test_frmAlert.moc"
