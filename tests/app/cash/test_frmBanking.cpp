// The cash register and the bank entry window on a real portfolio, driven by object name.
#include "CLocale.h"
#include "CashTest.h"
#include "ExportedGrid.h"
#include "PdfText.h"
#include "QStringPrinter.h"
#include "ZipMember.h"
#include "cash/BankEntry.h"
#include "cash/Register.h"
#include "cash/frmAddBanking.h"
#include "cash/frmBanking.h"
#include "common/Keybox.h"
#include "common/Twips.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmBankingFace.h"
#include "common/modForms.h"
#include "controls/datepicker/DatePicker.h"
#include "controls/grid/Grid.h"
#include "runtime/Regional.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using zv::ui::Reply;
namespace result = zv::ui::result;
using zv::controls::Grid;

namespace {

// Fixture for the register and entry window tests. It works the windows through their public
// controls and signals on a real portfolio, so a test can mix three routes to the same tables: the
// windows, the entry-saving call in Manual, and plain SQL. Forms and the working folder are
// process-wide state, which is why SetUp and TearDown put them in place and take them away around
// each test.
class BankingWindow : public zvtest::CashTest {
protected:
    // The base class goes first because env and path come from it. The working folder needs its
    // closing slash, since paths are formed by plain concatenation, as in WorkingPath + "Layouts".
    void SetUp() override
    {
        CashTest::SetUp();
        WorkingPath = env->file("work") + "/";
        PortfolioPath = path;
        QDir().mkpath(WorkingPath);
        cash::Register();
    }
    // The order matters: closing a register writes its layout file, so the forms are unloaded and
    // their deferred deletions run while WorkingPath still names this test's folder and the
    // portfolio is still there.
    void TearDown() override
    {
        Forms::UnloadAll();
        Drain();
        WorkingPath.clear();
        CashTest::TearDown();
    }
    // Runs pending widget deletions and events. Deferred deletions are sent explicitly because
    // processEvents alone does not carry them out when no event loop is running. Three passes are
    // made because handling one event can post another.
    static void Drain()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    // Loads the register by its form name, as the program does. The result is null if the form is
    // missing or of another class, so a test that dereferences it relies on the load having
    // worked.
    frmBanking *Open()
    {
        auto *w = qobject_cast<frmBanking *>(Forms::LoadForm(frmBankingFace::Name));
        if (w)
            w->show();
        return w;
    }
    void Close(QWidget *w)
    {
        Forms::Unload(w);
        Drain();
    }
    // Finds the entry window without creating it. IsFormLoaded leaves the form it found in
    // LoadedForm, so LoadedForm is read only after it has answered true. Null means the window is
    // closed, which lets tests use the result as a yes or no.
    frmAddBanking *EntryWindow()
    {
        return IsFormLoaded(QStringLiteral("frmAddBanking")) ? qobject_cast<frmAddBanking *>(LoadedForm.data())
                                                             : nullptr;
    }
    // Stores an entry without going through a window, so an open register does not show it until
    // something reloads the grid. Account 0 stands for the main account. The return value is the
    // entry's id, the one the register holds in its Bank_ID column.
    std::int32_t Manual(int kind, double amount, const zv::Date &date, std::int32_t account = 0)
    {
        cash::BankEntry e;
        e.kind = kind;
        e.amount = amount;
        e.date = date;
        e.accountId = account ? account : main;
        return cash::SaveBankEntry(e);
    }
    // The Click signal carries no cell, so the selection has to be on the wanted cell before the
    // signal is emitted.
    static void Click(Grid *grid, int row, int col)
    {
        grid->Select(row, col);
        emit grid->Click();
    }
    // Setting the index from code does not emit activated, which Qt reserves for the user's
    // choice, so the signal is sent by hand once the new index is in place.
    static void Choose(QComboBox *list, int index)
    {
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    // Texts of one column from top to bottom, without the heading in row 0. A register with no
    // lines gives an empty list.
    static QStringList Column(const Grid *grid, int col)
    {
        QStringList texts;
        for (int r = 1; r < grid->Rows(); ++r)
            texts << grid->TextMatrix(r, col);
        return texts;
    }
};

// Opens once with no layout file, changes a width, closes, then opens again. The first opening has
// to build the columns itself, and the second has to take them from the file.
TEST_F(BankingWindow, FirstOpeningBuildsTheLayoutAndTheFileKeepsItWithoutRows)
{
    ASSERT_FALSE(QFile::exists(frmBanking::LayoutFile()));
    frmBanking *w = Open();
    ASSERT_TRUE(w);
    Grid *g = w->grdBank;
    ASSERT_EQ(g->Cols(), 14);
    // The order here is the column index used in the checks below: the hidden columns 0, 6, 9 and
    // 12 are Log_ID, Bank_ID, Auto and Trans_ID.
    const char *const headings[] = {
        "Log_ID", "Withdrawals", "Deposits", "Transaction Type", "Fees",     "Balance", "Bank_ID", "Date",
        "Notes",  "Auto",        "Edit",     "Delete",           "Trans_ID", "Account"};
    for (int c = 0; c < 14; ++c)
        EXPECT_EQ(g->TextMatrix(0, c), headings[c]) << c;
    for (int c : {0, 6, 9, 12})
        EXPECT_TRUE(g->ColHidden(c)) << c;
    EXPECT_FALSE(g->ColHidden(8));
    EXPECT_EQ(g->ColDataType(7), zv::controls::dtDate);
    EXPECT_EQ(g->ColFormat(4), "currency");
    EXPECT_EQ(g->RowHeight(0), 450);
    EXPECT_EQ(g->ExplorerBar(), zv::controls::ebNone);
    // Shares of the grid's width as the columns were laid out; the window may since have grown for
    // its texts.
    const double gridTwips = Twips::FromPixels(g->width());
    // The notes column is 2.3 times as wide as Withdrawals. A ratio holds whatever the window's
    // size, and the tolerance takes up rounding to whole units.
    EXPECT_NEAR(double(g->ColWidth(8)) / g->ColWidth(1), 2.3, 0.01);
    EXPECT_LE(g->ColWidth(8), gridTwips * 0.23 + 1);

    Manual(1, 100, zv::Date::FromYMD(2024, 6, 3));
    w->LoadGrid();
    ASSERT_EQ(g->Rows(), 2);
    // An unlikely width, so that finding it after the next opening shows it came from the file and
    // not from the built-in layout.
    g->SetColWidth(8, 4321);
    Close(w);

    // The file keeps the layout and no portfolio's lines.
    ASSERT_TRUE(QFile::exists(frmBanking::LayoutFile()));
    // A separate grid reads the file directly, so the row count is that of the file: the heading
    // alone, although the register showed one line when it closed.
    Grid saved;
    saved.LoadGrid(frmBanking::LayoutFile());
    EXPECT_EQ(saved.Rows(), 1);

    w = Open();
    EXPECT_EQ(w->grdBank->ColWidth(8), 4321);
    EXPECT_TRUE(w->grdBank->ColHidden(6));
    // The line is back although the file held none: it is filled from the portfolio on opening.
    EXPECT_EQ(w->grdBank->Rows(), 2);
}

// Two kinds of bad start, a valid grid file with foreign rows and a file that is no grid. In both
// cases the register must open with its own 14 columns, and closing it must leave a usable file.
TEST_F(BankingWindow, AFileWithRowsOrNoGridFileAtAllStillOpens)
{
    // An older file that kept lines of some portfolio: they are dropped before the first fill.
    QDir().mkpath(WorkingPath + "Layouts");
    Grid stale;
    stale.SetCols(14);
    stale.SetFixedRows(1);
    stale.SetRows(3);
    stale.SetTextMatrix(1, 8, "someone else's line");
    stale.SaveGrid(frmBanking::LayoutFile());
    frmBanking *w = Open();
    // The portfolio has no entries, so only the heading may remain. A second row would be one of
    // the stale ones.
    EXPECT_EQ(w->grdBank->Rows(), 1);
    Close(w);

    QFile junk(frmBanking::LayoutFile());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a grid");
    junk.close();
    w = Open();
    ASSERT_EQ(w->grdBank->Cols(), 14);
    EXPECT_EQ(w->grdBank->TextMatrix(0, 13), "Account");
    // An unreadable layout file counts as an ordinary case: the built-in layout is used and no
    // error is logged.
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty());
    Close(w);
    Grid replaced;
    // Closing the register has overwritten the junk with a real grid file.
    replaced.LoadGrid(frmBanking::LayoutFile());
    EXPECT_EQ(replaced.Cols(), 14);
}

TEST_F(BankingWindow, MonthsCustomAndTheDefaultAccount)
{
    frmBanking *w = Open();
    // Custom plus 31 months, counted back from the current one: June 2024 is item 1, so item 7
    // lies six months earlier in December 2023, and item 31 lies thirty months earlier in December
    // 2021.
    ASSERT_EQ(w->cmbMonth->count(), 32);
    EXPECT_EQ(w->cmbMonth->itemText(0), "Custom");
    EXPECT_EQ(w->cmbMonth->itemText(1), "June 2024");
    EXPECT_EQ(w->cmbMonth->itemText(7), "December 2023");
    EXPECT_EQ(w->cmbMonth->itemText(31), "December 2021");
    EXPECT_EQ(w->cmbMonth->currentIndex(), 1);
    EXPECT_EQ(w->cmbAccount->currentText(), "Default Account");
    EXPECT_EQ(w->cmbAccount->count(), 2);
    // The pickers show the chosen month's first and last day but are locked until Custom is
    // chosen.
    EXPECT_FALSE(w->dtStartDate->isEnabled());
    EXPECT_EQ(w->dtStartDate->DateValue(), zv::Date::FromYMD(2024, 6, 1));
    EXPECT_EQ(w->dtEndDate->DateValue(), zv::Date::FromYMD(2024, 6, 30));

    // Entries on both edges of December and one on the day after: the first and last day belong to
    // the period, 1 January does not.
    Manual(1, 10, zv::Date::FromYMD(2023, 12, 1));
    Manual(1, 20, zv::Date::FromYMD(2023, 12, 31));
    Manual(1, 40, zv::Date::FromYMD(2024, 1, 1));
    Choose(w->cmbMonth, 7);
    EXPECT_EQ(w->dtStartDate->DateValue(), zv::Date::FromYMD(2023, 12, 1));
    EXPECT_EQ(w->dtEndDate->DateValue(), zv::Date::FromYMD(2023, 12, 31));
    EXPECT_EQ(Column(w->grdBank, frmBanking::colDeposits), QStringList({"$10.00", "$20.00"}));

    // Custom reloads at once with the dates shown; a closed calendar reloads again.
    Manual(1, 5, zv::Date::FromYMD(2023, 12, 15));
    Choose(w->cmbMonth, 0);
    EXPECT_TRUE(w->dtStartDate->isEnabled());
    // The heading and three December lines. The 5 was stored behind the open window's back, so its
    // presence shows that choosing Custom reloaded the grid.
    EXPECT_EQ(w->grdBank->Rows(), 4);
    w->dtEndDate->SetValue(zv::Date::FromYMD(2024, 1, 31));
    emit w->dtEndDate->CloseUp();
    // Lines run by date, not by order of entry: the 5 of 15 December was stored last but comes
    // second. The balances are 10, 10 + 5 = 15, 15 + 20 = 35 and 35 + 40 = 75.
    EXPECT_EQ(Column(w->grdBank, frmBanking::colBalance), QStringList({"$10.00", "$15.00", "$35.00", "$75.00"}));

    // The other account has nothing in the period: only the heading row.
    Choose(w->cmbAccount, w->cmbAccount->findText("Savings"));
    EXPECT_EQ(w->grdBank->Rows(), 1);
}

// A custom range typed into the pickers reloads the register on Enter and on leaving the box.
TEST_F(BankingWindow, ATypedRangeReloadsOnEnterAndOnLeavingTheBox)
{
    Manual(1, 10, zv::Date::FromYMD(2023, 12, 1));
    Manual(1, 20, zv::Date::FromYMD(2024, 1, 15));
    Manual(1, 40, zv::Date::FromYMD(2024, 3, 1));
    frmBanking *w = Open();
    // Leaving a box is noticed through a focus change, and Qt delivers those only within an active
    // window, hence the wait before any typing.
    QApplication::setActiveWindow(w->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w->window()));
    Choose(w->cmbMonth, 0);
    EXPECT_EQ(w->grdBank->Rows(), 1); // June 2024 still
    // Types over the old text without confirming it. The edit box is returned so the caller
    // decides how the entry ends, with Enter or by moving the focus.
    const auto type = [](zv::controls::DatePicker *picker, const char *text) {
        auto *edit = picker->findChild<QLineEdit *>();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
        return edit;
    };
    QTest::keyClick(type(w->dtStartDate, "1/12/2023"), Qt::Key_Return);
    // The end is still 30 June 2024 from the month shown before, so a start of 1 December 2023
    // takes in all three deposits.
    EXPECT_EQ(Column(w->grdBank, frmBanking::colDeposits), QStringList({"$10.00", "$20.00", "$40.00"}));
    type(w->dtEndDate, "31/1/2024");
    w->cmbAccount->setFocus();
    // No Enter was pressed: moving the focus to the account list alone applies 31 January as the
    // end, which drops the deposit of 1 March.
    EXPECT_EQ(Column(w->grdBank, frmBanking::colDeposits), QStringList({"$10.00", "$20.00"}));
}

