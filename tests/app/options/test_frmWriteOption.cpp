/*
 * Drives the multiple-leg option trade window through its own controls and checks what the grid,
 * labels, message boxes, database tables and template files hold afterwards. A base fixture
 * prepares a portfolio database with two brokers, registers the window's factory and offers
 * helpers to open it, fill in a two-leg spread and choose from lists. Derived fixtures build on it
 * for the priced pages, for saving and for template files. Answers to message boxes are queued in
 * ui before the action that asks, and the texts shown are read back from it. Windows are unloaded
 * and their deferred deletions run before the database is torn down.
 */
#include "Portfolio.h"
#include "TradeViewStandIn.h"
#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/SettingsStore.h"
#include "common/Twips.h"
#include "common/faces/frmWriteOptionFace.h"
#include "common/modForms.h"
#include "common/modLists.h"
#include "common/modWindows.h"
#include "controls/chart/Chart.h"
#include "controls/datepicker/DatePicker.h"
#include "controls/grid/Grid.h"
#include "controls/optionpricing/OptionPricing.h"
#include "controls/tabstrip/TabStrip.h"
#include "db/Recordset.h"
#include "options/Register.h"
#include "options/frmWriteOption.h"
#include "refdata/DefaultData.h"

#include "runtime/Clock.h"
#include "runtime/Format.h"
#include "runtime/Regional.h"

#include "QStringPrinter.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <tuple>

namespace row = options::row;

namespace {

// Stands in for the security-code editor: the boxes the strategy window presets by name.
class CodeEditorStandIn : public QWidget {
public:
    CodeEditorStandIn()
    {
        Forms::Enter(this, QStringLiteral("frmAddCode"));
        txtCode = new QLineEdit(this);
        txtCode->setObjectName(QStringLiteral("txtCode"));
        cmbExchange = new QComboBox(this);
        cmbExchange->setObjectName(QStringLiteral("cmbExchange"));
        // The second argument is the item's data, an exchange number that differs from its
        // position in the list: ASX is 3 at position 0 and NYSE is 8 at position 1. CodeLookup
        // relies on that difference to tell a search by number from a selection by position.
        cmbExchange->addItem(QStringLiteral("ASX"), 3);
        cmbExchange->addItem(QStringLiteral("NYSE"), 8);
        // Adding the first item to an empty combo box selects it. Going back to no selection makes
        // sure that an exchange seen later was chosen by the strategy window.
        cmbExchange->setCurrentIndex(-1);
        cmbUpdateVia = new QComboBox(this);
        cmbUpdateVia->setObjectName(QStringLiteral("cmbUpdateVia"));
        cmbUpdateVia->addItems({QStringLiteral("DDE"), QStringLiteral("Web")});
        cmbUpdateVia->setCurrentIndex(-1);
        txtCompanyName = new QLineEdit(this);
        txtCompanyName->setObjectName(QStringLiteral("txtCompanyName"));
    }
    QLineEdit *txtCode;
    QComboBox *cmbExchange;
    QComboBox *cmbUpdateVia;
    QLineEdit *txtCompanyName;
};

// Base fixture for the window's tests. The values it sets are globals and database rows which the
// window reads while it loads, so a test that needs others changes them before it calls Open.
class StrategyWindow : public zvtest::PortfolioTest {
protected:
    // Order matters here. The base class comes first because db() and exec need its portfolio, the
    // settings are assigned after their reset, and the brokers, accounts and other rows have to
    // exist before the default IDs are looked up.
    void SetUp() override
    {
        zvtest::PortfolioTest::SetUp();
        zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
        refdata::AddDefaultData(db());
        ProgramState::ResetPortfolioSettings();
        CurrencySymbol = QStringLiteral("$");
        DateFormat = QStringLiteral("dd/MM/yyyy");
        Decimals = 2;
        // A broker charging 0.12 % with a minimum of 30 before 10 % tax, and one without fees.
        exec("INSERT INTO tblBroker (CompanyName, Fee, Percent_Fee, Taxrate, Clearing_House_Fees, Brokerage_System, "
             "Min_fee_inc_GST, percent_fee_inc_GST, GST_Brokerage_Round, GST_OCH_Round, Round_Option_Price, OCH_GST, "
             "Active) VALUES ('Percent Broker', 30, 0.12, 10, 0.13, 0, False, False, False, False, False, False, "
             "True)");
        // With no fee and no tax this broker keeps the worksheet's figures to the plain leg
        // values, for example 1,000 - 400 = 600. Being the default, it applies to each test that
        // does not choose the other one.
        exec("INSERT INTO tblBroker (CompanyName, Fee, Percent_Fee, Taxrate, Brokerage_System, Active) VALUES "
             "('Free Trades', 0, 0, 0, 0, True)");
        // The database hands out the ID, so it is looked up by name. A fixed number here would tie
        // the tests to the order of the inserts and to the rows the default data brings along.
        DefaultBrokerId = BrokerId("Free Trades");
        // Takes the first row of the ordered query, that is the active account with the lowest ID.
        // System and finance provider are picked the same way, which lets FreshWindow compare the
        // lists' chosen IDs with these globals.
        DefaultAccountId =
            zv::CLng(scalar("SELECT Account_ID FROM tblAccount WHERE Active = True ORDER BY Account_ID"));
        DefaultSystemId = zv::CLng(scalar("SELECT System_ID FROM tblSystem WHERE Active = True ORDER BY System_ID"));
        DefaultFinanceId =
            zv::CLng(scalar("SELECT Finance_ID FROM tblFinance WHERE Active = True ORDER BY Finance_ID"));
        options::Register();
        // The program loads the window's library from its folder; the test links it.
        Forms::registerForm(frmWriteOptionFace::Name, [] { return new frmWriteOption; });
    }
    // Takes things down in the reverse order: windows first, then their pending deletions, and the
    // portfolio last, so that code run by a closing window still finds its database and settings.
    // The frmAddCode factory is removed here because CodeLookup registers it without removing it.
    void TearDown() override
    {
        Forms::UnloadAll();
        Drain();
        Forms::unregisterForm(QStringLiteral("frmAddCode"));
        ProgramState::ResetPortfolioSettings();
        zvtest::PortfolioTest::TearDown();
    }

    // Runs deletions posted with deleteLater, which processEvents alone leaves waiting while the
    // test has not returned to an event loop. Several passes are made because a destructor or
    // handler may post further events. Tests call it after an unload and before opening the window
    // again, so that no old instance is left beside the new one.
    static void Drain()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    std::int32_t BrokerId(const char *name)
    {
        return zv::CLng(scalar("SELECT Broker_ID FROM tblBroker WHERE CompanyName = ?", {QString(name)}));
    }

    // Loads the window by its registered name, without showing it. The check is an EXPECT since an
    // ASSERT can't be used in a function that returns a value, so a failed load is reported and
    // null goes back to the caller.
    frmWriteOption *Open()
    {
        auto *w = qobject_cast<frmWriteOption *>(Forms::LoadForm(frmWriteOptionFace::Name));
        EXPECT_NE(w, nullptr);
        return w;
    }

    // Acts like a user's choice: setCurrentIndex does not emit activated, so the signal is emitted
    // by hand for handlers that listen to it. The text has to match an entry exactly, and the
    // first match counts. A text that is not in the list fails the test and leaves the selection
    // alone, but the ASSERT returns from this helper and not from the calling test.
    static void Choose(QComboBox *list, const QString &text)
    {
        const int i = list->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        list->setCurrentIndex(i);
        emit list->activated(i);
    }

    // A bull put credit spread: short put at 1.00, long put at 0.40, one contract each.
    static void BullPutSpread(frmWriteOption *w)
    {
        // The grid's column is the series number and its rows are the leg's fields. Cells are
        // written directly, without the AfterEdit signal, so nothing is calculated until the test
        // presses F5 or chooses a broker. With 1,000 shares to the contract the short leg brings
        // 1.00 x 1,000 = 1,000 and the long leg costs 0.40 x 1,000 = 400, a net credit of 600.
        zv::controls::Grid *g = w->grdWrite;
        g->SetTextMatrix(row::Type, 1, "Short Put");
        g->SetTextMatrix(row::Strike, 1, "$25.00");
        g->SetTextMatrix(row::Qty, 1, "1");
        g->SetTextMatrix(row::Price, 1, "1");
        g->SetTextMatrix(row::Type, 2, "Long Put");
        g->SetTextMatrix(row::Strike, 2, "$24.00");
        g->SetTextMatrix(row::Qty, 2, "1");
        g->SetTextMatrix(row::Price, 2, "0.4");
        w->txtSharesinoption->setText("1000");
    }

    // Gives the texts in the order they were shown. Tests clear ui just before the action of
    // interest, so comparing the whole list also proves that no other message appeared.
    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const auto &m : ui->Messages())
            texts << m.text;
        return texts;
    }
};

TEST_F(StrategyWindow, FreshWindow)
{
    frmWriteOption *w = Open();
    EXPECT_EQ(w->windowTitle(), "Multiple leg option trade");
    EXPECT_EQ(w->property("Tag").toString(), "WriteOption");
    // Position and key differ: the Greeks page is second but has the key 3I, and the third page
    // has 2I. The later tests select pages by position, 1 for the Greeks and 2 for the graph, so a
    // change of the order here affects them too.
    EXPECT_EQ(w->tabStrip->Count(), 3);
    EXPECT_EQ(w->tabStrip->TabAt(0).key, "1I");
    EXPECT_EQ(w->tabStrip->TabAt(1).key, "3I");
    EXPECT_EQ(w->tabStrip->TabAt(1).caption, "Greeks");
    EXPECT_EQ(w->tabStrip->TabAt(2).key, "2I");
    EXPECT_EQ(w->tabStrip->SelectedTab().key, "1I");

    zv::controls::Grid *g = w->grdWrite;
    EXPECT_EQ(g->Rows(), 20);
    EXPECT_EQ(g->Cols(), 6);
    // Rows 11 to 17 exist but are hidden, which leaves 13 of the 20 rows in view. Comparing each
    // row with the condition catches a row wrongly shown as well as one wrongly hidden.
    for (int r = 0; r < 20; ++r)
        EXPECT_EQ(g->RowHidden(r), r >= 11 && r <= 17) << r;
    EXPECT_EQ(g->TextMatrix(0, 0), "Series:");
    EXPECT_EQ(g->TextMatrix(0, 5), "5");
    EXPECT_EQ(g->TextMatrix(row::Days, 0), "Days to Expiry:");
    EXPECT_EQ(g->TextMatrix(row::Buttons, 1), "Calculate worksheet (F5)");
    EXPECT_EQ(g->TextMatrix(row::Buttons, 5), "Reset (F8)");
    // Entries are separated by bars, and the first is a single blank so that a leg can be taken
    // back to no type. RefusalsInOrderWriteNothing uses that blank to make a strategy without
    // legs.
    EXPECT_EQ(g->ColComboList(3), " |Short Call|Short Put|Long Call|Long Put");
    EXPECT_EQ(w->grdGreeks->TextMatrix(0, 2), "Fair Value");
    EXPECT_EQ(w->grdGreeks->TextMatrix(5, 0), "Series 5:");

    // The entry joins the broker's name and minimum fee, and a fee of zero is written without a
    // leading digit, as $.00. Tests pass these texts to Choose, so a change of the format breaks
    // them as well. Percent Broker is at position 0 and Free Trades at 1, the numbers that the
    // template files store.
    EXPECT_EQ(w->cmbBroker->currentText(), "Free Trades $.00");
    EXPECT_EQ(w->cmbBroker->itemText(0), "Percent Broker $30.00");
    EXPECT_EQ(w->lblTAX->text(), "0");
    EXPECT_EQ(ChosenId(w->cmbAccount), DefaultAccountId);
    EXPECT_EQ(ChosenId(w->cmbSystem), DefaultSystemId);
    EXPECT_EQ(ChosenId(w->cmbFinance), DefaultFinanceId);
    EXPECT_TRUE(w->cmbSystem->isVisibleTo(w));
    EXPECT_EQ(w->cmbModel->currentText(), "Black-Scholes");
    // The steps box belongs to the binomial models, so it is disabled while Black-Scholes is
    // selected. SettingsKeptOverAClose checks the opposite state.
    EXPECT_FALSE(w->txtBinomialsteps->isEnabled());
    EXPECT_EQ(w->cmbMeasure->currentText(), "No Selected Measure");
    EXPECT_EQ(w->cmbTrade->currentText(), "Net Position");
    EXPECT_EQ(w->cmbChartType->currentText(), "2D Line");
    // With no settings saved these boxes start blank instead of showing a zero, so a missing input
    // can be told from a typed 0.
    for (Keybox *k : {w->txtRiskFree, w->txtVolatility, w->txtPriceCentre, w->txtGraphIncrement, w->txtBinomialsteps})
        EXPECT_EQ(k->text(), "");
    // The model's selection at load ran the worksheet once on the empty grid.
    EXPECT_EQ(w->lblCredits->text(), "$0.00");
    EXPECT_EQ(w->lblIncome->text(), "$0.00");
    EXPECT_EQ(w->dtBuyDate->DateValue(), zv::Clock::Today());

    // The ID of a trade to be converted comes in through the window's face and is kept as text in
    // a label. The save reads it to attach that trade to the new strategy, as
    // ConvertAndBothRefreshes shows.
    EXPECT_TRUE(frmWriteOptionFace::SetConvertId(w, 42));
    EXPECT_EQ(w->lblConvert_ID->text(), "42");
}

TEST_F(StrategyWindow, NoActiveSystemHidesTheList)
{
    // The update runs before Open because the list is filled, and its visibility decided, while
    // the window loads.
    exec("UPDATE tblSystem SET Active = False");
    frmWriteOption *w = Open();
    // isVisibleTo asks whether the control would show if the window did. The window itself is not
    // shown in this test, so isVisible would be false for the account list too and the comparison
    // would tell nothing.
    EXPECT_FALSE(w->cmbSystem->isVisibleTo(w));
    EXPECT_TRUE(w->cmbAccount->isVisibleTo(w));
}

