// The exercise and expiry window and the split window on a real portfolio, opened by name as the
// trade view's menu opens them.
#include "ClosingWindowTest.h"
#include "closing/Register.h"
#include "closing/frmExerciseExpire.h"
#include "closing/frmSplit.h"
#include "common/Keybox.h"
#include "common/faces/frmExerciseExpireFace.h"
#include "common/faces/frmSplitFace.h"
#include "common/modForms.h"
#include "common/modWindows.h"
#include "runtime/Clock.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Opens the two windows through their faces, works their widgets directly and checks both what
// they show and what reaches the database. The fixture gives every test one option lot and one
// share lot, whose ids sit in the members that the openers read. An opener calls the face's Open
// first and then fetches the window by its form name, so a test holds the same window the face
// filled. Questions are asked while Save is being handled, so the reply has to be queued before
// the click is emitted.
class CorporateWindows : public zvtest::ClosingWindowTest {
protected:
    void SetUp() override
    {
        ClosingWindowTest::SetUp();
        option = AddLot({.qty = 10, .price = 0.25, .instrument = 1});
        // These columns make the lot a call over 100 shares a contract: 10 contracts at 0.25 cost
        // 10 x 100 x 0.25 = 250. The strike and expiry date set here are the source of the amounts
        // and the date text expected in the tests below.
        exec("UPDATE tblBuy SET SharesinOption = 100, TotalCost = 250, Strike = 12.5, OptionCode = 'ABCXY9', "
             "ExpireDate = '2024-03-28', Call = True WHERE Buy_ID = ?",
             {option});
        share = AddLot({.qty = 1000, .price = 5});
    }
    // Reads the option member at the time of the call, so a test that replaces the lot only has to
    // store the new id there. The cast gives null if the form found under that name is of another
    // class.
    frmExerciseExpire *Exercise(frmExerciseExpireFace::Mode mode)
    {
        frmExerciseExpireFace::Open(option, mode, "frmViewTrade", "mnuCloseItem_Click");
        return qobject_cast<frmExerciseExpire *>(Forms::LoadForm(frmExerciseExpireFace::Name));
    }
    frmSplit *Split()
    {
        frmSplitFace::Open(share, "frmViewTrade", "mnuCorporate_Click");
        return qobject_cast<frmSplit *>(Forms::LoadForm(frmSplitFace::Name));
    }
    // Buy_ID of each lot in tblBuy, filled afresh by SetUp.
    std::int32_t option = 0, share = 0;
};

TEST_F(CorporateWindows, ExerciseFrameShowsTheLot)
{
    frmExerciseExpire *w = Exercise(frmExerciseExpireFace::LongCall);
    ASSERT_NE(w, nullptr);
    // The frames are indexed by kind of closing: a long call shows frame 1, while an expiry shows
    // frame 0.
    EXPECT_TRUE(w->fraMode[1]->isVisible());
    EXPECT_FALSE(w->fraMode[0]->isVisible());
    EXPECT_FALSE(w->picHolder->isVisible());
    EXPECT_EQ(w->lblStrikePrice[1]->text(), "$12.50");
    // The quantity is in shares, not contracts: 10 x 100 = 1,000, and at the 12.50 strike that
    // makes the 12,500.00 below. The exercise box stays in contracts, hence 10.
    EXPECT_EQ(w->lblQty[1]->text(), "1,000");
    EXPECT_EQ(w->lblTotalPurchasePrice[1]->text(), "$12,500.00");
    EXPECT_EQ(w->txtExerciseQty[1]->text(), "10");
    EXPECT_EQ(w->lblCode->text(), "BHP");

    // The same mode chosen again reloads the lot.
    w->txtExerciseQty[1]->setText("4");
    // Open acts on the window already loaded, so w stays valid and the typed 4 is overwritten with
    // the lot's 10.
    frmExerciseExpireFace::Open(option, frmExerciseExpireFace::LongCall, "frmViewTrade", "mnuCloseItem_Click");
    EXPECT_EQ(w->txtExerciseQty[1]->text(), "10");
}