// A trade line can't be changed from the register, while a manual entry can. One of each is shown,
// after an earlier trade line outside the month that still counts in the running balance.
TEST_F(BankingWindow, ManualLinesHaveEditAndDeleteTradeLinesDashesAndTheLastBalanceStandsOut)
{
    TradeLine(5, 300, "2024/5/20", main);
    const std::int32_t deposit = Manual(1, 1000, zv::Date::FromYMD(2024, 6, 2));
    TradeLine(6, 250, "2024/6/9", main);
    frmBanking *w = Open();
    Grid *g = w->grdBank;
    ASSERT_EQ(g->Rows(), 3);
    // The period starts after the account's first line: the stored running balance is shown.
    EXPECT_EQ(Column(g, frmBanking::colBalance), QStringList({"$700.00", "$450.00"}));
    EXPECT_EQ(Column(g, frmBanking::colType), QStringList({"Credit", "Auto Trade Transaction"}));
    EXPECT_EQ(g->TextMatrix(1, frmBanking::colBankId), QString::number(deposit));
    EXPECT_EQ(g->TextMatrix(1, frmBanking::colDate), "02/06/2024");
    EXPECT_EQ(g->TextMatrix(1, frmBanking::colAccount), "Default Account");
    EXPECT_EQ(g->TextMatrix(2, frmBanking::colWithdrawals), "$250.00");
    EXPECT_FALSE(g->CellPicture(1, frmBanking::colEdit).isNull());
    EXPECT_FALSE(g->CellPicture(1, frmBanking::colDelete).isNull());
    // A manual line carries pictures and no text in these cells; a trade line carries a dash and
    // no picture.
    EXPECT_EQ(g->TextMatrix(1, frmBanking::colEdit), "");
    EXPECT_EQ(g->TextMatrix(2, frmBanking::colEdit), "-");
    EXPECT_EQ(g->TextMatrix(2, frmBanking::colDelete), "-");
    EXPECT_TRUE(g->CellPicture(2, frmBanking::colEdit).isNull());
    EXPECT_TRUE(g->CellFont(2, frmBanking::colBalance).bold());
    EXPECT_FALSE(g->CellFont(1, frmBanking::colBalance).bold());
    EXPECT_EQ(g->CellFore(2, frmBanking::colBalance), QColor(0, 0, 255));

    // A trade's line: neither cell does anything.
    Click(g, 2, frmBanking::colEdit);
    Click(g, 2, frmBanking::colDelete);
    EXPECT_FALSE(EntryWindow());
    // Not even the delete question may appear for a trade line, so no request of any kind is
    // expected.
    EXPECT_TRUE(ui->Requests().empty());
}