TEST_F(StrategyWindow, F5NeedsAMultiplier)
{
    frmWriteOption *w = Open();
    BullPutSpread(w);
    w->txtSharesinoption->setText("0");
    ui->Clear();
    ui->Reply(1);
    // The key goes to the code box and not to the grid, which shows that F5 works while another
    // control has the focus. With a multiplier of 0 the worksheet asks for the contract size and
    // leaves the totals blank, so no total of zero passes for a result.
    QTest::keyClick(w->txtCode, Qt::Key_F5);
    EXPECT_EQ(MessageTexts(), QStringList{"How many shares are in this option contract?"});
    EXPECT_EQ(w->grdWrite->TextMatrix(row::Total, 1), "");

    w->txtSharesinoption->setText("1000");
    ui->Clear();
    QTest::keyClick(w->txtCode, Qt::Key_F5);
    EXPECT_TRUE(ui->Messages().empty());
    // Money received is positive and money paid negative: 1 x $1.00 x 1,000 = $1,000.00 and 1 x
    // $0.40 x 1,000 = -$400.00. The spread is per share, 1.00 - 0.40 = 0.60, while the income is
    // for the whole position, 1,000 - 400 = 600, with no costs from the default broker.
    EXPECT_EQ(w->grdWrite->TextMatrix(row::Total, 1), "$1,000.00");
    EXPECT_EQ(w->grdWrite->TextMatrix(row::Total, 2), "-$400.00");
    EXPECT_EQ(w->lblCredits->text(), "$1,000.00");
    EXPECT_EQ(w->lblDebits->text(), "-$400.00");
    EXPECT_EQ(w->lblSpread->text(), "$0.60");
    EXPECT_EQ(w->lblIncome->text(), "$600.00");
}

TEST_F(StrategyWindow, F8AsksBeforeTheReset)
{
    frmWriteOption *w = Open();
    BullPutSpread(w);
    ui->Clear();
    ui->Reply(zv::ui::result::No);
    // The key is sent to the table view inside the grid, as that is the widget which has the focus
    // when a user works in the cells. After a No the legs must still be there.
    QTest::keyClick(w->grdWrite->View(), Qt::Key_F8);
    ASSERT_EQ(MessageTexts(), QStringList{"This will reset the option grid. Do you wish to continue?"});
    EXPECT_EQ(w->grdWrite->TextMatrix(row::Type, 1), "Short Put");

    ui->Reply(zv::ui::result::Yes);
    QTest::keyClick(w->grdWrite->View(), Qt::Key_F8);
    // Checks the typed rows of all five series, including the three that were blank before, so a
    // reset that puts some default into an unused leg would show up.
    for (int c = 1; c <= 5; ++c)
        for (int r : {row::Type, row::Strike, row::Qty, row::Price})
            EXPECT_EQ(w->grdWrite->TextMatrix(r, c), "") << r << " " << c;
    // The button captions are ordinary cell texts in the same grid, so they have to survive a
    // reset that clears the legs.
    EXPECT_EQ(w->grdWrite->TextMatrix(row::Buttons, 5), "Reset (F8)");
}

TEST_F(StrategyWindow, ButtonRowMiddleCellsDoNothing)
{
    frmWriteOption *w = Open();
    BullPutSpread(w);
    ui->Clear();
    // The cell is selected before the signal because Click carries no position and the handler has
    // to go by the current cell. The legs are complete at this point, so a calculation started by
    // mistake would fill the total of series 1.
    for (int c = 2; c <= 4; ++c) {
        w->grdWrite->Select(row::Buttons, c);
        emit w->grdWrite->Click();
    }
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_EQ(w->grdWrite->TextMatrix(row::Total, 1), "");
}

TEST_F(StrategyWindow, EditRules)
{
    frmWriteOption *w = Open();
    zv::controls::Grid *g = w->grdWrite;
    // These rows are worked out by the window or hold its buttons. Opening an editor in them would
    // let a user overwrite a result that the next calculation replaces.
    for (int r : {row::Spacer, row::Brokerage, row::Total, row::Days, row::OchInc, row::OchTax, row::Buttons}) {
        g->Select(r, 2);
        g->EditCell();
        EXPECT_FALSE(g->IsEditing()) << r;
    }
    for (int r : {row::OptionCode, row::Strike, row::Qty, row::Price, row::Margin}) {
        g->Select(r, 2);
        g->EditCell();
        EXPECT_TRUE(g->IsEditing()) << r;
        // The drop-down list belongs to a column and not to a single cell. It has to be emptied
        // when the editor opens in a row other than Type, or a strike price would be offered the
        // list of leg types.
        EXPECT_EQ(g->ColComboList(2), "") << r;
        w->grdWrite->setFocus();
        g->Select(1, 1); // leaving the cell ends the edit
    }

    // Typed cells are normalised after the edit.
    const std::tuple<int, QString, QString> typed[] = {{row::Strike, "12", "$12.00"},
                                                       {row::Price, "12.5%", "12.5"},
                                                       {row::Qty, "1000.4", "1,000"},
                                                       {row::OptionCode, "xyz", "XYZ"}};
    // SetTextMatrix does not run the rules for typed text, so AfterEdit is emitted as the editor
    // would. Each row has its own form: a strike gets the currency sign and two decimals, a price
    // loses the percent sign, a quantity is rounded and grouped (1000.4 becomes 1,000) and an
    // option code goes to capitals.
    for (const auto &[r, text, shown] : typed) {
        g->SetTextMatrix(r, 3, text);
        emit g->AfterEdit(r, 3);
        EXPECT_EQ(g->TextMatrix(r, 3), shown);
    }
}

// A typed number cell that holds no number is refused by its series and row, as a quantity too large for
// its column is, and keeps its value: "12abc" is no quantity of 0.
TEST_F(StrategyWindow, ATypedCellWithoutANumberIsRefusedAndKeepsItsValue)
{
    frmWriteOption *w = Open();
    w->show();
    zv::controls::Grid *g = w->grdWrite;
    // Covers both ways of refusal. Text such as 12abc, 1,2,3 or 1e is not a number as a whole even
    // though it starts with one, whereas 1e308 is a number, but one above the 2,147,483,647 that a
    // quantity can hold, so its message names the range. Series 2 in the messages is the grid
    // column used below.
    const struct {
        int row;
        const char *typed;
        QString message;
    } cases[] = {
        {row::Qty, "12abc", "The quantity of series 2 is not a number. Please enter it as 1,234."},
        {row::Qty, "1,2,3", "The quantity of series 2 is not a number. Please enter it as 1,234."},
        {row::Qty, "1e308", "The quantity of series 2 is out of range. Please enter a number from 0 to 2,147,483,647."},
        {row::Price, "--5", "The opening price of series 2 is not a number. Please enter it as 1,234.56."},
        {row::Strike, "1e", "The strike price of series 2 is not a number. Please enter it as 1,234.56."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // The cell starts at 10, a value that none of the typed texts could produce. Finding it
        // again afterwards proves that the refused text was dropped and not cut down to its
        // leading digits.
        g->SetTextMatrix(c.row, 2, "10");
        ui->Clear();
        g->Select(c.row, 2);
        g->EditCell();
        QLineEdit *editor = nullptr;
        // Looks for the editor by object name among the viewport's children. More than one may be
        // found, so the one that is not hidden is taken as the open one.
        for (auto *e : g->View()->viewport()->findChildren<QLineEdit *>("gridEditor"))
            if (!e->isHidden())
                editor = e;
        ASSERT_TRUE(editor);
        editor->clear();
        QTest::keyClicks(editor, c.typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // Lets events posted by closing the editor run before the cell and the messages are read,
        // as part of the refusal may arrive that way.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(g->TextMatrix(c.row, 2), "10");
        EXPECT_EQ(MessageTexts(), QStringList{c.message});
    }
}

TEST_F(StrategyWindow, ExpiryPicker)
{
    frmWriteOption *w = Open();
    w->show();
    zv::controls::Grid *g = w->grdWrite;
    // An empty cell opens the picker on today's date; Escape puts the empty text back.
    g->Select(row::Expiry, 2);
    g->EditCell();
    // An expiry cell is edited in the date picker laid over the grid, so the grid itself must not
    // report an edit of its own.
    EXPECT_FALSE(g->IsEditing());
    ASSERT_TRUE(w->dtPick->isVisible());
    EXPECT_EQ(w->dtPick->DateValue(), zv::Clock::Today());
    // The picker stands over the cell, wherever the grid is on its page.
    const QPoint cell = g->mapTo(w->fraStrategy, QPoint(g->CellLeft() / 15, g->CellTop() / 15));
    // The grid gives cell positions in twips, converted above at 15 to the pixel, and pos() is in
    // pixels within the picker's parent. Mapping through the strategy page takes the grid's own
    // offset into account.
    EXPECT_EQ(w->dtPick->pos(), cell);
    w->dtPick->SetValue(zv::Date::FromYMD(2027, 3, 19));
    // A chosen date goes into the cell at once, while the picker is still open. The cell's former
    // text therefore has to be kept until the picker closes, since Escape (key code 27) puts it
    // back, here to empty.
    EXPECT_EQ(g->TextMatrix(row::Expiry, 2), "19/03/2027");
    // The picker shows the whole date the cell takes, with room for it beside its button.
    EXPECT_EQ(w->dtPick->Text(), "19/03/2027");
    auto *shown = w->dtPick->findChild<QLineEdit *>();
    ASSERT_NE(shown, nullptr);
    // Allows four pixels beyond the text's own width, so that the date isn't cut off at the edges
    // of the edit box.
    EXPECT_GE(shown->width(), shown->fontMetrics().horizontalAdvance(QStringLiteral("19/03/2027")) + 4);
    int esc = 27;
    emit w->dtPick->KeyDown(esc, 0);
    EXPECT_FALSE(w->dtPick->isVisible());
    EXPECT_EQ(g->TextMatrix(row::Expiry, 2), "");

    // A date is kept with Enter; Delete on the cell empties it.
    g->Select(row::Expiry, 2);
    g->EditCell();
    w->dtPick->SetValue(zv::Date::FromYMD(2027, 3, 19));
    int enter = 13;
    emit w->dtPick->KeyDown(enter, 0);
    EXPECT_EQ(g->TextMatrix(row::Expiry, 2), "19/03/2027");
    g->Select(row::Expiry, 2);
    // The picker is closed at this point, so Delete acts on the grid cell and is sent to the table
    // view. It is the way to take a date away again, as the picker always holds some date.
    QTest::keyClick(g->View(), Qt::Key_Delete);
    EXPECT_EQ(g->TextMatrix(row::Expiry, 2), "");

    // A date typed into the picker itself is the cell's with Enter; junk there is dropped by Escape unsaid.
    auto *pickerEdit = w->dtPick->findChild<QLineEdit *>();
    ASSERT_TRUE(pickerEdit);
    // A QPointer turns null when its widget is destroyed. Return and Escape can also press a
    // window's default or cancel button, so the loop checks that the window has outlived the key
    // before it touches the picker.
    const QPointer<QWidget> alive(w);
    // The order of the two cases counts: the first stores 25/03/2027 with Return, and the second
    // expects to find that date again after junk and Escape.
    for (const auto &[typed, key, after] : {std::tuple{"25/03/2027", Qt::Key_Return, "25/03/2027"},
                                            std::tuple{"someday", Qt::Key_Escape, "25/03/2027"}}) {
        SCOPED_TRACE(typed);
        g->Select(row::Expiry, 2);
        g->EditCell();
        // Closes the drop-down calendar alone. The picker has to stay visible so that the keys
        // below reach its edit box and not the calendar.
        w->dtPick->CloseCalendar();
        ASSERT_TRUE(w->dtPick->isVisible());
        ui->Clear();
        pickerEdit->setFocus();
        pickerEdit->selectAll();
        QTest::keyClicks(pickerEdit, typed);
        QTest::keyClick(pickerEdit, key);
        QCoreApplication::processEvents();
        ASSERT_TRUE(alive && alive->isVisible()) << "the key is the picker's, not the window's Close";
        EXPECT_FALSE(w->dtPick->isVisible());
        EXPECT_EQ(g->TextMatrix(row::Expiry, 2), after);
        EXPECT_TRUE(MessageTexts().isEmpty()) << MessageTexts().join("|").toStdString();
    }

    // A template's text that is no date keeps its text and is reported.
    g->SetTextMatrix(row::Expiry, 4, "next week");
    ui->Clear();
    ui->Reply(1);
    g->Select(row::Expiry, 4);
    g->EditCell();
    EXPECT_FALSE(w->dtPick->isVisible());
    EXPECT_EQ(g->TextMatrix(row::Expiry, 4), "next week");
    // Text that can't be read as a date goes to the error log, and the cell keeps it, so the user
    // can see what the template held.
    EXPECT_FALSE(zvtest::LoggedErrors().isEmpty());
}

// One click on a leg's Type cell opens its list; the type clicked there is the cell's.
TEST_F(StrategyWindow, OneClickOpensTheTypeList)
{
    frmWriteOption *w = Open();
    w->show();
    w->activateWindow();
    // A drop-down list is a popup and depends on an active window, so the test waits for
    // activation before it clicks.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    zv::controls::Grid *g = w->grdWrite;
    // Finds the middle of a cell in viewport pixels. The grid measures in twips, so the left edge
    // is divided by 15 and half the width is the width divided by 30. CellLeft and CellTop
    // describe the current cell, which is why row and column are set first and why the call moves
    // the selection.
    auto centre = [g](int r, int c) {
        g->SetRow(r);
        g->SetCol(c);
        const QPoint cell(g->CellLeft() / 15 + g->CellWidth() / 30, g->CellTop() / 15 + g->CellHeight() / 30);
        return g->View()->viewport()->mapFrom(g, cell);
    };
    const QPoint strike = centre(row::Strike, 1);
    for (const auto &[col, chosen] : {std::pair{2, "Long Call"}, std::pair{4, "Short Put"}}) {
        SCOPED_TRACE(col);
        const QPoint inView = centre(row::Type, col);
        // centre has just made the Type cell the current one. Moving away makes the click below a
        // first click on that cell, which is the case being tested.
        g->Select(row::Strike, 1); // another cell chosen first
        QTest::mouseClick(g->View()->viewport(), Qt::LeftButton, {}, inView);
        QCoreApplication::processEvents();
        ASSERT_TRUE(g->IsEditing());
        QComboBox *list = nullptr;
        for (auto *c : g->View()->viewport()->findChildren<QComboBox *>("gridEditor"))
            if (!c->isHidden())
                list = c;
        ASSERT_TRUE(list);
        ASSERT_TRUE(list->view()->isVisible()); // dropped down, no second or third click
        const int at = list->findText(QString::fromLatin1(chosen));
        ASSERT_GE(at, 0);
        QAbstractItemView *items = list->view();
        // Clicks the entry in the popup's own viewport at the place the view reports for it.
        // Setting the combo box's index would skip the mouse handling that this test is about.
        QTest::mouseClick(items->viewport(), Qt::LeftButton, {},
                          items->visualRect(list->model()->index(at, 0)).center());
        QCoreApplication::processEvents();
        EXPECT_FALSE(items->isVisible());
        // Clicking another cell ends the edit and stores the choice. The strike cell's position
        // was worked out before the loop, because asking for it here would move the selection by
        // itself.
        QTest::mouseClick(g->View()->viewport(), Qt::LeftButton, {}, strike); // on to the next cell
        QCoreApplication::processEvents();
        EXPECT_FALSE(g->IsEditing());
        EXPECT_EQ(g->TextMatrix(row::Type, col), chosen);
    }
}

// What a trader does in an expiry cell, with the keys and the mouse, and what the cell then holds.
TEST_F(StrategyWindow, ExpiryCellsTypedPickedAndEscaped)
{
    frmWriteOption *w = Open();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    zv::controls::Grid *g = w->grdWrite;
    // The three ways a user can treat an expiry cell. The number of the action is part of the
    // trace text, so a failure names the row of the table it came from.
    enum Action { Type, DoubleClickAndPick, EscapeTheCalendar };
    // Each row gives the text before, the action and the text after. Dates are taken day first or
    // in the ISO order, so 2027-04-16 is stored as 16/04/2027. 31/02/2027 looks right but does not
    // exist, so it is refused and 19/03/2027 stays. A refused entry in an empty cell leaves it
    // empty.
    const struct {
        const char *before;
        Action action;
        const char *typed; // the keys, for Type
        const char *after;
        bool refused; // told that the text is no date
    } cases[] = {
        {"", Type, "25/03/2027", "25/03/2027", false},
        {"19/03/2027", Type, "2027-04-16", "16/04/2027", false},
        {"19/03/2027", Type, "31/02/2027", "19/03/2027", true},
        {"", Type, "soon", "", true},
        {"", DoubleClickAndPick, nullptr, "25/03/2027", false},
        {"19/03/2027", DoubleClickAndPick, nullptr, "25/03/2027", false},
        {"", EscapeTheCalendar, nullptr, "", false},
        {"19/03/2027", EscapeTheCalendar, nullptr, "19/03/2027", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.before) + " " + std::to_string(c.action) + " " + (c.typed ? c.typed : ""));
        g->SetTextMatrix(row::Expiry, 2, c.before);
        g->Select(row::Expiry, 2);
        g->View()->setFocus();
        ui->Clear();
        ui->Reply(zv::ui::result::OK);
        if (c.action == Type) {
            const QString typed = QString::fromLatin1(c.typed);
            // The first key both opens the cell's editor and becomes its first character, so it
            // goes to the view and the rest go to the editor. Comparing the whole text afterwards
            // shows that this key was neither lost nor entered twice. Typing has to open the plain
            // editor and leave the picker closed.
            QTest::keyClicks(g->View(), typed.left(1));
            ASSERT_TRUE(g->IsEditing());
            EXPECT_FALSE(w->dtPick->isVisible());
            QLineEdit *editor = nullptr;
            for (auto *e : g->View()->viewport()->findChildren<QLineEdit *>("gridEditor"))
                if (!e->isHidden())
                    editor = e;
            ASSERT_TRUE(editor);
            QTest::keyClicks(editor, typed.mid(1));
            EXPECT_EQ(editor->text(), typed);
            QTest::keyClick(editor, Qt::Key_Return);
        } else {
            // A click chooses the cell, a double click on it opens the calendar, and it stays open.
            const QPoint cell = g->mapTo(
                w, QPoint((g->CellLeft() + g->CellWidth() / 2) / 15, (g->CellTop() + g->CellHeight() / 2) / 15));
            // The mouse events go to the native window and not to a chosen widget, so Qt delivers
            // them to whatever lies under the pointer. If a click made the picker cover the cell,
            // the next event would reach the picker, just as it would for a user.
            QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, cell);
            QTest::mouseDClick(w->windowHandle(), Qt::LeftButton, {}, cell);
            QCoreApplication::processEvents();
            ASSERT_TRUE(w->dtPick->isVisible());
            ASSERT_TRUE(w->dtPick->IsDroppedDown());
            EXPECT_EQ(g->TextMatrix(row::Expiry, 2), c.before); // nothing written before a pick
            // Emitting the calendar's clicked signal stands for a click on 25 March 2027 without
            // having to find that day on the month shown. The other action sends Escape to the
            // calendar, and the cell must then hold its former text.
            if (c.action == DoubleClickAndPick)
                emit w->dtPick->Calendar()->clicked(QDate(2027, 3, 25));
            else
                QTest::keyClick(w->dtPick->Calendar(), Qt::Key_Escape);
            EXPECT_FALSE(w->dtPick->IsDroppedDown());
        }
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        EXPECT_FALSE(g->IsEditing());
        EXPECT_FALSE(w->dtPick->isVisible());
        EXPECT_EQ(g->TextMatrix(row::Expiry, 2), c.after);
        // The refusal quotes the typed text, names the series and gives today's date as an example
        // in the format of the preferences. The expected text builds that example the same way, so
        // the test holds on any day.
        if (c.refused)
            EXPECT_EQ(MessageTexts(),
                      QStringList{QString("\"%1\" in Expiry Date of series 2 is not a date.\r\nPlease type the date as "
                                          "dd/mm/yyyy (for example %2) or pick it from the calendar.")
                                      .arg(c.typed, zv::FormatPicture(zv::Variant(zv::Clock::Today()), DateFormat))});
        else
            EXPECT_TRUE(MessageTexts().isEmpty()) << MessageTexts().join("|").toStdString();
    }
}