TEST_F(CorporateWindows, ExerciseSavesWithItsFeesAndUnloads)
{
    frmExerciseExpire *w = Exercise(frmExerciseExpireFace::LongCall);
    w->txtExerciseQty[1]->setText("3");
    w->txtBrokerage->setText("11");
    // Setting the text does not move the focus, so the signal that triggers the tax split is
    // emitted by hand. The typed 11 includes tax: one eleventh, 1.00, is tax and 10.00 is the fee.
    emit w->txtBrokerage->LostFocus();
    EXPECT_EQ(w->txtBrokerageEX->text(), "10.00");
    EXPECT_EQ(w->txtBrokerageGST->text(), "1.00");
    EXPECT_EQ(w->lblTotalBrokerage->text(), "11.00");
    ui->Reply(zv::ui::result::Yes);
    emit w->btnSave->clicked();
    EXPECT_EQ(ui->Requests().back().text, "You have selected 28/03/2024 as the exercise date. Is this correct?");
    EXPECT_FALSE(IsFormLoaded(frmExerciseExpireFace::Name));
    // Three of the ten contracts are recorded as closed on the lot's own row, and the fee is
    // stored with its tax included.
    EXPECT_DOUBLE_EQ(Num(Buy(option, "Closing_Qty")), 3);
    EXPECT_DOUBLE_EQ(Num(Buy(option, "BrokerageOut")), 11);
}

TEST_F(CorporateWindows, NoToTheDateQuestionLeavesEverything)
{
    frmExerciseExpire *w = Exercise(frmExerciseExpireFace::Expired);
    EXPECT_TRUE(w->fraMode[0]->isVisible());
    ui->Reply(zv::ui::result::No);
    emit w->btnSave->clicked();
    EXPECT_EQ(ui->Requests().back().text, "You have selected 28/03/2024 as the expiry date. Is this correct?");
    EXPECT_TRUE(IsFormLoaded(frmExerciseExpireFace::Name));
    EXPECT_TRUE(zv::CBool(Buy(option, "TradeOpen")));
}

// A date more than seven days ahead is asked about, as on trade entry; No leaves the lot open.
TEST_F(CorporateWindows, ADateFarAheadIsAskedAboutFirst)
{
    // The limit is tested from both sides: 8 days ahead brings the extra question, exactly 7 does
    // not. The 30 day case takes the exercise path instead of the expiry one.
    const struct {
        frmExerciseExpireFace::Mode mode;
        int daysBeforeExpiry;
        bool asked;
    } cases[] = {
        {frmExerciseExpireFace::Expired, 8, true},
        {frmExerciseExpireFace::Expired, 7, false},
        {frmExerciseExpireFace::LongCall, 30, true},
    };
    const QString question = "The date you have selected is more than seven days in the future. If you're sure this "
                             "is correct then let me know as I would also like some inside info.\r\n\r\nDo you wish "
                             "to contine?";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.daysBeforeExpiry);
        // The lot's expiry stays put and today moves: 8 days before 28 March 2024 is 20 March.
        zv::Clock::SetFixed(zv::Date::FromYMD(2024, 3, 28).AddDays(-c.daysBeforeExpiry));
        frmExerciseExpire *w = Exercise(c.mode);
        ui->Clear();
        // No stops the save at whichever question comes first, so there is exactly one request in
        // every case and the lot is still open for the next one.
        ui->Reply(zv::ui::result::No);
        emit w->btnSave->clicked();
        ASSERT_EQ(ui->Requests().size(), 1u);
        // When the far date is not asked about, the single request must be some other text, so the
        // comparison has to come out false.
        EXPECT_EQ(ui->Requests().back().text == question, c.asked);
        EXPECT_TRUE(zv::CBool(Buy(option, "TradeOpen")));
        Forms::Unload(w);
    }
}