// An entry has a row in tblBank and a line in tblLog. Deleting must remove both and recompute the
// balances after it, and answering No must leave everything as it was.
TEST_F(BankingWindow, DeleteAsksThenRemovesBothRowsAndRebuildsLaterBalances)
{
    Manual(1, 1000, zv::Date::FromYMD(2024, 6, 2));
    TradeLine(6, 250, "2024/6/9", main);
    frmBanking *w = Open();
    Grid *g = w->grdBank;

    // Answers are queued before the click, because the question is asked and answered while the
    // click is being handled.
    ui->Reply(result::No);
    Click(g, 1, frmBanking::colDelete);
    ASSERT_EQ(ui->Requests().size(), 1u);
    EXPECT_EQ(ui->Last().text,
              "Are you sure you want to DELETE this transaction? Once deleted it can not be reversed.");
    EXPECT_EQ(ui->Last().buttons, zv::ui::buttons::YesNo);
    EXPECT_EQ(count("tblBank"), 1);
    EXPECT_EQ(g->Rows(), 3);

    ui->Reply(result::Yes);
    Click(g, 1, frmBanking::colDelete);
    EXPECT_EQ(count("tblBank"), 0);
    EXPECT_EQ(count("tblLog"), 1);
    ASSERT_EQ(g->Rows(), 2);
    // The trade line stood at 1,000 - 250 = 750. Without the deposit it starts from zero and comes
    // to -250.
    EXPECT_EQ(g->TextMatrix(1, frmBanking::colBalance), "-$250.00");
}