// The expiry dates show in the date format of the preferences, as the other grids show their dates; the
// cells keep the whole date for the worksheet, whatever that format leaves out.
TEST_F(StrategyWindow, ExpiryDatesShowInTheDateFormatOfThePreferences)
{
    // Set before Open so that the window loads with this format. It starts with the month's name,
    // which makes the shown text clearly different from the day-first text that the cell stores.
    DateFormat = QStringLiteral("MMM dd yyyy");
    frmWriteOption *w = Open();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    zv::controls::Grid *g = w->grdWrite;
    g->Select(row::Expiry, 2);
    g->View()->setFocus();
    QTest::keyClicks(g->View(), "J");
    QLineEdit *editor = nullptr;
    for (auto *e : g->View()->viewport()->findChildren<QLineEdit *>("gridEditor"))
        if (!e->isHidden())
            editor = e;
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, "an 22 2027");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // The cell has two texts: TextMatrix gives the stored one, always dd/mm/yyyy here, and
    // TextDisplay the one drawn in the chosen format. The worksheet and the save read the stored
    // text, so the display format must not find its way into it.
    EXPECT_EQ(g->TextMatrix(row::Expiry, 2), "22/01/2027");
    EXPECT_EQ(g->TextDisplay(row::Expiry, 2), "Jan 22 2027");

    // The picker shows the date as the cell does, and the date picked shows so too.
    g->Select(row::Expiry, 2);
    g->EditCell();
    ASSERT_TRUE(w->dtPick->isVisible());
    EXPECT_EQ(w->dtPick->Text(), "Jan 22 2027");
    w->dtPick->SetValue(zv::Date::FromYMD(2027, 3, 19));
    int enter = 13;
    emit w->dtPick->KeyDown(enter, 0);
    EXPECT_EQ(g->TextMatrix(row::Expiry, 2), "19/03/2027");
    EXPECT_EQ(g->TextDisplay(row::Expiry, 2), "Mar 19 2027");
}

TEST_F(StrategyWindow, CodeLookup)
{
    exec("INSERT INTO tblCodes (Code, Company, contract_size) VALUES ('BHP', 'BHP Group', 1000)");
    Forms::registerForm(QStringLiteral("frmAddCode"), [] { return new CodeEditorStandIn; });
    // The two defaults are different kinds of number. The exchange is found by its item data, so 8
    // gives NYSE, while the update method is a position, so 1 gives Web.
    Default_Exchange = 8;
    Default_update = 1;
    frmWriteOption *w = Open();

    w->txtCode->setText("BHP");
    // setText does not move the focus, so the signal that starts the lookup is emitted by hand. A
    // known code fills the multiplier from contract_size, 1000 for BHP, and the code editor must
    // stay closed.
    emit w->txtCode->LostFocus();
    EXPECT_EQ(w->txtSharesinoption->text(), "1000");
    EXPECT_FALSE(IsFormLoaded(QStringLiteral("frmAddCode")));

    w->txtSharesinoption->setText("100");
    // An unknown code opens the editor with the code already entered. The multiplier was set to
    // 100 beforehand to show that a failed lookup leaves the user's figure alone.
    w->txtCode->setText("NEWCO");
    emit w->txtCode->LostFocus();
    ASSERT_TRUE(IsFormLoaded(QStringLiteral("frmAddCode")));
    auto *editor = static_cast<CodeEditorStandIn *>(LoadedForm.data());
    EXPECT_EQ(editor->txtCode->text(), "NEWCO");
    EXPECT_EQ(editor->cmbExchange->currentText(), "NYSE");
    EXPECT_EQ(editor->cmbUpdateVia->currentIndex(), 1);
    EXPECT_EQ(w->txtSharesinoption->text(), "100");
}

TEST_F(StrategyWindow, BrokerChoiceRecalculates)
{
    frmWriteOption *w = Open();
    BullPutSpread(w);
    // Loading chose the default broker without a calculation of these legs.
    EXPECT_EQ(w->grdWrite->TextMatrix(row::Total, 1), "");
    Choose(w->cmbBroker, "Percent Broker $30.00");
    EXPECT_EQ(w->lblPercent->text(), "0.12");
    EXPECT_EQ(w->lblTAX->text(), "10");
    // The percentage gives 0.12 % of 1,000 = 1.20 for the first leg and 0.48 for the second. Both
    // are below the minimum of 30, so the minimum is charged, and with 10 % tax it comes to 33.00
    // a leg.
    EXPECT_EQ(w->grdWrite->TextMatrix(row::Brokerage, 1), "$33.00");
    EXPECT_EQ(w->grdWrite->TextMatrix(row::Brokerage, 2), "$33.00");
    EXPECT_EQ(w->lblCosts->text(), "$66.28"); // two minimums and two clearing fees of 0.14 with tax
    // The tax part of the costs is rounded leg by leg: 3.00 on each minimum and 0.01 on each
    // clearing fee of 0.13, so 2 x 3.01 = 6.02. The costs above add up as 2 x 33.00 + 2 x 0.14 =
    // 66.28.
    EXPECT_EQ(w->lblGST->text(), "6.02");
}

TEST_F(StrategyWindow, GraphCentre)
{
    frmWriteOption *w = Open();
    // Typing the security's price also sets the centre of the graph, rounded to two decimals, so
    // 12.345 becomes 12.35. Tests that want another centre, or none, have to set it after the
    // price.
    w->txtSharePrice->setText("12.345");
    EXPECT_EQ(w->txtPriceCentre->text(), "12.35");
    w->txtPriceCentre->setText("10");
    w->txtGraphIncrement->setText("0.5");
    // Each click moves the centre by one increment: 10 + 0.5 + 0.5 = 11.00. The first click leaves
    // a text with a currency sign, so the second also proves that the box can read back what it
    // has written.
    w->UpDownUp->click();
    w->UpDownUp->click();
    EXPECT_EQ(w->txtPriceCentre->text(), "$11.00");
    w->UpDownDown->click();
    EXPECT_EQ(w->txtPriceCentre->text(), "$10.50");
}

TEST_F(StrategyWindow, VolatilityLimit)
{
    frmWriteOption *w = Open();
    // The limit itself is allowed: 100 stays and 100.01 is refused. The check runs when the box
    // loses the focus, which is why the signal is emitted after setting the text, and a refused
    // value is replaced by 0.
    w->txtVolatility->setText("100");
    emit w->txtVolatility->LostFocus();
    EXPECT_EQ(w->txtVolatility->text(), "100");
    ui->Clear();
    ui->Reply(1);
    w->txtVolatility->setText("100.01");
    emit w->txtVolatility->LostFocus();
    EXPECT_EQ(MessageTexts(), QStringList{"Volatility can not be greater than 100."});
    EXPECT_EQ(w->txtVolatility->text(), "0");
}