// A count or fee its column cannot hold is named and nothing is asked or written.
// An option deleted, closed or consolidated in another window while this one is open on it: Save says so
// before it asks about the date, stores nothing, logs nothing and closes the window.
TEST_F(CorporateWindows, ALotDeletedOrClosedMeanwhileIsSaidPlainlyAndNothingIsStored)
{
    const struct {
        frmExerciseExpireFace::Mode mode;
        const char *change;
        QString message;
    } cases[] = {
        {frmExerciseExpireFace::Expired, "DELETE FROM tblBuy WHERE Buy_ID = ?",
         "This trade has been deleted in another window, so nothing has been saved."},
        {frmExerciseExpireFace::LongCall, "DELETE FROM tblBuy WHERE Buy_ID = ?",
         "This trade has been deleted in another window, so nothing has been saved."},
        {frmExerciseExpireFace::Expired, "UPDATE tblBuy SET TradeOpen = False WHERE Buy_ID = ?",
         "This trade has been closed in another window, so nothing has been saved."},
        // 1 for 2: 10 contracts at 0.25 become 5 at 0.50.
        {frmExerciseExpireFace::LongCall, "UPDATE tblBuy SET Opening_Qty = 5, Opening_Price = 0.5 WHERE Buy_ID = ?",
         "The trade opened on 01/03/2024 has been changed in another window (quantity 10 is now 5, opening price "
         "$0.25 is now $0.50), so nothing has been saved."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        frmExerciseExpire *w = Exercise(c.mode);
        ASSERT_NE(w, nullptr);
        // The change comes after the window has loaded the lot, so the window still holds the old
        // quantity and price to compare with the row.
        exec(c.change, {option});
        // Counted after the change, so a row the case itself deleted is not mistaken for something
        // Save did.
        const long lines = count("tblLog");
        const long rows = count("tblBuy");
        ui->Clear();
        ui->Reply(zv::ui::result::OK);
        emit w->btnSave->clicked();
        ASSERT_EQ(ui->Messages().size(), 1u);
        EXPECT_EQ(ui->Messages()[0].text, c.message);
        EXPECT_FALSE(IsFormLoaded(frmExerciseExpireFace::Name));
        EXPECT_EQ(count("tblLog"), lines);
        EXPECT_EQ(count("tblBuy"), rows);
        EXPECT_TRUE(zvtest::LoggedErrors().isEmpty()) << zvtest::LoggedErrors().join("\n").toStdString();
        // A deferred delete waits for the event loop, which the test never returns to, so it is
        // forced here before the next case opens the window again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Removes the lot where the case only altered it; where the case deleted it, this matches
        // nothing. The replacement gets the same values as in SetUp, and its new id goes into the
        // member that the opener reads.
        exec("DELETE FROM tblBuy WHERE Buy_ID = ?", {option});
        option = AddLot({.qty = 10, .price = 0.25, .instrument = 1});
        exec("UPDATE tblBuy SET SharesinOption = 100, TotalCost = 250, Strike = 12.5, OptionCode = 'ABCXY9', "
             "ExpireDate = '2024-03-28', Call = True WHERE Buy_ID = ?",
             {option});
    }
}

TEST_F(CorporateWindows, NumbersBeyondTheirColumnsAreNamedFirst)
{
    // The limits are those of a signed 64-bit count of ten-thousandths, about 9.2e14 either way,
    // so 1e20 and -1e16 both fall outside. The contract count is held to 32 bits, which 1e10
    // exceeds.
    const QString currency = "Please enter a number from -922,337,203,685,477.5807 to 922,337,203,685,477.5807.";
    const struct {
        frmExerciseExpireFace::Mode mode;
        // A pointer to member lets the table name a box before any window exists; it is applied to
        // the window opened for the case.
        Keybox *frmExerciseExpire::*fee; // null: the exercise count
        const char *text;
        QString message;
    } cases[] = {
        {frmExerciseExpireFace::LongCall, nullptr, "1e10",
         "Qty Contracts to Exercise is out of range. Please enter a number from -2,147,483,648 to 2,147,483,647."},
        {frmExerciseExpireFace::Expired, &frmExerciseExpire::txtBrokerage, "1e20",
         "Brokerage is out of range. " + currency},
        {frmExerciseExpireFace::Expired, &frmExerciseExpire::txtOCHGST, "-1e16",
         "Clearing House Fees Tax is out of range. " + currency},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        frmExerciseExpire *w = Exercise(c.mode);
        (c.fee ? w->*c.fee : w->txtExerciseQty[1])->setText(QString::fromLatin1(c.text));
        ui->Clear();
        ui->Reply(zv::ui::result::OK);
        emit w->btnSave->clicked();
        // One request means the range message came alone and the date question was never reached.
        ASSERT_EQ(ui->Requests().size(), 1u);
        EXPECT_EQ(ui->Requests().back().text, c.message);
        EXPECT_TRUE(zv::CBool(Buy(option, "TradeOpen")));
        Forms::Unload(w);
    }
}

TEST_F(CorporateWindows, SplitWindowRescalesTheSecurity)
{
    frmSplit *w = Split();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->fraMain->title(), "Share Split / Consolidation");
    EXPECT_EQ(w->lblQtyOwned->text(), "Share owned");
    EXPECT_EQ(w->lblShares->text(), "1000");
    EXPECT_EQ(w->lblCompany->text(), "Big Holdings");
    w->txtHeld->setText("2");
    w->txtNow->setText("1");
    // The total follows the typing with no focus signal needed: 1000 x 2 / 1 = 2000.
    EXPECT_EQ(w->txtTotal->text(), "2000");
    ui->Reply(zv::ui::result::Yes);
    emit w->cmdSave->clicked();
    EXPECT_EQ(ui->Requests().back().text, "Continue with this split?");
    EXPECT_FALSE(IsFormLoaded(frmSplitFace::Name));
    EXPECT_DOUBLE_EQ(Num(Buy(share, "Opening_Qty")), 2000);
}