TEST_F(BankingWindow, AWithdrawalEnteredEditedAndMovedToAnotherKind)
{
    frmBanking *w = Open();
    emit w->cmdAdd->clicked();
    frmAddBanking *e = EntryWindow();
    ASSERT_TRUE(e);
    // The prompt "Select One" and seven kinds of transaction, so an index in this list from 1 up
    // is a real kind.
    EXPECT_EQ(e->cmbType->count(), 8);
    EXPECT_EQ(e->cmbType->currentText(), "Select One");
    EXPECT_EQ(e->cmbAccount->currentText(), "Default Account");
    EXPECT_EQ(e->dtpBankDate->DateValue(), zv::Date::FromYMD(2024, 6, 14));
    e->txtAmount->setText("250");
    e->cmbType->setCurrentIndex(2);
    emit e->btnSave->clicked();
    Drain();
    EXPECT_FALSE(EntryWindow());
    // The two tables hold a withdrawal with opposite signs: negative in tblBank, positive in
    // tblLog. A change to either side has to keep that difference, and the window shows the amount
    // without a sign when the entry is edited.
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Debit FROM tblBank")), -250);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Debit FROM tblLog")), 250);
    // The register was refreshed by name.
    ASSERT_EQ(w->grdBank->Rows(), 2);
    EXPECT_EQ(w->grdBank->TextMatrix(1, frmBanking::colBalance), "-$250.00");

    Click(w->grdBank, 1, frmBanking::colEdit);
    e = EntryWindow();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->txtAmount->text(), "250");
    EXPECT_EQ(e->cmbType->currentIndex(), 2);
    // Another kind keeps its amount in another column, so the edit must fill GST_Payment and also
    // put Debit back to 0, or the entry would count twice.
    e->cmbType->setCurrentIndex(6);
    e->cmbAccount->setCurrentIndex(e->cmbAccount->findText("Savings"));
    e->txtMemo->setPlainText("Quarterly tax");
    emit e->btnSave->clicked();
    Drain();
    // Still one row in each table: saving an edit replaces the entry and its ledger line and adds
    // no second pair.
    EXPECT_EQ(count("tblBank"), 1);
    EXPECT_EQ(count("tblLog"), 1);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT GST_Payment FROM tblBank")), 250);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Debit FROM tblBank")), 0);
    EXPECT_EQ(zv::CLng(scalar("SELECT Account_ID FROM tblLog")), savings);
    EXPECT_EQ(zv::CStr(scalar("SELECT Description FROM tblLog")), "Quarterly tax");
    // The entry now belongs to Savings while the register still shows the default account, so only
    // the heading is left.
    EXPECT_EQ(w->grdBank->Rows(), 1);
}