TEST_F(StrategyWindow, SettingsKeptOverAClose)
{
    frmWriteOption *w = Open();
    w->txtRiskFree->setText("5");
    w->txtVolatility->setText("25");
    w->txtPriceCentre->setText("20");
    w->txtGraphIncrement->setText("0.5");
    w->txtBinomialsteps->setText("100");
    // Chosen after the steps are typed, because the box is disabled under the default model.
    // Choosing a binomial model has to enable it, and its text is one of the settings to be kept.
    Choose(w->cmbModel, "Binomial American");
    EXPECT_TRUE(w->txtBinomialsteps->isEnabled());
    Forms::Unload(w);
    Drain();
    // The model is stored as a number and not by its name, so the order of the models matters for
    // settings already saved.
    EXPECT_EQ(AppRegistry->GetSetting("PricingModel", "Model"), "1");

    w = Open();
    // Read from a new window: the old one was unloaded, which saves the settings, and drained away
    // before this one was opened. The steps box must be enabled again as well, as that follows
    // from the restored model.
    EXPECT_EQ(w->txtRiskFree->text(), "5");
    EXPECT_EQ(w->txtVolatility->text(), "25");
    EXPECT_EQ(w->txtPriceCentre->text(), "20");
    EXPECT_EQ(w->txtGraphIncrement->text(), "0.5");
    EXPECT_EQ(w->txtBinomialsteps->text(), "100");
    EXPECT_EQ(w->cmbModel->currentText(), "Binomial American");
    EXPECT_TRUE(w->txtBinomialsteps->isEnabled());
}

// The notes box grows over what is below it while it has the focus; nothing else moves.
TEST_F(StrategyWindow, NotesGrowWhileFocused)
{
    frmWriteOption *w = Open();
    w->show();
    QCoreApplication::processEvents();
    const QRect notes = w->txtStrategyNotes->geometry();
    const QRect grid = w->grdWrite->geometry();
    EXPECT_EQ(notes.height(), 25);
    // The focus events are sent straight to the box, so the test does not depend on the window
    // system making this window active.
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(w->txtStrategyNotes, &in);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->txtStrategyNotes->height(), 100);
    EXPECT_EQ(w->txtStrategyNotes->pos(), notes.topLeft());
    EXPECT_EQ(w->grdWrite->geometry(), grid);
    QTableView *view = w->grdWrite->View();
    // The grid keeps its size while the notes box covers part of it, and the button row, the last
    // one, still has to end within the viewport.
    EXPECT_LE(view->rowViewportPosition(row::Buttons) + view->rowHeight(row::Buttons), view->viewport()->height());
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(w->txtStrategyNotes, &out);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->txtStrategyNotes->geometry(), notes);
    EXPECT_EQ(w->grdWrite->geometry(), grid);
}

// Docked at its default size in a document area as large as the program's, the window shows every row of the
// legs grid down to the button row, and its own buttons below.
TEST_F(StrategyWindow, DefaultSizeShowsTheWholeGrid)
{
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    // Hands the window manager a pointer to an area that lives on this test's stack. It is set
    // back to null at the end, after the windows are gone, so that nothing refers to the area once
    // it is destroyed.
    modWindows::SetDocumentArea(&area);
    frmWriteOption *w = Open();
    modWindows::ShowWindow(w);
    QCoreApplication::processEvents();
    QWidget *frame = modWindows::PlacementFrame(w);
    // A frame different from the window itself proves that it was docked in the area and not shown
    // on its own. The size checked next is the frame's, with its title bar and borders, and so the
    // window inside has less room.
    ASSERT_NE(frame, w);
    EXPECT_EQ(frame->size(), QSize(740, 523)); // 11100 x 7845 twips

    QTableView *view = w->grdWrite->View();
    // The button row is the last of the grid, so its lower edge fitting into the viewport, with
    // the heading at 0 or below, means that no scrolling is needed for the rows between them.
    const int bottom = view->rowViewportPosition(row::Buttons) + view->rowHeight(row::Buttons);
    EXPECT_GE(view->rowViewportPosition(row::Heading), 0);
    EXPECT_LE(bottom, view->viewport()->height());
    const QPoint gridEnd = w->grdWrite->mapTo(w, QPoint(0, w->grdWrite->height()));
    // Checks the order from top to bottom: the grid ends above the Save button, and the button
    // ends within the window. Both positions are mapped to the window first, as the two controls
    // need not share a parent.
    EXPECT_LE(gridEnd.y(), w->btnSave->mapTo(w, QPoint(0, 0)).y());
    EXPECT_LE(w->btnSave->mapTo(w, QPoint(0, w->btnSave->height())).y(), w->height());

    // Pictures are written if this variable names a folder, and otherwise the step is skipped. The
    // image is an aid for looking at the layout, and no check depends on it.
    if (const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS"); !folder.isEmpty())
        frame->grab().save(folder + "/frmWriteOption_default.png");
    Forms::UnloadAll();
    Drain();
    modWindows::SetDocumentArea(nullptr);
}

// Every shown control's place in the window, by its name among its parent's children.
QMap<QString, QRect> ControlPlaces(QWidget *window)
{
    // The key is the path from the window down to the control, each part being the object name and
    // the position among its parent's children, such as /name#3. The position keeps controls
    // without a name apart. Rectangles are in window coordinates, so a control whose parent has
    // moved counts as moved too, and hidden controls are left out.
    QMap<QString, QRect> places;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        QString path;
        for (QWidget *p = w; p && p != window; p = p->parentWidget())
            path.prepend(QLatin1Char('/') + p->objectName() + QLatin1Char('#') +
                         QString::number(p->parentWidget()->children().indexOf(p)));
        places.insert(path, QRect(w->mapTo(window, QPoint()), w->size()));
    }
    return places;
}

// Opened a second and a third time, the window is laid out as it was at its first opening: the notes box
// beside its caption, under the trade details' caption of nothing.
TEST_F(StrategyWindow, ReopenedKeepsEveryControlsPlace)
{
    QMdiArea area;
    area.resize(1200, 800);
    area.show();
    modWindows::SetDocumentArea(&area);
    QMap<QString, QRect> first;
    // The first opening is the reference and the next two are compared with it. Each round unloads
    // and drains the window so that the next one is built from scratch.
    for (int opening = 0; opening < 3; ++opening) {
        SCOPED_TRACE(opening);
        frmWriteOption *w = Open();
        modWindows::ShowInFront(w);
        Drain();
        const QMap<QString, QRect> places = ControlPlaces(w);
        const QRect notes(w->txtStrategyNotes->mapTo(w, QPoint()), w->txtStrategyNotes->size());
        const QWidget *place = w->findChild<QWidget *>(QStringLiteral("notesHolder"));
        ASSERT_NE(place, nullptr);
        const QRect holder(place->mapTo(w, QPoint()), place->size());
        EXPECT_EQ(notes.topLeft(), holder.topLeft());
        // Both rectangles are in window coordinates, so they can be compared even though the notes
        // box and the trade details frame may have different parents.
        EXPECT_FALSE(notes.intersects(QRect(w->fraTradeDetails->mapTo(w, QPoint()), w->fraTradeDetails->size())));
        if (opening == 0) {
            first = places;
        } else {
            // Walks through the places of the first opening. A control that is missing later gives
            // an empty rectangle and fails the comparison, while one that appears later for the
            // first time is not looked at.
            for (auto it = first.cbegin(); it != first.cend(); ++it)
                EXPECT_EQ(places.value(it.key()), it.value()) << it.key().toStdString();
        }
        Forms::Unload(w);
        Drain();
    }
    modWindows::SetDocumentArea(nullptr);
}