TEST_F(CorporateWindows, SplitWindowWithoutAnOpenLotClearsAndRefuses)
{
    frmSplit *w = Split();
    exec("UPDATE tblBuy SET TradeOpen = False WHERE Buy_ID = ?", {share});
    // The lot was open when the window loaded, so the details are read again to make the window
    // notice that it has closed.
    frmSplitFace::GetDetails(w, share);
    EXPECT_TRUE(w->lblSymbol->text().isEmpty());
    EXPECT_TRUE(w->lblcode_ID->text().isEmpty());
    // A usable ratio is typed so that the refusal can only come from the lack of an open position.
    w->txtHeld->setText("2");
    w->txtNow->setText("1");
    ui->Reply(zv::ui::result::OK);
    emit w->cmdSave->clicked();
    EXPECT_EQ(ui->Requests().back().text, "There are no open positions of this security to adjust.");
    EXPECT_EQ(count("tblSplit"), 0);
}

// Not a check: an exercise frame and the split window, for a look by eye.
TEST_F(CorporateWindows, Screenshot)
{
    const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZV_SCREENSHOTS not set";
    frmExerciseExpire *w = Exercise(frmExerciseExpireFace::ShortCall);
    w->txtBrokerage->setText("11");
    emit w->txtBrokerage->LostFocus();
    // Lets pending layout and paint events run before the window is grabbed.
    QCoreApplication::processEvents();
    w->grab().save(folder + "/frmExerciseExpire.png");
    frmSplit *s = Split();
    s->txtHeld->setText("2");
    s->txtNow->setText("1");
    QCoreApplication::processEvents();
    s->grab().save(folder + "/frmSplit.png");
}

// Over a maximised document window (the trade view they open from) the dialogs open at their own size and
// the view stays maximised behind them; every exercise frame fits the window.
TEST_F(CorporateWindows, DialogsOpenAtTheirOwnSizeOverAMaximisedView)
{
    QMdiArea area;
    area.resize(1200, 900);
    area.show();
    modWindows::SetDocumentArea(&area);
    // Declared after the area so that it is destroyed first and leaves its parent; otherwise the
    // area would try to delete an object on the stack.
    QWidget view;
    QMdiSubWindow *viewFrame = area.addSubWindow(&view);
    viewFrame->showMaximized();
    QCoreApplication::processEvents();

    // The openers return different window types, so each is wrapped to return a plain QWidget
    // pointer and share one loop.
    const std::function<QWidget *()> openers[] = {[this] { return Exercise(frmExerciseExpireFace::LongCall); },
                                                  [this] { return Split(); }};
    for (const auto &open : openers) {
        QWidget *w = open();
        ASSERT_NE(w, nullptr);
        QCoreApplication::processEvents();
        QWidget *frame = modWindows::PlacementFrame(w);
        EXPECT_FALSE(frame->isMaximized()) << w->objectName().toStdString();
        EXPECT_LT(frame->width(), area.width()) << w->objectName().toStdString();
        EXPECT_TRUE(viewFrame->isMaximized()) << w->objectName().toStdString();
        // Puts the view back to maximised so the second dialog starts from the same state as the
        // first.
        viewFrame->showMaximized();
        QCoreApplication::processEvents();
    }
    // Nothing has unloaded the exercise window since the first opener, so this fetches that one.
    frmExerciseExpire *w = qobject_cast<frmExerciseExpire *>(Forms::LoadForm(frmExerciseExpireFace::Name));
    for (int mode = 0; mode < 5; ++mode) {
        // Switches frame through the handler by name, as the form's callers do. The minimum size
        // is read after events have run because it depends on which frame is visible.
        Forms::CallByName(w, frmExerciseExpireFace::names::optMode_Click, {QVariant(mode)});
        QCoreApplication::processEvents();
        const QSize need = w->minimumSizeHint();
        EXPECT_GE(w->width(), need.width()) << mode;
        EXPECT_GE(w->height(), need.height()) << mode;
    }
    // The area is local to this test, so the shared pointer to it must be dropped before it goes
    // out of scope.
    modWindows::SetDocumentArea(nullptr);
}

} // namespace