// Each step cures the fault reported by the one before and leaves the later faults in place, so
// the message that appears shows which check comes first. The steps build on each other and cannot
// be reordered alone.
TEST_F(BankingWindow, TheEntryChecksComeInOrderAndKeepTheWindowOpen)
{
    auto *e = qobject_cast<frmAddBanking *>(Forms::LoadForm(QStringLiteral("frmAddBanking")));
    ASSERT_TRUE(e);
    e->show();
    // The last two faults are planted at the start: no account, and a date one day after the
    // test's today, 14 June 2024. They must stay unreported until the amount and kind are right.
    e->cmbAccount->setCurrentIndex(-1);
    e->dtpBankDate->SetValue(zv::Date::FromYMD(2024, 6, 15));
    const struct {
        std::function<void()> fix;
        const char *message;
    } steps[] = {
        {[e] { e->txtAmount->setText("1e20"); },
         "Amount is out of range. Please enter a number from -922,337,203,685,477.5807 to 922,337,203,685,477.5807."},
        {[e] { e->txtAmount->setText("1e308"); },
         "Amount is out of range. Please enter a number from -922,337,203,685,477.5807 to 922,337,203,685,477.5807."},
        {[e] { e->txtAmount->setText("abc"); }, "Amount is not a number. Please enter it as 1,234.56."},
        {[e] { e->txtAmount->setText(""); }, "You have not entered an amount to adjust your account by."},
        {[e] { e->txtAmount->setText("12.345"); }, "You have not selected the type of transaction this is."},
        {[e] {
             // Amount and kind change together here, because the sign can only be judged once a
             // kind is chosen. The next step keeps -500 and changes only the kind, to reach the
             // withdrawal's own message.
             e->txtAmount->setText("-500");
             e->cmbType->setCurrentIndex(1);
         },
         "A deposit cannot be a negative amount. To take money out of the account, choose \"Withdraw $\" and enter "
         "the amount without a minus sign."},
        {[e] { e->cmbType->setCurrentIndex(2); },
         "A withdrawal cannot be a negative amount. To put money into the account, choose \"Deposit $\" and enter the "
         "amount without a minus sign."},
        {[e] {
             e->txtAmount->setText("12.345");
             e->cmbType->setCurrentIndex(1);
         },
         "Please select a date that is not in the future."},
        {[e] { e->dtpBankDate->SetValue(zv::Date::FromYMD(2024, 6, 14)); },
         "Please select which account this transaction is for."},
    };
    for (const auto &step : steps) {
        step.fix();
        ui->Reply(result::OK);
        emit e->btnSave->clicked();
        EXPECT_EQ(ui->Last().text, step.message);
        // Checked after each refusal, so a message shown after a row was already written would be
        // caught.
        EXPECT_EQ(count("tblBank"), 0);
        EXPECT_TRUE(EntryWindow());
    }
    e->cmbAccount->setCurrentIndex(0);
    emit e->btnSave->clicked();
    Drain();
    EXPECT_FALSE(EntryWindow());
    // More than 2 decimals are stored at 2.
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Credit FROM tblBank")), 12.35);
}