// Docked in the document areas of the common screens, the window's first size shows every caption, button
// and amount whole, the results with an amount in them.
TEST_F(StrategyWindow, EveryTextWholeAtItsFirstSize)
{
    CurrencySymbol = QStringLiteral("$");
    for (const QSize screen : {QSize(1024, 768), QSize(1366, 768), QSize(1280, 1024)}) {
        SCOPED_TRACE(testing::Message() << screen.width() << "x" << screen.height());
        QMdiArea area;
        // The main window's menus, tool bar and status bar take about 110 pixels of the screen's height.
        area.resize(screen.width(), screen.height() - 110);
        area.show();
        modWindows::SetDocumentArea(&area);
        frmWriteOption *w = Open();
        // The labels start at $0.00, which would fit almost anywhere. A longer amount in brackets
        // is put in before the window is shown, so that its first layout has to find room for it.
        for (QLabel *amount : {w->lblCredits, w->lblDebits, w->lblSpread, w->lblCosts, w->lblIncome})
            amount->setText(QStringLiteral("($12,345.00)"));
        modWindows::ShowWindow(w);
        Drain();
        QWidget *frame = modWindows::PlacementFrame(w);
        // The window must lie wholly inside its frame's contents. Without this check a window
        // wider than its frame would pass the text checks below although its right side was cut
        // off.
        EXPECT_TRUE(frame->contentsRect().contains(QRect(w->mapTo(frame, QPoint()), w->size())))
            << "the window " << w->width() << " wide in a frame of " << frame->width();
        for (QWidget *c : w->fraStrategy->findChildren<QWidget *>()) {
            if (!c->isVisible())
                continue;
            QString text;
            int room = c->width();
            // Labels that wrap are left out, since one line's width says nothing about them. For
            // the others the text's width is compared with the room inside, less 6 pixels for a
            // push button and 8 for a group box title. The & of a button is its shortcut mark and
            // isn't drawn, so it is removed before measuring.
            if (auto *label = qobject_cast<QLabel *>(c); label && !label->wordWrap()) {
                text = label->text();
                room = label->contentsRect().width();
            } else if (auto *button = qobject_cast<QPushButton *>(c)) {
                text = button->text().remove(QLatin1Char('&'));
                room = c->width() - 6;
            } else if (auto *box = qobject_cast<QGroupBox *>(c)) {
                text = box->title();
                room = c->width() - 8;
            }
            if (!text.isEmpty()) {
                EXPECT_LE(c->fontMetrics().horizontalAdvance(text), room)
                    << c->objectName().toStdString() << " \"" << text.toStdString() << "\"";
            }
        }
        if (const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS"); !folder.isEmpty())
            frame->grab().save(folder + QStringLiteral("/frmWriteOption_%1.png").arg(screen.width()));
        Forms::UnloadAll();
        Drain();
        modWindows::SetDocumentArea(nullptr);
    }
}

// ---- the greeks and graph pages

class PricedStrategy : public StrategyWindow {
protected:
    // The bull put spread 30 days out, the security at 25, 5 % and 25 %, calculated with F5.
    frmWriteOption *Priced()
    {
        frmWriteOption *w = Open();
        BullPutSpread(w);
        // The expiry is counted from the window's own opening date, so the legs have 30 days left
        // on whatever day the test runs. It is written in the regional short date, as the cells
        // expect.
        const QString expiry = zv::Format(zv::Variant(w->dtBuyDate->DateValue().AddDays(30)), "Short Date");
        w->grdWrite->SetTextMatrix(row::Expiry, 1, expiry);
        w->grdWrite->SetTextMatrix(row::Expiry, 2, expiry);
        w->txtSharePrice->setText("25");
        w->txtRiskFree->setText("5");
        w->txtVolatility->setText("25");
        // Everything that the calculation needs is in place before F5: legs, expiry dates, price,
        // rate and volatility. Setting the price has also centred the graph at 25, which the chart
        // tests build on.
        QTest::keyClick(w->txtCode, Qt::Key_F5);
        return w;
    }
    // Copies one series out of the chart. Chart rows count from 1 and the vector from 0, so index
    // 0 is chart row 1 and index 9 is row 10. A cell without a value becomes -99999, which shows
    // up as a failed comparison instead of stopping the test.
    static std::vector<double> Series(zv::controls::Chart *c, int series)
    {
        std::vector<double> values;
        for (int r = 1; r <= c->RowCount(); ++r)
            values.push_back(c->CellValue(r, series).value_or(-99999));
        return values;
    }
    static void Shoot(QWidget *w, const char *name)
    {
        if (const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS"); !folder.isEmpty())
            w->grab().save(folder + "/" + name + ".png");
    }
};

TEST_F(PricedStrategy, F5FillsTheGreeksWithOneTotalsRow)
{
    frmWriteOption *w = Priced();
    zv::controls::Grid *g = w->grdGreeks;
    // The first column shows each leg's price per share with the sign of the cash: +1.00 for the
    // put sold and -0.40 for the put bought. The total below is therefore 0.60, the same spread
    // that the worksheet shows.
    EXPECT_EQ(g->TextMatrix(1, 1), "$1.00");
    EXPECT_EQ(g->TextMatrix(2, 1), "-$0.40");
    const zv::controls::OptionPricing op;
    double cd = 0, pd = 0;
    // The expected value comes from the pricing control itself, with the units it takes: 5 % as
    // 0.05, 25 % as 0.25 and 30 days as 30/365 of a year. The put's delta is negated because the
    // leg is short.
    op.Delta(25, 25, 0.05, 30.0 / 365, 0.25, 0, cd, pd);
    EXPECT_EQ(g->TextMatrix(1, 4), zv::FormatNumber(zv::Variant(-pd), 4));
    EXPECT_EQ(g->TextMatrix(3, 1), "");
    // One heading, five series and one total make seven rows. The count is checked again after
    // another calculation, because a total row added each time would make it eight.
    ASSERT_EQ(g->Rows(), 7);
    EXPECT_EQ(g->TextMatrix(6, 0), "Total:");
    EXPECT_EQ(g->TextMatrix(6, 1), "$0.60");
    EXPECT_EQ(g->Cell(zv::controls::cpBackColor, 6, 1).toLongLong(), zv::controls::RGBColor(252, 255, 225));

    // A second calculation replaces the totals; "Calculate Values" needs no worksheet.
    w->txtVolatility->setText("0");
    w->btnCalc->click();
    EXPECT_EQ(g->Rows(), 7);
    EXPECT_EQ(g->TextMatrix(1, 1), "");
    EXPECT_EQ(g->TextMatrix(6, 1), "$0.00");
    EXPECT_EQ(g->TextMatrix(6, 3), ""); // volatilities have no sum
    // With a volatility of 0 no leg has a price or greeks. The summed columns then show 0.00 and
    // not the totals of the calculation before.
    for (int c = 4; c <= 8; ++c)
        EXPECT_EQ(g->TextMatrix(6, c), "0.00") << c;
    w->txtVolatility->setText("25");
    w->btnCalc->click();
    // The page has to be the selected one and the window shown before geometries are compared, as
    // controls on a hidden page need not have been laid out yet.
    w->tabStrip->SetSelectedIndex(1);
    w->resize(Twips::ToPixels(11100), Twips::ToPixels(7845));
    w->show();
    QCoreApplication::processEvents();
    // Every input of the page at its own width, clear of its neighbours' captions.
    const QList<QWidget *> inputs = {w->cmbModel, w->txtBinomialsteps, w->txtRiskFree, w->txtVolatility, w->btnCalc};
    for (QLabel *caption : w->fraParameters->findChildren<QLabel *>())
        for (QWidget *input : inputs)
            EXPECT_FALSE(caption->geometry().intersects(input->geometry()))
                << caption->text().toStdString() << " " << input->objectName().toStdString();
    EXPECT_GE(w->cmbModel->width(), w->cmbModel->sizeHint().width());
    Shoot(w, "frmWriteOption_greeks");
}

TEST_F(PricedStrategy, GraphNeedsASecurityAndACentre)
{
    frmWriteOption *w = Open();
    ui->Clear();
    w->btnCalculate->click();
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_FALSE(w->chtProfit->CellValue(1, 1).has_value());
    w->txtSharePrice->setText("25");
    // The centre is cleared after the price is typed, because typing the price fills it in.
    // Without a price the button does nothing and says nothing, while a price without a centre
    // brings up the message. In both cases the chart must stay without values.
    w->txtPriceCentre->setText("");
    ui->Reply(1);
    w->btnCalculate->click();
    EXPECT_EQ(MessageTexts(), QStringList{"Please enter a price for the center of the graph."});
    EXPECT_FALSE(w->chtProfit->CellValue(1, 1).has_value());
}

TEST_F(PricedStrategy, SetupAndTheNetChart)
{
    frmWriteOption *w = Priced();
    zv::controls::Chart *c = w->chtProfit;
    using zv::controls::ChartAxis;
    EXPECT_EQ(c->AxisTitle(ChartAxis::Category), "Secuirty Price");
    EXPECT_EQ(c->BackdropColor(), (zv::controls::ChartColor{246, 246, 246}));
    // The 17 rows put the centre in row 9 with eight steps on each side. Around 25 in steps of 1
    // the labels run from 17 to 33.
    EXPECT_EQ(c->RowCount(), 17);
    EXPECT_TRUE(c->AutoIncrement());

    w->txtGraphIncrement->setText("1");
    w->btnCalculate->click();
    ASSERT_EQ(c->SeriesCount(), 2);
    EXPECT_EQ(c->RowLabelAt(1), " 17");
    EXPECT_EQ(c->RowLabelAt(9), " 25");
    EXPECT_EQ(c->AxisTitle(ChartAxis::Value), "Profit/Loss");
    EXPECT_EQ(c->SeriesStyle(2).penColor, (zv::controls::ChartColor{0, 0, 255}));
    EXPECT_EQ(c->SeriesStyle(2).penWidthTwips, 8);
    // At expiry: the whole credit above 25, the spread less the credit below 24.
    const std::vector<double> expiry = Series(c, 1);
    // Index 9 is a price of 26, where both puts expire worthless and the credit of 600 is kept.
    // Index 0 is a price of 17: the short put loses 8 x 1,000, the long put gains 7 x 1,000, and
    // 600 - 8,000 + 7,000 = -400.
    EXPECT_DOUBLE_EQ(expiry[9], 600);
    EXPECT_DOUBLE_EQ(expiry[0], -400);
    EXPECT_EQ(w->grdValues->TextMatrix(7, 0), "-400");
    // The credit of 0.60 a share: break even at 25 - 0.60 = 24.40.
    EXPECT_EQ(c->Title(), "Profit/Loss, break even at expiry $24.40");
    // After fees of 66 the nets drop by them, the break-even to 25 - (600 - 66) / 1000 = 24.466.
    w->lblCosts->setText("$66.00");
    w->btnCalculate->click();
    // The chart takes the fees from the costs label, so writing to the label is enough to test
    // them: 600 - 66 = 534 and -400 - 66 = -466. The break-even of 24.466 is shown rounded to
    // 24.47.
    EXPECT_DOUBLE_EQ(Series(c, 1)[9], 534);
    EXPECT_DOUBLE_EQ(Series(c, 1)[0], -466);
    EXPECT_EQ(c->Title(), "Profit/Loss after fees of $66.00, break even at expiry $24.47");
    // The costs go back to zero because the last check of this test expects the full credit of 600
    // with no fees taken off.
    w->lblCosts->setText("$0.00");
    w->btnCalculate->click();

    w->optPercent->click();
    // Labels can show the distance from the centre in percent instead of the price: (17 - 25) / 25
    // = -32.0 %.
    EXPECT_EQ(c->RowLabelAt(1), "-32.0");
    Shoot(modWindows::PlacementFrame(w), "frmWriteOption_net");
    w->tabStrip->SetSelectedIndex(2);
    w->resize(Twips::ToPixels(11100), Twips::ToPixels(7845));
    Shoot(w, "frmWriteOption_net");

    // A change of model recalculates and draws again: no steps, so the legs close at nothing.
    const std::vector<double> closedBefore = Series(c, 2);
    // Series 2 is the result if the legs are closed before expiry. With both legs closing at 0 the
    // opening credit remains, (1.00 - 0.40) x 1,000 = 600 at each price. The comparison with the
    // former values shows that choosing a model redraws the chart without a click on its button.
    Choose(w->cmbModel, "Binomial European");
    const std::vector<double> closedAfter = Series(c, 2);
    EXPECT_NE(closedBefore, closedAfter);
    for (double v : closedAfter)
        EXPECT_DOUBLE_EQ(v, 600);
}

TEST_F(PricedStrategy, SingleLegDeltaAndBackToTheNet)
{
    frmWriteOption *w = Priced();
    zv::controls::Chart *c = w->chtProfit;
    using zv::controls::ChartAxis;
    w->txtGraphIncrement->setText("0.5");
    Choose(w->cmbTrade, "Series 1");
    Choose(w->cmbMeasure, "Delta");
    ASSERT_EQ(c->SeriesCount(), 1);
    EXPECT_EQ(c->SeriesStyle(1).penColor, (zv::controls::ChartColor{255, 0, 0}));
    EXPECT_EQ(c->SeriesStyle(1).penWidthTwips, 30);
    EXPECT_TRUE(c->SeriesStyle(1).secondaryAxis);
    EXPECT_EQ(c->AxisTitle(ChartAxis::SecondValue), "Delta");
    // The labels are this centre's, not a net run's.
    EXPECT_EQ(c->RowLabelAt(1), " 21");
    const zv::controls::OptionPricing op;
    double cd = 0, pd = 0;
    op.Delta(21, 25, 0.05, 30.0 / 365, 0.25, 0, cd, pd);
    // The tolerance is half a unit of the fourth decimal, which allows for a chart value rounded
    // to four places. The delta is worked out for a price of 21 against the strike of 25, the
    // first point of the graph.
    EXPECT_NEAR(Series(c, 1)[0], -pd, 0.00005); // a short put's exposure
    w->tabStrip->SetSelectedIndex(2);
    w->resize(Twips::ToPixels(11100), Twips::ToPixels(7845));
    Shoot(w, "frmWriteOption_delta");

    Choose(w->cmbMeasure, "Profit At Expiry");
    // Index 16 is the last point, 25 + 8 x 0.5 = 29. The put sold at 25 expires worthless there,
    // so its premium of 1.00 x 1,000 is kept.
    EXPECT_DOUBLE_EQ(Series(c, 1)[16], 1000); // the premium kept above the strike
    Choose(w->cmbMeasure, "No Selected Measure");
    // Choosing no measure draws zeros and clears the title of the second axis, so the line of the
    // former measure does not stay on the chart under no name.
    for (double v : Series(c, 1))
        EXPECT_DOUBLE_EQ(v, 0);
    EXPECT_EQ(c->AxisTitle(ChartAxis::SecondValue), "");

    // The net at expiry back in its own look, on the main axis.
    Choose(w->cmbTrade, "Net Position");
    ASSERT_EQ(c->SeriesCount(), 2);
    // A single leg is drawn in red, 30 twips wide, on the second axis. Going back to the net must
    // set the colour, width and axis again, since the same series 1 serves both views.
    EXPECT_EQ(c->SeriesStyle(1).penColor, (zv::controls::ChartColor{0, 0, 0}));
    EXPECT_EQ(c->SeriesStyle(1).penWidthTwips, 25);
    EXPECT_FALSE(c->SeriesStyle(1).secondaryAxis);
}

// ---- saving a strategy

class StrategySaveTest : public StrategyWindow {
protected:
    // A bull put spread on BHP, ready to save with the percent broker.
    frmWriteOption *Ready()
    {
        frmWriteOption *w = Open();
        BullPutSpread(w);
        w->txtCode->setText("BHP");
        w->txtSharePrice->setText("25");
        // NoBrokerAtAllSaysWhereBrokersAreAdded opens the window with an empty broker list, where
        // Choose would fail the test. With brokers present, choosing this one also calculates the
        // legs, which have their prices and quantities by now.
        if (w->cmbBroker->count() > 0)
            Choose(w->cmbBroker, "Percent Broker $30.00");
        for (int k = 1; k <= 2; ++k) {
            w->grdWrite->SetTextMatrix(row::OptionCode, k, QStringLiteral("BHPX%1").arg(k));
            // Option code and expiry are not needed for the calculation, but the save asks for
            // both on each option leg. The code box was filled without LostFocus, so no lookup of
            // BHP takes place.
            w->grdWrite->SetTextMatrix(row::Expiry, k, "19/03/2027");
        }
        return w;
    }
    // A save writes to three tables: the strategy, its legs and the ledger. Checking them together
    // shows a partial save, such as a strategy without legs.
    void ExpectNothingWritten()
    {
        EXPECT_EQ(count("tblWrite"), 0);
        EXPECT_EQ(count("tblBuy"), 0);
        EXPECT_EQ(count("tblLog"), 0);
    }
};

TEST_F(StrategySaveTest, RefusalsInOrderWriteNothing)
{
    // spoil changes a window that is otherwise ready to save, so the message expected is the one
    // for that change.
    struct Case {
        std::function<void(frmWriteOption *)> spoil;
        QString message;
    };
    // The first case spoils the code, the broker and the multiplier together and expects the
    // message about the code alone. This fixes the order of the checks and shows that the save
    // stops at the first refusal.
    const std::vector<Case> cases = {
        {[](frmWriteOption *w) {
             w->txtCode->setText("");
             w->cmbBroker->setCurrentIndex(-1);
             w->txtSharesinoption->setText("");
         },
         "Please select a Security Code for this transaction."},
        {[](frmWriteOption *w) { w->cmbBroker->setCurrentIndex(-1); }, "Please select a broker for this trade"},
        {[](frmWriteOption *w) { w->txtSharesinoption->setText("abc"); }, "How many shares are in the contract?"},
        {[](frmWriteOption *w) { w->txtSharesinoption->setText("-100"); }, "How many shares are in the contract?"},
        {[](frmWriteOption *w) { w->dtBuyDate->SetValue(zv::Clock::Today().AddDays(1)); },
         "The date you have selected is in the future. If you're sure this is correct then can you let me know as I "
         "would also like some inside info."},
        {[](frmWriteOption *w) { w->cmbSystem->setCurrentIndex(-1); }, "Please select a system for this trade."},
        {[](frmWriteOption *w) { w->cmbAccount->setCurrentIndex(-1); }, "Please select an account for this trade."},
        {[](frmWriteOption *w) { w->cmbFinance->setCurrentIndex(-1); },
         "Please select a finance provider for this trade."},
        {[](frmWriteOption *w) { w->grdWrite->SetTextMatrix(row::OptionCode, 2, ""); },
         "What is the option code of series 2?"},
        {[](frmWriteOption *w) { w->grdWrite->SetTextMatrix(row::Expiry, 1, ""); },
         "What is the expiry date of series 1?"},
        {[](frmWriteOption *w) { w->grdWrite->SetTextMatrix(row::Strike, 2, ""); },
         "What is the strike price of series 2?"},
        {[](frmWriteOption *w) { w->grdWrite->SetTextMatrix(row::Qty, 2, ""); },
         "What quantity are you opening for series 2?"},
        // What a leg's row cannot hold, typed or worked out from the leg.
        {[](frmWriteOption *w) { w->grdWrite->SetTextMatrix(row::Qty, 2, "100000000000000000000"); },
         "The quantity of series 2 is out of range. Please enter a number from 0 to 2,147,483,647."},
        // 2,000,000,000 x $1,000 x 1,000 shares = 2E+15, in the leg's value row.
        {[](frmWriteOption *w) {
             // Quantity and price are each within their own limits, 2,000,000,000 being below
             // 2,147,483,647. Their product with the multiplier, 2E+15, is above the currency
             // type's limit of about 9.2E+14, so the save has to check the worked-out value too.
             w->grdWrite->SetTextMatrix(row::Qty, 2, "2000000000");
             w->grdWrite->SetTextMatrix(row::Price, 2, "1000");
         },
         "The value of series 2 is out of range. Please enter a number from -922,337,203,685,477.5807 to "
         "922,337,203,685,477.5807."},
        {[](frmWriteOption *w) { w->grdWrite->SetTextMatrix(row::Strike, 1, "1e16"); },
         "The strike price of series 1 is out of range. Please enter a number from -922,337,203,685,477.5807 to "
         "922,337,203,685,477.5807."},
        {[](frmWriteOption *w) {
             for (int k = 1; k <= 2; ++k)
                 w->grdWrite->SetTextMatrix(row::Type, k, " ");
         },
         "You must have at least on series to save."},
    };
    // Each case gets a window of its own, so that what one has spoiled does not carry over to the
    // next. Messages are cleared after spoiling, and the window must still be loaded after the
    // refusal so that the user can correct the entry.
    for (const Case &c : cases) {
        frmWriteOption *w = Ready();
        c.spoil(w);
        ui->Clear();
        ui->Reply(1);
        w->btnSave->click();
        EXPECT_EQ(MessageTexts(), QStringList{c.message});
        ExpectNothingWritten();
        EXPECT_TRUE(Forms::Loaded().contains(w));
        Forms::UnloadAll();
        Drain();
    }
}

TEST_F(StrategySaveTest, NoBrokerAtAllSaysWhereBrokersAreAdded)
{
    exec("UPDATE tblBroker SET Active = False");
    frmWriteOption *w = Ready();
    // Confirms the setup: no broker is left to choose, so the refusal adds where to enter one.
    // With brokers in the list, the message ends after its first line.
    ASSERT_EQ(w->cmbBroker->count(), 0);
    ui->Clear();
    ui->Reply(1);
    w->btnSave->click();
    EXPECT_EQ(
        MessageTexts(),
        QStringList{"Please select a broker for this trade\r\nYou can enter new brokers by going to Edit > Brokers."});
    ExpectNothingWritten();
}

TEST_F(StrategySaveTest, NoActiveSystemSaysWhy)
{
    exec("UPDATE tblSystem SET Active = False");
    frmWriteOption *w = Ready();
    ui->Clear();
    ui->Reply(1);
    w->btnSave->click();
    ASSERT_EQ(MessageTexts().size(), 1);
    // The empty system list is hidden, as NoActiveSystemHidesTheList shows, so asking the user to
    // select from it would be no help. The save explains the reason instead, and the start of that
    // text is all that is compared.
    EXPECT_TRUE(MessageTexts()[0].startsWith("There is no active trading system")) << MessageTexts()[0].toStdString();
    ExpectNothingWritten();
}

TEST_F(StrategySaveTest, NoKeepsTheWindow)
{
    frmWriteOption *w = Ready();
    w->txtStrategyName->setText("Spread one");
    ui->Clear();
    ui->Reply(zv::ui::result::No);
    w->btnSave->click();
    // The question uses the strategy's name. If that box is empty the security code takes its
    // place, which is why other tests of this fixture see BHP.
    EXPECT_EQ(MessageTexts(), QStringList{"Continue with save for Spread one?"});
    ExpectNothingWritten();
    EXPECT_TRUE(Forms::Loaded().contains(w));
}

TEST_F(StrategySaveTest, FiveLegsInSeriesOrder)
{
    frmWriteOption *w = Ready();
    // Short and long legs are mixed, and the last one is stock, so that the order, the cash
    // direction and the kind of instrument can each be told from a leg's position. The stock leg
    // has no strike, expiry or option code, and the save must not ask for them.
    const char *types[] = {"Short Put", "Long Put", "Short Call", "Long Call", "Long Stock"};
    for (int k = 1; k <= 5; ++k) {
        w->grdWrite->SetTextMatrix(row::Type, k, types[k - 1]);
        w->grdWrite->SetTextMatrix(row::Strike, k, k == 5 ? "" : "$25.00");
        w->grdWrite->SetTextMatrix(row::Qty, k, "1");
        w->grdWrite->SetTextMatrix(row::Price, k, "0.5");
        w->grdWrite->SetTextMatrix(row::OptionCode, k, k == 5 ? "" : QStringLiteral("BHPX%1").arg(k));
        w->grdWrite->SetTextMatrix(row::Expiry, k, k == 5 ? "" : "19/03/2027");
    }
    w->txtStrategyNotes->setPlainText("three\nlines\nhere");
    // An earlier ledger line dated after the strategy: its balance must take the strategy's lines in.
    exec("INSERT INTO tblLog (Credit, Debit, Balance, Description, Log_date, Account_ID, Transaction_Type_ID) VALUES "
         "(100, 0, 100, 'Deposit', ?, ?, 1)",
         {zv::Variant(zv::Clock::Today().AddDays(5)), zv::Variant(DefaultAccountId)});
    ui->Clear();
    ui->Reply(zv::ui::result::Yes);
    w->btnSave->click();
    Drain();
    // A successful save closes the window, whereas a refusal or a No leaves it open.
    EXPECT_FALSE(Forms::Loaded().contains(w));

    ASSERT_EQ(count("tblWrite"), 1);
    const zv::Variant writeId = scalar("SELECT Write_ID FROM tblWrite");
    EXPECT_EQ(zv::CStr(scalar("SELECT StrategyName FROM tblWrite")), "BHP");
    EXPECT_EQ(zv::CStr(scalar("SELECT Strategy_notes FROM tblWrite")), "three\nlines\nhere");
    // The strategy's totals must equal the sums over its legs. The separate check that the
    // clearing fees are above zero keeps this comparison from passing as 0 = 0.
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT BrokerageTotal FROM tblWrite")),
                     zv::CDbl(scalar("SELECT SUM(BrokerageIn) FROM tblBuy")));
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT OCHFeesTotal FROM tblWrite")),
                     zv::CDbl(scalar("SELECT SUM(OCHFees) FROM tblBuy")));
    EXPECT_GT(zv::CDbl(scalar("SELECT OCHFeesTotal FROM tblWrite")), 0);

    ASSERT_EQ(count("tblBuy"), 5);
    auto rs = std::make_unique<zv::db::Recordset>();
    // The left join keeps a leg that has no ledger line, with empty ledger columns that fail the
    // checks below. A leg with two lines would come twice and break the count of five.
    rs->Open("SELECT b.Buy_ID, b.Short, b.Write_ID, b.Instrument_ID, l.Trade_IDOpen, l.Credit, l.Debit, "
             "l.Transaction_Type_ID FROM tblBuy b LEFT JOIN tblLog l ON l.Trade_IDOpen = b.Buy_ID ORDER BY b.Buy_ID",
             db());
    int k = 0;
    std::int32_t last = 0;
    for (; !rs->Eof(); rs->MoveNext(), ++k) {
        const std::int32_t id = zv::CLng(rs->Value("Buy_ID"));
        // The rows are ordered by ID and k counts them, so comparing each with the type expected
        // at position k proves that the legs were stored in series order. Positions 0 and 2 are
        // the short put and the short call.
        EXPECT_GT(id, last);
        last = id;
        EXPECT_EQ(zv::CLng(rs->Value("Trade_IDOpen")), id);
        EXPECT_EQ(zv::CLng(rs->Value("Transaction_Type_ID")), 8);
        EXPECT_EQ(zv::CLng(rs->Value("Write_ID")), zv::CLng(writeId));
        const bool isShort = zv::CBool(rs->Value("Short"));
        EXPECT_EQ(isShort, k == 0 || k == 2) << k;
        // Opening a short leg brings money in, so its ledger line has a credit. A long leg or
        // stock costs money and has a debit.
        EXPECT_GT(zv::CDbl(isShort ? rs->Value("Credit") : rs->Value("Debit")), 0) << k;
        EXPECT_EQ(zv::CLng(rs->Value("Instrument_ID")), k == 4 ? 2 : 1);
    }
    EXPECT_EQ(k, 5);
    // The stock leg: no expiry, option code or multiplier; its own wording.
    const zv::Variant stockId(last);
    EXPECT_TRUE(scalar("SELECT ExpireDate FROM tblBuy WHERE Buy_ID = ?", {stockId}).IsNull());
    EXPECT_TRUE(scalar("SELECT OptionCode FROM tblBuy WHERE Buy_ID = ?", {stockId}).IsNull());
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT SharesinOption FROM tblBuy WHERE Buy_ID = ?", {stockId})), 0);
    // One share at 0.50 plus the broker's minimum of 33.00 with tax and a clearing fee of 0.14
    // comes to 33.64. No multiplier is applied to stock.
    EXPECT_EQ(zv::CStr(scalar("SELECT Description FROM tblLog WHERE Trade_IDOpen = ?", {stockId})),
              "Buy to open 1 Share BHP @ $0.50 for a total of -$33.64");
    // Balances rebuilt: the later deposit's balance is the strategy's net plus 100.
    const double net = zv::CDbl(scalar("SELECT SUM(Credit) - SUM(Debit) FROM tblLog WHERE Transaction_Type_ID = 8"));
    // The deposit is dated five days after the strategy, so its balance must be worked out again
    // once earlier lines are added. The ledger then runs from the strategy's net to that net plus
    // 100.
    EXPECT_NEAR(zv::CDbl(scalar("SELECT Balance FROM tblLog WHERE Description = 'Deposit'")), net + 100, 0.005);
}