TEST_F(BankingWindow, AFailedSaveKeepsTheWindowAndWritesNothing)
{
    // Makes the database itself refuse the ledger line, so the save fails partway. The entry must
    // not remain in tblBank without its line in tblLog.
    Sqlite("CREATE TRIGGER refuse BEFORE INSERT ON tblLog BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto *e = qobject_cast<frmAddBanking *>(Forms::LoadForm(QStringLiteral("frmAddBanking")));
    e->txtAmount->setText("80");
    e->cmbType->setCurrentIndex(3);
    emit e->btnSave->clicked();
    // If the window had been closed by mistake, its deletion would be pending; draining first
    // makes the check below see it gone.
    Drain();
    EXPECT_TRUE(EntryWindow());
    EXPECT_EQ(e->txtAmount->text(), "80");
    EXPECT_EQ(count("tblBank"), 0);
    EXPECT_EQ(zvtest::LoggedErrors().size(), 1);
}

TEST_F(BankingWindow, EditOfAGoneEntryTellsAndAddKeepsAnOpenEntryAsItIs)
{
    frmBanking *w = Open();
    emit w->cmdAdd->clicked();
    frmAddBanking *e = EntryWindow();
    ui->Reply(result::OK);
    // No entry has this id. The window says so and keeps its id label empty, so it is not tied to
    // an entry that does not exist.
    e->Edit(999);
    EXPECT_EQ(ui->Last().text, "This entry has been deleted in another window.");
    EXPECT_EQ(e->lblBank_ID->text(), "");
    e->txtAmount->setText("42");
    emit w->cmdAdd->clicked();
    // Pressing Add again must return the window already open, with the typed 42 intact, and not a
    // fresh or cleared one.
    EXPECT_EQ(EntryWindow(), e);
    EXPECT_EQ(e->txtAmount->text(), "42");
}

// A deposit of 100 open for Edit, retyped 150, then deleted in the register: Save says so, no entry or
// ledger line comes back, and the window keeps what was typed.
TEST_F(BankingWindow, SaveOfAnEntryDeletedInTheRegisterMeanwhileStoresNothing)
{
    Manual(1, 100, zv::Date::FromYMD(2024, 6, 2));
    TradeLine(6, 250, "2024/6/9", main);
    frmBanking *w = Open();
    Click(w->grdBank, 1, frmBanking::colEdit);
    frmAddBanking *e = EntryWindow();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->txtAmount->text(), "100");
    e->txtAmount->setText("150");

    ui->Reply(result::Yes);
    Click(w->grdBank, 1, frmBanking::colDelete);
    ASSERT_EQ(count("tblBank"), 0);
    ASSERT_EQ(count("tblLog"), 1); // the trade's line alone
    // Forgets the delete question, so that the one message counted below can only come from Save.
    ui->Clear();

    ui->Reply(result::OK);
    emit e->btnSave->clicked();
    Drain();
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].text, "This entry has been deleted in another window, so nothing has been saved.");
    EXPECT_EQ(count("tblBank"), 0);
    EXPECT_EQ(count("tblLog"), 1);
    // The ledger was rebuilt by the deletion, 100 - 250 becoming -250, and the refused save must
    // not disturb it.
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Balance FROM tblLog")), -250);
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty());
    ASSERT_EQ(EntryWindow(), e);
    EXPECT_EQ(e->txtAmount->text(), "150");
}

// The entry window takes its account from the register's list, not from the default account, and
// the saved row must carry it.
TEST_F(BankingWindow, AddOpensOnTheAccountTheRegisterShows)
{
    frmBanking *w = Open();
    const int at = w->cmbAccount->findText("Savings");
    ASSERT_GE(at, 0);
    w->cmbAccount->setCurrentIndex(at);
    emit w->cmbAccount->activated(at);
    emit w->cmdAdd->clicked();
    frmAddBanking *e = EntryWindow();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->cmbAccount->currentText(), "Savings");
    e->txtAmount->setText("100");
    e->cmbType->setCurrentIndex(1);
    emit e->btnSave->clicked();
    Drain();
    EXPECT_EQ(zv::CLng(scalar("SELECT Account_ID FROM tblBank")), savings);
}

TEST_F(BankingWindow, LoadGridByNameAndWithoutAnAccount)
{
    frmBanking *w = Open();
    Manual(3, 7.5, zv::Date::FromYMD(2024, 6, 1));
    // The entry was stored directly, so the open register is out of date until Refresh reaches it
    // by name.
    EXPECT_EQ(w->grdBank->Rows(), 1);
    frmBankingFace::Refresh();
    ASSERT_EQ(w->grdBank->Rows(), 2);
    // No memo was given, so the text comes from the kind of transaction.
    EXPECT_EQ(w->grdBank->TextMatrix(1, frmBanking::colNotes), "Interest earnt");
    Close(w);

    // Takes the default account out of use, so the register opens with no account selected.
    // Opening and refreshing must then leave just the heading and log no error.
    exec("UPDATE tblAccount SET Active = False WHERE Account_ID = ?", {main});
    w = Open();
    EXPECT_EQ(w->cmbAccount->currentIndex(), -1);
    EXPECT_EQ(w->grdBank->Rows(), 1);
    frmBankingFace::Refresh();
    EXPECT_EQ(w->grdBank->Rows(), 1);
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty());
}

TEST_F(BankingWindow, PrintsLandscapeAndExportsWhatItShows)
{
    TradeLine(6, 250, "2024/6/9", main);
    Manual(1, 1000, zv::Date::FromYMD(2024, 6, 2));
    frmBanking *w = Open();

    QPrinter printer(QPrinter::HighResolution);
    const QString pdf = env->file("banking.pdf");
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ui->Push(Reply::Printer());
    ASSERT_TRUE(w->PrintTo(printer, true));
    EXPECT_EQ(ui->Last().kind, zv::ui::RequestKind::Print);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    // The register on paper at its size on screen: its headings and rows readable.
    const QList<zvtest::PdfPage> pages = zvtest::PdfPages(pdf);
    ASSERT_FALSE(pages.isEmpty());
    // The page in the file is checked as well as the printer's setting, since the orientation has
    // to be applied before painting starts to have an effect.
    EXPECT_GT(pages[0].size.width(), pages[0].size.height());
    Grid &g = *w->grdBank;
    // Compares the size of the printed words with the cell's font on screen, converted from pixels
    // to points on paper. An empty list means each word was found at that size.
    EXPECT_EQ(zvtest::WordsNotPrintedAt(pages, {"Withdrawals", "Deposits"},
                                        zvtest::PaperPoints(QFontInfo(g.CellFont(0, 1)).pixelSize())),
              QStringList());
    EXPECT_EQ(
        zvtest::WordsNotPrintedAt(pages, {"Credit"}, zvtest::PaperPoints(QFontInfo(g.CellFont(1, 1)).pixelSize())),
        QStringList());

    // The name chosen ends in .xls but the file is written as .xlsx, which is why another name is
    // read back. The second answer is for the question that follows the export.
    ui->Push(Reply::File(env->file("bank.xls"))).Reply(result::No);
    emit w->TopBar->Exportreport();
    const QString strings = QString::fromUtf8(zvtest::ZipMember(env->file("bank.xlsx"), "xl/sharedStrings.xml"));
    EXPECT_TRUE(strings.contains("Withdrawals"));
    EXPECT_TRUE(strings.contains("Banking Transaction: Credit"));
}