TEST_F(StrategySaveTest, AFailureLeavesNothingAndASecondTryStoresOnce)
{
    frmWriteOption *w = Ready();
    w->grdWrite->SetTextMatrix(row::Type, 3, "Short Call");
    w->grdWrite->SetTextMatrix(row::Strike, 3, "$26.00");
    w->grdWrite->SetTextMatrix(row::Qty, 3, "1");
    w->grdWrite->SetTextMatrix(row::Price, 3, "0.3");
    w->grdWrite->SetTextMatrix(row::Expiry, 3, "19/03/2027");
    w->grdWrite->SetTextMatrix(row::OptionCode, 3, QString(60, 'X')); // longer than the column holds
    ui->Clear();
    ui->Reply(zv::ui::result::Yes);
    // The option code of 60 characters passes the window's own checks, as only the usual question
    // appears, and the storing fails. Whatever was written before that point has to be undone,
    // including the strategy row and the legs that were in order.
    w->btnSave->click();
    EXPECT_EQ(MessageTexts(), QStringList{"Continue with save for BHP?"});
    EXPECT_TRUE(zvtest::LoggedErrors().join("\n").contains("btnSave_Click", Qt::CaseInsensitive));
    ExpectNothingWritten();
    EXPECT_TRUE(Forms::Loaded().contains(w));

    w->grdWrite->SetTextMatrix(row::OptionCode, 3, "BHPX3");
    ui->Clear();
    ui->Reply(zv::ui::result::Yes);
    w->btnSave->click();
    Drain();
    // The same window is saved again after the correction. One strategy, three legs and three
    // ledger lines show that the first attempt left nothing behind, neither in the tables nor in
    // the window's own state.
    EXPECT_EQ(count("tblWrite"), 1);
    EXPECT_EQ(count("tblBuy"), 3);
    EXPECT_EQ(count("tblLog"), 3);
}

// The trade view's tab clicks as the save made them, every argument of each.
QStringList ViewClicks()
{
    QStringList calls;
    for (const auto &c : zvtest::TradeViewStandIn::clicks)
        calls << QStringLiteral("%1 %2 %3 %4 %5").arg(c.key).arg(c.button).arg(c.shift).arg(c.x).arg(c.y);
    return calls;
}

// Takes the place of the banking window and counts its refreshes. The Q_OBJECT macro is needed
// here so that qobject_cast and calls by name work, and since the class is defined in a .cpp, the
// generated moc code is included at the end.
class BankingStandIn : public QWidget {
    Q_OBJECT
public:
    // Q_INVOKABLE makes the method callable by its name through Qt's meta-object system, so the
    // caller does not need to know this class.
    Q_INVOKABLE void LoadGrid() { ++loads; }
    int loads = 0;
};

TEST_F(StrategySaveTest, ConvertAndBothRefreshes)
{
    exec("INSERT INTO tblBuy (Code_ID, TradeOpen, Opening_Qty) VALUES (1, True, 100)");
    const zv::Variant converted = scalar("SELECT Buy_ID FROM tblBuy");
    // The recorded clicks are static and so outlive a test. They are cleared here so that the
    // comparison at the end sees this save alone.
    zvtest::TradeViewStandIn::clicks.clear();
    Forms::registerForm("frmViewTrade", [] {
        return new zvtest::TradeViewStandIn(
            zvtest::TradeViewStandIn::Tabs{{"1I", "All Trades"}, {"3I", "Open Positions"}});
    });
    Forms::registerForm("frmBanking", [] { return new BankingStandIn; });
    // Both windows have to be loaded before the save, because the refresh is meant for windows
    // that are already open.
    auto *view = qobject_cast<zvtest::TradeViewStandIn *>(Forms::LoadForm("frmViewTrade"));
    auto *banking = qobject_cast<BankingStandIn *>(Forms::LoadForm("frmBanking"));
    ASSERT_TRUE(view && banking);

    frmWriteOption *w = Ready();
    EXPECT_TRUE(frmWriteOptionFace::SetConvertId(w, zv::CLng(converted)));
    ui->Clear();
    ui->Reply(zv::ui::result::Yes);
    w->btnSave->click();
    // The existing trade is taken into the new strategy by getting its Write_ID. The ledger has
    // two lines, one for each new leg.
    EXPECT_EQ(zv::CLng(scalar("SELECT Write_ID FROM tblBuy WHERE Buy_ID = ?", {converted})),
              zv::CLng(scalar("SELECT Write_ID FROM tblWrite")));
    EXPECT_EQ(count("tblLog"), 2); // the attached trade gets no line
    EXPECT_FALSE(Forms::Loaded().contains(w));
    // One click arrives, on the Open Positions tab with the key 3I, button 1 and zeros for the
    // shift state and the position. It reloads the trade view's list, while the banking window is
    // asked once to load its grid.
    EXPECT_EQ(ViewClicks(), QStringList{"3I 1 0 0 0"});
    EXPECT_EQ(banking->loads, 1);
    Drain();
    Forms::unregisterForm("frmViewTrade");
    Forms::unregisterForm("frmBanking");
}