// The register's print and export keys, from its grid.
TEST_F(BankingWindow, PrintsAndExportsByKey)
{
    Manual(1, 1000, zv::Date::FromYMD(2024, 6, 2));
    frmBanking *w = Open();
    QApplication::setActiveWindow(w->window());
    // Key presses go to the grid's inner view, the widget that holds the focus, so the shortcuts
    // are tried from where a user would press them.
    QWidget *grid = w->grdBank->View();
    grid->setFocus();
    zv::ui::PrinterSettings toFile;
    toFile.outputFile = env->file("by key.pdf");
    ui->Push(Reply::Printer(toFile));
    QTest::keyClick(grid, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ui->Last().kind, zv::ui::RequestKind::Print);
    EXPECT_FALSE(zvtest::PdfPages(toFile.outputFile).isEmpty());

    ui->Push(Reply::File(env->file("by key.xls"))).Reply(result::No);
    QTest::keyClick(grid, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    const QString strings = QString::fromUtf8(zvtest::ZipMember(env->file("by key.xlsx"), "xl/sharedStrings.xml"));
    EXPECT_TRUE(strings.contains("Deposits"));
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty());
}

// Under a decimal-comma locale (the process's C library in it, as Qt leaves it at start-up) the exported
// register holds its amounts and running balances as numbers, cents included, and its days as dates.
TEST_F(BankingWindow, TheExportHoldsTheCentsOfEveryBalanceInEveryLocale)
{
    Manual(1, 1000.55, zv::Date::FromYMD(2024, 6, 2));
    Manual(2, 250.10, zv::Date::FromYMD(2024, 6, 5));
    Manual(4, 9.90, zv::Date::FromYMD(2024, 6, 10));
    // Regional settings are global to the process. A destructor puts them back even when a failed
    // ASSERT or a skip leaves the test early.
    struct Restore {
        ~Restore() { zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults()); }
    } restore;
    for (const char *locale : {"de_DE.UTF-8", "fr_FR.UTF-8", "en_US.UTF-8"}) {
        SCOPED_TRACE(locale);
        zvtest::CLocale user(QString::fromLatin1(locale));
        // A skip returns from the whole test, so the locales after this one are not tried either.
        if (!user.Available())
            GTEST_SKIP() << locale << " is not generated and localedef cannot build it";
        // Set before the register opens, so that the grid is filled under this locale's separators
        // and date order.
        zv::RegionalSettings::SetCurrent(zv::RegionalSettings::FromLocale(QString::fromLatin1(locale)));
        frmBanking *w = Open();
        ASSERT_TRUE(w);
        const QString file = env->file("bank.xlsx");
        // The same name serves each locale, so the old file is removed; otherwise a failed export
        // could pass on the previous round's file.
        QFile::remove(file);
        ui->Push(Reply::File(file)).Reply(result::No);
        emit w->TopBar->Exportreport();
        const auto sheet = zvtest::ReadSheet(file);
        ASSERT_FALSE(sheet.empty());
        EXPECT_EQ(zvtest::SheetDisagreements(sheet, *w->grdBank), QStringList());
        int balance = -1;
        int date = -1;
        // Columns are found by their heading in row 1, because hidden grid columns may shift their
        // place in the sheet. The search ends at the first missing cell.
        for (int c = 0; sheet.count(zvtest::CellRef(c, 1)); ++c) {
            if (sheet.at(zvtest::CellRef(c, 1)).value == "Balance")
                balance = c;
            if (sheet.at(zvtest::CellRef(c, 1)).value == "Date")
                date = c;
        }
        ASSERT_GE(balance, 0);
        ASSERT_GE(date, 0);
        QStringList balances;
        QStringList days;
        for (int r = 2; sheet.count(zvtest::CellRef(balance, r)); ++r) {
            balances << sheet.at(zvtest::CellRef(balance, r)).value;
            const zvtest::SheetCell &day = sheet.at(zvtest::CellRef(date, r));
            // The cell's type is kept beside its value: n marks a number, which is how a sheet
            // stores a date. A date written as text would show another type.
            days << day.type + QLatin1Char(' ') + day.value;
        }
        // 1,000.55; less 250.10 is 750.45; less 9.90 is 740.55.
        EXPECT_EQ(balances, QStringList({"1000.55", "750.45", "740.55"}));
        // Days whose day and month could trade places go out as dates all the same: 2 June 2024 is
        // day 45445 counted from 30 December 1899, 5 June three days on, 10 June eight.
        EXPECT_EQ(days, QStringList({"n 45445", "n 45448", "n 45453"}));
        // Closed on each round so the next one opens a new register under the next locale.
        Close(w);
    }
}

// The layout the register stores is the one it read: opened and closed again and again, the file
// stays as it was first written. Every column but the notes shows its texts whole, and none is pushed
// out of sight: the notes give up what the others need.
TEST_F(BankingWindow, ReopeningKeepsTheLayoutFileAndTheColumnsInView)
{
    Manual(1, 5000, zv::Date::FromYMD(2024, 6, 2));
    TradeLine(6, 2529.95, "2024/6/9", main);
    QByteArray first;
    // The first closing writes the file and the two after it must reproduce it byte for byte. Two
    // repeats also show a width that creeps a little at each opening.
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE(opening);
        frmBanking *w = Open();
        ASSERT_TRUE(w);
        Drain();
        Grid &g = *w->grdBank;
        ASSERT_EQ(g.Rows(), 3);
        for (int c = 0; c < g.Cols(); ++c) {
            // Hidden columns and those of no width show nothing. The notes are left out because
            // they are the column allowed to be cut short.
            if (g.ColHidden(c) || g.ColWidth(c) == 0 || c == frmBanking::colNotes)
                continue;
            for (int r = 0; r < g.Rows(); ++r) {
                const QString text = g.TextMatrix(r, c);
                // Measured in each cell's own font, since the bold last balance is wider than the
                // same text in plain type. The 6 pixels leave room beside the text.
                EXPECT_GE(g.ColWidthPx(c), QFontMetrics(g.CellFont(r, c)).horizontalAdvance(text) + 6)
                    << text.toStdString();
            }
        }
        int columns = 0;
        for (int c = 0; c < g.Cols(); ++c)
            columns += g.ColHidden(c) ? 0 : g.ColWidthPx(c);
        // Together with the check above this pins both sides: columns wide enough for their texts,
        // yet no wider in total than the visible area.
        EXPECT_LE(columns, g.View()->viewport()->width());
        EXPECT_FALSE(g.View()->horizontalScrollBar()->isVisible());
        Close(w);
        QFile file(frmBanking::LayoutFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        if (opening == 1)
            first = bytes;
        else
            EXPECT_EQ(bytes, first);
    }
}

// A register longer than the rows first measured: the balance reaches its widest far down, with a large
// deposit there, and each figure of every row still shows whole.
TEST_F(BankingWindow, AWideBalanceFarDownTheRegisterShowsWhole)
{
    // Forty small lines push the wide figures far down, so a width taken from the first rows alone
    // would be too narrow.
    for (int i = 0; i < 40; ++i)
        Manual(1, 1, zv::Date::FromYMD(2024, 6, 2));
    Manual(1, 12345678.9, zv::Date::FromYMD(2024, 6, 10));
    frmBanking *w = Open();
    ASSERT_TRUE(w);
    Drain();
    Grid &g = *w->grdBank;
    // The heading, 40 small deposits and the large one, which lies in row 41 because of its later
    // date.
    ASSERT_EQ(g.Rows(), 42);
    EXPECT_EQ(g.TextMatrix(41, frmBanking::colDeposits), "$12,345,678.90");
    // 40 deposits of $1 before it.
    EXPECT_EQ(g.TextMatrix(41, frmBanking::colBalance), "$12,345,718.90");
    for (int c : {int(frmBanking::colWithdrawals), int(frmBanking::colDeposits), int(frmBanking::colBalance)})
        for (int r = 0; r < g.Rows(); ++r) {
            const QString text = g.TextDisplay(r, c);
            EXPECT_GE(g.ColWidthPx(c), QFontMetrics(g.CellFont(r, c)).horizontalAdvance(text) + 7)
                << text.toStdString() << " row " << r;
        }
}

// Not a check: the register and the entry window as a user sees them, for a look by eye.
TEST_F(BankingWindow, Screenshot)
{
    // Runs only when the variable names a folder, so an ordinary test run skips it and writes no
    // pictures.
    const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZV_SCREENSHOTS not set";
    TradeLine(5, 300, "2024/5/20", main);
    Manual(1, 5000, zv::Date::FromYMD(2024, 6, 2));
    TradeLine(6, 2529.95, "2024/6/9", main);
    Manual(4, 12.5, zv::Date::FromYMD(2024, 6, 11));
    Manual(3, 3.2, zv::Date::FromYMD(2024, 6, 12));
    frmBanking *w = Open();
    // Lets pending layout and paint events finish, so the picture shows the window in its settled
    // state.
    Drain();
    w->grab().save(folder + "/frmBanking.png");
    emit w->cmdAdd->clicked();
    frmAddBanking *e = EntryWindow();
    e->show();
    Drain();
    e->grab().save(folder + "/frmAddBanking.png");
}

} // namespace