// The trade being converted deleted in another window: the save says so before it asks anything, and
// neither the strategy nor its legs are stored.
TEST_F(StrategySaveTest, AConvertedTradeDeletedMeanwhileIsSaidPlainlyAndNothingIsStored)
{
    exec("INSERT INTO tblBuy (Code_ID, TradeOpen, Opening_Qty) VALUES (1, True, 100)");
    const std::int32_t converted = zv::CLng(scalar("SELECT Buy_ID FROM tblBuy"));
    frmWriteOption *w = Ready();
    EXPECT_TRUE(frmWriteOptionFace::SetConvertId(w, converted));
    // The row is deleted after the window was given its ID, which is how it looks when another
    // window deletes the trade in the meantime. A single message in the list means that the
    // question whether to save was not asked.
    exec("DELETE FROM tblBuy WHERE Buy_ID = ?", {converted});
    ui->Clear();
    ui->Reply(zv::ui::result::OK);
    w->btnSave->click();
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].text, "This trade has been deleted in another window, so nothing has been saved.");
    EXPECT_TRUE(Forms::Loaded().contains(w));
    EXPECT_EQ(count("tblWrite"), 0);
    EXPECT_EQ(count("tblBuy"), 0);
    EXPECT_EQ(count("tblLog"), 0);
    // The deleted trade is an expected case that the user is told about, so no entry may appear in
    // the error log.
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty()) << zvtest::LoggedErrors().join("\n").toStdString();
}

// A leg added to a strategy whose last leg is deleted in another window (the strategy goes with it): the
// save says so before it asks, and no strategy comes back in its place.
TEST_F(StrategySaveTest, AStrategyDeletedMeanwhileIsSaidPlainlyAndNothingIsStored)
{
    exec("INSERT INTO tblWrite (Code_ID, StrategyName) VALUES (1, 'Bull put')");
    const std::int32_t strategy = zv::CLng(scalar("SELECT Write_ID FROM tblWrite"));
    frmWriteOption *w = Ready();
    // This label holds the ID of an existing strategy to which the legs are to be added. The row
    // is removed next, so the save finds an ID that no longer leads anywhere and must not make a
    // new strategy in its place.
    w->lblWrite_ID->setText(QString::number(strategy));
    exec("DELETE FROM tblWrite WHERE Write_ID = ?", {strategy});
    ui->Clear();
    ui->Reply(zv::ui::result::OK);
    w->btnSave->click();
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].text, "This strategy has been deleted in another window, so nothing has been saved.");
    EXPECT_TRUE(Forms::Loaded().contains(w));
    EXPECT_EQ(count("tblWrite"), 0);
    EXPECT_EQ(count("tblBuy"), 0);
    EXPECT_EQ(count("tblLog"), 0);
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty()) << zvtest::LoggedErrors().join("\n").toStdString();
}

// ---- presets and templates

class StrategyTemplatesTest : public StrategyWindow {
protected:
    // The paths are set after the base setup and point into a temporary folder, so the template
    // files of one test are not seen by another. The portfolio folder's name ends in a slash here,
    // while TemplatesOfAnOpenPortfolioAndMisplacedOnes sets it without one.
    void SetUp() override
    {
        StrategyWindow::SetUp();
        ASSERT_TRUE(work.isValid());
        WorkingPath = work.path() + "/";
        PortfolioFolderName = "Zvdata/";
    }
    // Gives the place where a template file is expected. With an empty name it is the folder
    // itself, which Write uses to create it.
    QString File(const QString &name) const { return WorkingPath + "Zvdata/Strategies/" + name; }
    // A file that is missing or can't be opened reads as empty, so a comparison with expected
    // content fails without a separate check.
    QByteArray Read(const QString &name) const
    {
        QFile f(File(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void Write(const QString &name, const QByteArray &bytes) const
    {
        QDir().mkpath(File(""));
        QFile f(File(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Saves the window as a template under the typed name, answering Yes to the first question.
    void SaveAs(frmWriteOption *w, const QString &typed)
    {
        // The answers are queued in the order of the questions: first whether to save, then the
        // name. Saving over an existing template asks a third question, so those tests queue their
        // answers themselves.
        ui->Clear();
        ui->Reply(zv::ui::result::Yes).Push(zv::ui::Reply::Text(typed));
        w->btnSaveStrategy->click();
    }
    QTemporaryDir work;
};

TEST_F(StrategyTemplatesTest, PresetsAndSeparators)
{
    frmWriteOption *w = Open();
    // The list has 14 fixed entries, and the heading of the saved strategies is the last of them
    // at position 13. Saved templates therefore start at position 14.
    ASSERT_EQ(w->cmbTradeType->count(), 14);
    EXPECT_EQ(w->cmbTradeType->currentIndex(), -1);
    EXPECT_EQ(w->cmbTradeType->itemText(7), "Long Condor Calls");
    EXPECT_EQ(w->cmbTradeType->itemText(13), "------------Saved Strategies----------");

    ui->Clear();
    // A heading can be chosen like any other entry, but it must not ask or load anything.
    Choose(w->cmbTradeType, "-----------Preset Strategies----------");
    EXPECT_TRUE(ui->Messages().empty());

    BullPutSpread(w);
    ui->Reply(zv::ui::result::No);
    Choose(w->cmbTradeType, "Long Condor Calls");
    EXPECT_EQ(MessageTexts(), QStringList{"Dou you wish to load Long Condor Calls strategy?"});
    // After a No the legs must be as they were, even though the list already shows the preset's
    // name.
    EXPECT_EQ(w->grdWrite->TextMatrix(row::Type, 1), "Short Put");

    w->txtStrategyNotes->setPlainText("old notes");
    ui->Reply(zv::ui::result::Yes);
    Choose(w->cmbTradeType, "Long Condor Calls");
    // A condor has four legs, so the fifth series must end up without a type. The preset sets the
    // types and empties strike, quantity, price and total, as well as the notes, so nothing of the
    // old spread is mixed in.
    const char *types[] = {"Short Call", "Short Call", "Long Call", "Long Call", ""};
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(w->grdWrite->TextMatrix(row::Type, k), types[k - 1]);
        for (int r : {row::Strike, row::Qty, row::Price, row::Total})
            EXPECT_EQ(w->grdWrite->TextMatrix(r, k), "") << r << " " << k;
    }
    EXPECT_EQ(w->txtStrategyNotes->toPlainText(), "");
}

TEST_F(StrategyTemplatesTest, SaveLoadAndTheDetailsFile)
{
    frmWriteOption *w = Open();
    BullPutSpread(w);
    w->txtCode->setText("BHP");
    Choose(w->cmbBroker, "Percent Broker $30.00");
    w->txtSharePrice->setText("25.5");
    w->txtStrategyName->setText("Spread");
    w->txtVolatility->setText("25");
    w->txtRiskFree->setText("5");
    w->txtBinomialsteps->setText("100");
    w->txtPriceCentre->setText("25");
    w->txtGraphIncrement->setText("0.5");
    w->txtStrategyNotes->setPlainText("one\ntwo\nthree");
    // Characters such as the dot and the slash are dropped from the typed name, so a.b/c is filed
    // as abc. A slash left in would point to a subfolder.
    SaveAs(w, "a.b/c");
    ASSERT_EQ(ui->Requests().size(), 2u);
    EXPECT_EQ(ui->Requests()[0].text, " Do you wish to save this strategy layout?");
    EXPECT_EQ(ui->Requests()[1].text, "What is the name of this strategy?");
    EXPECT_EQ(ui->Requests()[1].title, "Custom strategy name.");
    // The name box starts with the strategy's name as the suggestion.
    EXPECT_EQ(ui->Requests()[1].fileName, "Spread");
    EXPECT_TRUE(QFile::exists(File("abc.zsl")));
    const QString opened = zv::Format(zv::Variant(w->dtBuyDate->DateValue()), "Short Date");
    // The first line has eleven fields separated by form feeds: code, broker position, opening
    // date, multiplier, security price, name, volatility, risk-free rate, steps, graph centre and
    // increment. The notes follow, each line ended by a carriage return and a line feed.
    EXPECT_EQ(Read("abc.zef"),
              ("BHP\f0\f" + opened + "\f1000\f25.5\fSpread\f25\f5\f100\f25\f0.5\r\none\r\ntwo\r\nthree\r\n").toUtf8());
    // Selected without a load.
    EXPECT_EQ(w->cmbTradeType->currentText(), "abc");
    EXPECT_EQ(w->cmbTradeType->count(), 15);

    // Overwrite declined: both files as they were.
    const QByteArray grid = Read("abc.zsl");
    w->txtStrategyNotes->setPlainText("");
    ui->Clear();
    ui->Reply(zv::ui::result::Yes).Push(zv::ui::Reply::Text("abc")).Reply(zv::ui::result::No);
    w->btnSaveStrategy->click();
    EXPECT_EQ(ui->Messages().back().text,
              "This strategy already exists.\r\nDo you wish to overwrite the existing strategy?");
    // The question about overwriting has to come before either file is opened for writing. The
    // notes were emptied beforehand, so a details file written too early would no longer end in
    // three.
    EXPECT_EQ(Read("abc.zsl"), grid);
    EXPECT_TRUE(Read("abc.zef").endsWith("three\r\n"));
    // Overwritten with empty notes: a single line break after the fields.
    ui->Clear();
    ui->Reply(zv::ui::result::Yes).Push(zv::ui::Reply::Text("abc")).Reply(zv::ui::result::Yes);
    w->btnSaveStrategy->click();
    EXPECT_TRUE(Read("abc.zef").endsWith("0.5\r\n\r\n"));
    w->txtStrategyNotes->setPlainText("one\ntwo\nthree");
    ui->Clear();
    ui->Reply(zv::ui::result::Yes).Push(zv::ui::Reply::Text("abc")).Reply(zv::ui::result::Yes);
    w->btnSaveStrategy->click();

    Forms::UnloadAll();
    Drain();
    w = Open();
    // A date unlike the one in the template is set before loading. It must still be there
    // afterwards: the file records the opening date, but loading does not take it over.
    w->dtBuyDate->SetValue(zv::Date::FromYMD(2024, 1, 2));
    ui->Clear();
    ui->Reply(zv::ui::result::Yes);
    Choose(w->cmbTradeType, "abc");
    EXPECT_EQ(MessageTexts(), QStringList{"Dou you wish to load abc strategy?"});
    EXPECT_EQ(w->grdWrite->TextMatrix(row::Type, 1), "Short Put");
    EXPECT_EQ(w->grdWrite->TextMatrix(row::Strike, 2), "$24.00");
    EXPECT_EQ(w->txtCode->text(), "BHP");
    EXPECT_EQ(w->cmbBroker->currentText(), "Percent Broker $30.00");
    EXPECT_EQ(w->txtSharesinoption->text(), "1000");
    EXPECT_EQ(w->txtGraphIncrement->text(), "0.5");
    // The file ends each line of the notes with a line break, and so the text read back has one
    // more at its end than the text that was saved.
    EXPECT_EQ(w->txtStrategyNotes->toPlainText(), "one\ntwo\nthree\n");
    EXPECT_EQ(w->dtBuyDate->DateValue(), zv::Date::FromYMD(2024, 1, 2));
    EXPECT_EQ(w->grdWrite->TextMatrix(row::Total, 1), "$1,000.00"); // calculated after the load
    w->resize(Twips::ToPixels(11100), Twips::ToPixels(7845));
    if (const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS"); !folder.isEmpty())
        w->grab().save(folder + "/frmWriteOption_template.png");
}

// With a decimal comma a template keeps each box's number whole, written with a point so the file reads alike
// under every locale ("25,5" is 25.5, not the 25 of its leading number), and a loaded template shows each number
// as the boxes read it again.
TEST_F(StrategyTemplatesTest, ATemplateKeepsNumbersTypedWithADecimalComma)
{
    zv::RegionalSettings german = zv::RegionalSettings::Defaults();
    german.decimal = ",";
    german.grouping = ".";
    // Set before the window opens, so that it reads and shows its numbers with a comma from the
    // start.
    zv::RegionalSettings::SetCurrent(german);
    frmWriteOption *w = Open();
    BullPutSpread(w);
    // The legs as typed with a decimal comma.
    w->grdWrite->SetTextMatrix(row::Strike, 1, "25");
    // The helper writes strikes such as $24.00, where the point would group digits under these
    // settings. The legs are therefore written again in a form that reads correctly here.
    w->grdWrite->SetTextMatrix(row::Strike, 2, "24");
    w->grdWrite->SetTextMatrix(row::Price, 2, "0,4");
    // Pointers to members let one table serve both windows, the one that saves and the one that
    // loads. Each row has the text typed and the field expected in the file. With the point as the
    // grouping sign, 1.025 is one thousand and twenty-five, so the file holds 1025.
    const struct {
        Keybox *frmWriteOption::*box;
        const char *typed, *field;
    } boxes[] = {
        {&frmWriteOption::txtSharePrice, "25,5", "25.5"},   {&frmWriteOption::txtVolatility, "32,25", "32.25"},
        {&frmWriteOption::txtRiskFree, "4,35", "4.35"},     {&frmWriteOption::txtBinomialsteps, "100", "100"},
        {&frmWriteOption::txtPriceCentre, "1.025", "1025"}, {&frmWriteOption::txtGraphIncrement, "0,5", "0.5"},
    };
    for (const auto &b : boxes)
        (w->*b.box)->setText(QString::fromLatin1(b.typed));
    w->txtStrategyName->setText("Spread");
    SaveAs(w, "comma");
    const QList<QByteArray> fields = Read("comma.zef").split('\r').first().split('\f');
    ASSERT_EQ(fields.size(), 11);
    EXPECT_EQ(fields[3], "1000");
    EXPECT_EQ(fields[4], "25.5");
    EXPECT_EQ(fields[5], "Spread");
    // The positions in the file of the six boxes, in the order of the table above. Field 5 is the
    // strategy's name, which lies between the price and the volatility.
    const int at[] = {4, 6, 7, 8, 9, 10};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(fields[at[i]], QByteArray(boxes[i].field)) << boxes[i].typed;

    Forms::UnloadAll();
    Drain();
    w = Open();
    ui->Clear();
    ui->Reply(zv::ui::result::Yes);
    Choose(w->cmbTradeType, "comma");
    EXPECT_EQ(w->txtSharesinoption->text(), "1000");
    EXPECT_EQ(w->txtStrategyName->text(), "Spread");
    // Numbers come back with the decimal comma and without grouping: 1.025 was typed, and 1025 is
    // shown.
    const char *shown[] = {"25,5", "32,25", "4,35", "100", "1025", "0,5"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ((w->*boxes[i].box)->text(), shown[i]) << boxes[i].typed;
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
}

// Once a portfolio is open its folder name has no separator: templates still go into its own folder, and those
// an earlier version filed beside it ("ZvdataStrategies") come home, unless the folder already has that name.
TEST_F(StrategyTemplatesTest, TemplatesOfAnOpenPortfolioAndMisplacedOnes)
{
    // No slash at the end, unlike in the fixture. If the path were built by joining the names as
    // they are, the templates would land in ZvdataStrategies beside the portfolio's folder, so the
    // test checks that no such folder appears.
    PortfolioFolderName = "Zvdata";
    const QString misplaced = WorkingPath + "ZvdataStrategies/";
    frmWriteOption *w = Open();
    BullPutSpread(w);
    SaveAs(w, "mine");
    EXPECT_TRUE(QFile::exists(File("mine.zsl")));
    EXPECT_TRUE(QFile::exists(File("mine.zef")));
    EXPECT_FALSE(QDir(misplaced).exists());
    Forms::UnloadAll();
    Drain();

    QDir().mkpath(misplaced);
    // Puts two templates into the misplaced folder. One name is new to the portfolio's own folder
    // and the other already exists there, which covers both the move and the clash.
    for (const char *ext : {".zsl", ".zef"}) {
        ASSERT_TRUE(QFile::copy(File(QString("mine") + ext), misplaced + "old" + ext));
        ASSERT_TRUE(QFile::copy(File(QString("mine") + ext), misplaced + "mine" + ext));
    }
    w = Open();
    QStringList listed;
    for (int i = 14; i < w->cmbTradeType->count(); ++i)
        listed << w->cmbTradeType->itemText(i);
    // mine is listed once, although a file of that name lies in both folders. The files were moved
    // while the window loaded, so old can be chosen at once.
    EXPECT_EQ(listed, (QStringList{"mine", "old"}));
    EXPECT_TRUE(QFile::exists(File("old.zsl")));
    EXPECT_TRUE(QFile::exists(File("old.zef")));
    EXPECT_FALSE(QFile::exists(misplaced + "old.zsl"));
    EXPECT_TRUE(QFile::exists(misplaced + "mine.zsl")); // a name in both stays where it is
    ui->Clear();
    ui->Reply(zv::ui::result::Yes);
    Choose(w->cmbTradeType, "old");
    EXPECT_EQ(w->grdWrite->TextMatrix(row::Type, 1), "Short Put");
    EXPECT_EQ(w->grdWrite->TextMatrix(row::Strike, 2), "$24.00");
}

// A loaded template shows the broker it names, or the default one when it names none the list has, and its fees
// are that broker's, never those of the broker shown before.
TEST_F(StrategyTemplatesTest, LoadedTemplateKeepsItsBrokerAndItsFees)
{
    frmWriteOption *w = Open();
    BullPutSpread(w);
    const QString percent = "Percent Broker $30.00", free = "Free Trades $.00";
    // Records what each broker charges for these legs by choosing it in the window. The loaded
    // templates are then compared with these figures, and the check that the two sets differ makes
    // sure that a mix-up would be seen.
    auto feesWith = [&](const QString &broker) {
        Choose(w->cmbBroker, broker);
        return QStringList{w->grdWrite->TextMatrix(row::Brokerage, 1), w->grdWrite->TextMatrix(row::Brokerage, 2),
                           w->lblCosts->text()};
    };
    const QStringList percentFees = feesWith(percent), freeFees = feesWith(free);
    ASSERT_NE(percentFees, freeFees);
    Choose(w->cmbBroker, percent);
    SaveAs(w, "spread");
    const QList<QByteArray> line1 = Read("spread.zef").split('\r').first().split('\f');
    // Everything from the first line's end onwards is kept unchanged, so the files written below
    // differ from the saved one in the broker field alone.
    const QByteArray rest = Read("spread.zef").mid(Read("spread.zef").indexOf('\r'));
    ASSERT_EQ(line1.value(1), QByteArray::number(w->cmbBroker->findText(percent)));

    // The field is a position in the list, and 0 is the percent broker. A negative, empty or too
    // large number, such as 7 in a list of two, falls back to the default broker. In each case the
    // broker shown before differs from the one expected, so leftover fees would fail the
    // comparison.
    const struct {
        const char *field, *before, *shown;
    } cases[] = {
        {"0", "Free Trades $.00", "Percent Broker $30.00"},
        {"-1", "Percent Broker $30.00", "Free Trades $.00"},
        {"", "Percent Broker $30.00", "Free Trades $.00"},
        {"7", "Percent Broker $30.00", "Free Trades $.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        QList<QByteArray> fields = line1;
        fields[1] = c.field;
        Write("spread.zef", fields.join('\f') + rest);
        Choose(w->cmbBroker, c.before);
        ui->Clear();
        ui->Reply(zv::ui::result::Yes);
        Choose(w->cmbTradeType, "spread");
        EXPECT_EQ(w->cmbBroker->currentText(), c.shown);
        EXPECT_EQ(w->txtCode->text(), "");
        EXPECT_EQ((QStringList{w->grdWrite->TextMatrix(row::Brokerage, 1), w->grdWrite->TextMatrix(row::Brokerage, 2),
                               w->lblCosts->text()}),
                  QString(c.shown) == percent ? percentFees : freeFees);
    }

    // A portfolio without a default broker shows none after such a template, and charges nothing.
    DefaultBrokerId = 0;
    QList<QByteArray> fields = line1;
    fields[1] = "-1";
    Write("spread.zef", fields.join('\f') + rest);
    Choose(w->cmbBroker, percent);
    ui->Clear();
    ui->Reply(zv::ui::result::Yes);
    Choose(w->cmbTradeType, "spread");
    // With no default to fall back on, the selection is emptied. The costs and the percentage have
    // to follow, or the figures of the percent broker chosen just before would remain.
    EXPECT_EQ(w->cmbBroker->currentIndex(), -1);
    EXPECT_EQ(w->lblCosts->text(), "$0.00");
    EXPECT_EQ(w->lblPercent->text(), "");
}

TEST_F(StrategyTemplatesTest, EmptyOrCancelledNameIsRefused)
{
    frmWriteOption *w = Open();
    // Covers a cancelled name box and a name made up of characters that are all dropped, which
    // leaves nothing to file under. The last queued answer is for the message that refuses the
    // name.
    for (const zv::ui::Reply &answer : {zv::ui::Reply::Cancel(), zv::ui::Reply::Text("./-")}) {
        ui->Clear();
        ui->Reply(zv::ui::result::Yes).Push(answer).Reply(1);
        w->btnSaveStrategy->click();
        EXPECT_EQ(ui->Messages().back().text, "You must supply a name for this strategy");
    }
    EXPECT_EQ(w->cmbTradeType->count(), 14);
}

TEST_F(StrategyTemplatesTest, DamagedDetailsFiles)
{
    // Each case gives a details file and what the window should show after loading it. broker is
    // the position in the list, with -1 for none, and badBytes says that a second message is
    // expected.
    struct Case {
        const char *name;
        QByteArray zef;
        QString code, multiplier;
        int broker;
        bool badBytes = false; // told once the rest is loaded
        QString notes = QString();
    };
    // The first file stops after four fields. Those four are used, but its notes are not, so the
    // expected notes are empty. The bytes 0xff and 0xfe can't occur in UTF-8. In the notes such a
    // byte becomes the replacement character U+FFFD, and the fields before it are still loaded.
    const Case cases[] = {
        {"short", "XYZ\f0\f01/01/2024\f500\r\nnotes\r\n", "XYZ", "500", 0},
        // No broker, or one the list does not have: the default one (position 1), and the rest loads.
        {"nobroker", "\f\f01/01/2024\f200\f10\fN\f1\f2\f3\f4\f5\r\n\r\n", "", "200", 1},
        {"badbroker", "ABC\f9\f01/01/2024\f300\f10\fN\f1\f2\f3\f4\f5\r\nnotes\r\n", "ABC", "300", 1, false, "notes\n"},
        {"notutf8", "ABC\f0\xff\xfe\r\n", "ABC", "", -1, true},
        {"onebadbyte", "ABC\f0\f01/01/2024\f300\f10\fN\f1\f2\f3\f4\f5\r\nno\xfftes\r\n", "ABC", "300", 0, true,
         QString("no") + QChar(0xFFFD) + "tes\n"},
    };
    frmWriteOption *w = Open();
    for (const Case &c : cases) {
        BullPutSpread(w);
        // Written before SaveGrid, because this helper also creates the folder that the grid file
        // goes into.
        Write(QString(c.name) + ".zef", c.zef);
        // A grid file of the window's own, so only the details differ.
        w->grdWrite->SaveGrid(File(QString(c.name) + ".zsl"));
    }
    w->txtSharesinoption->setText("");
    w->cmbBroker->setCurrentIndex(-1);
    for (const Case &c : cases) {
        Forms::UnloadAll();
        Drain();
        w = Open();
        // Multiplier and broker are emptied in the new window, so the values found after loading
        // are those that the template brought or the default it fell back to.
        w->txtSharesinoption->setText("");
        w->cmbBroker->setCurrentIndex(-1);
        ui->Clear();
        ui->Reply(zv::ui::result::Yes);
        if (c.badBytes)
            ui->Reply(zv::ui::result::OK);
        Choose(w->cmbTradeType, c.name);
        // The first message is the question whether to load. The warning about damage comes after
        // it, once the readable part is in the window.
        ASSERT_EQ(MessageTexts().size(), c.badBytes ? 2 : 1) << c.name;
        if (c.badBytes) {
            EXPECT_TRUE(MessageTexts()[1].startsWith("The strategy's details file \"" + File(QString(c.name) + ".zef") +
                                                     "\" was damaged: what could be read has been loaded"))
                << c.name;
        }
        EXPECT_EQ(w->txtCode->text(), c.code) << c.name;
        EXPECT_EQ(w->txtSharesinoption->text(), c.multiplier) << c.name;
        EXPECT_EQ(w->cmbBroker->currentIndex(), c.broker) << c.name;
        // This file has just an empty line for its notes, so its notes are not compared.
        if (QByteArray(c.name) != "nobroker") {
            EXPECT_EQ(w->txtStrategyNotes->toPlainText(), c.notes) << c.name;
        }
    }
}

TEST_F(StrategyTemplatesTest, ForeignGridFileAndMissingGridFile)
{
    Write("foreign.zsl", "not a grid file at all");
    Write("foreign.zef", "XYZ\f0\r\n\r\n");
    frmWriteOption *w = Open();
    BullPutSpread(w);
    ui->Clear();
    ui->Reply(zv::ui::result::Yes).Reply(1);
    Choose(w->cmbTradeType, "foreign");
    EXPECT_EQ(MessageTexts().back(), "This is an old saved strategy and will have to be deleted.");
    // The grid keeps its 20 rows but loses the legs that were there, so the old spread does not
    // stay on view under the template's name. Both files are left on disk, and deleting them is up
    // to the user.
    EXPECT_EQ(w->grdWrite->Rows(), 20);
    EXPECT_EQ(w->grdWrite->TextMatrix(row::Type, 1), "");
    EXPECT_TRUE(QFile::exists(File("foreign.zsl")));
    EXPECT_TRUE(QFile::exists(File("foreign.zef")));

    // The details file is still there, so the template can be chosen, but without its grid file it
    // can't be loaded. The message gives the full path of the missing file.
    QFile::remove(File("foreign.zsl"));
    ui->Clear();
    ui->Reply(zv::ui::result::Yes).Reply(1);
    Choose(w->cmbTradeType, "foreign");
    EXPECT_EQ(MessageTexts().back(),
              "The file " + File("foreign.zsl") + " was not found.\r\n\r\nYou will need to save the strategy again.");
}

TEST_F(StrategyTemplatesTest, Delete)
{
    frmWriteOption *w = Open();
    // The template has the same name as a preset, so the text alone can't tell them apart.
    // Deleting has to go by the position in the list.
    SaveAs(w, "Long Call"); // listed twice: as a preset and as a template
    ASSERT_EQ(w->cmbTradeType->count(), 15);
    // No selection, the first entries and the last ones before the templates are all refused.
    // Position 1 is the first entry below the top heading, and 13 is the heading above the saved
    // templates.
    for (int position : {-1, 0, 1, 12, 13}) {
        w->cmbTradeType->setCurrentIndex(position);
        ui->Clear();
        ui->Reply(1);
        w->btnDelete->click();
        EXPECT_EQ(MessageTexts(), QStringList{"You can only delete custom strategies."}) << position;
    }
    EXPECT_TRUE(QFile::exists(File("Long Call.zsl")));
    // Position 14 is the first saved template. A No keeps its files, and a Yes removes both the
    // grid and the details file and takes the entry off the list, which is then back to its 14
    // fixed ones.
    w->cmbTradeType->setCurrentIndex(14);
    ui->Clear();
    ui->Reply(zv::ui::result::No);
    w->btnDelete->click();
    EXPECT_EQ(ui->Messages().back().text, "Do you wish to permanently DELETE Long Call strategy?");
    EXPECT_EQ(ui->Messages().back().icon, zv::ui::icon::Deletion);
    EXPECT_TRUE(QFile::exists(File("Long Call.zsl")));
    ui->Clear();
    ui->Reply(zv::ui::result::Yes);
    w->btnDelete->click();
    EXPECT_FALSE(QFile::exists(File("Long Call.zsl")));
    EXPECT_FALSE(QFile::exists(File("Long Call.zef")));
    EXPECT_EQ(w->cmbTradeType->count(), 14);
}

} // namespace

#include "test_frmWriteOption.moc"
