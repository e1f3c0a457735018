// The preferences' reference pages and the account, broker and finance provider editors, driven as a
// user does on a real portfolio.
#include "GridTestSupport.h"
#include "Portfolio.h"
#include "TradeViewStandIn.h"
#include "cash/BankEntry.h"
#include "common/CodeEditor.h"
#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmCodeChangeFace.h"
#include "common/modForms.h"
#include "common/modFunctions.h"
#include "common/modLists.h"
#include "controls/tabstrip/TabStrip.h"
#include "db/Recordset.h"
#include "refdata/DefaultData.h"
#include "runtime/Clock.h"
#include "runtime/Regional.h"
#include "setup/References.h"
#include "setup/Register.h"
#include "setup/SecurityCodes.h"
#include "setup/frmAddAccount.h"
#include "setup/frmAddBroker.h"
#include "setup/frmAddCode.h"
#include "setup/frmAddFinance.h"
#include "setup/frmCodeChange.h"
#include "setup/frmCodes.h"
#include "setup/frmRules.h"
#include "setup/frmSetup.h"
#include "setup/frmSystems.h"
#include "setup/frmViewRules.h"
#include "setup/frmWizard.h"
#include "shell/mdiMain.h"
#include <QScrollBar>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <sqlite3.h>

// Readable texts in the failures.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using zv::controls::Grid;
using zv::ui::result::No;
using zv::ui::result::OK;
using zv::ui::result::Yes;

namespace {

// Page list entries.
constexpr int kAccounts = 4, kFinance = 5, kBrokers = 7, kInstruments = 8, kCodes = 10;

// Fixture for the tests of the reference pages and editors. Each test gets a portfolio filled with
// the default data, program-wide settings reset, and the setup windows registered under their
// names, so the tests open them through Forms as the program does. The usual path of a test is
// Page or Add to open a window, direct writes into its public boxes, Save to press the button and
// collect the messages, then a look at the table through scalar, count or Names.
class ReferencesTest : public zvtest::PortfolioTest {
protected:
    void SetUp() override
    {
        // The base goes first because db(), used by the next two calls, belongs to the portfolio
        // it prepares.
        PortfolioTest::SetUp();
        refdata::AddDefaultData(db());
        refdata::AddSettingsRow(db());
        // Tests assign program-wide values such as DefaultBrokerId, TaxName or Enforce_rules, so
        // the reset runs on both sides of a test: here against what ran earlier, and in TearDown
        // for what runs next.
        ProgramState::ResetPortfolioSettings();
        setup::Register();
    }
    void TearDown() override
    {
        // Windows are unloaded, and their delayed deletions carried out by Drain, while the
        // portfolio is still there. The base teardown comes last for that reason.
        for (QWidget *w : Forms::Loaded())
            Forms::Unload(w);
        Drain();
        ProgramState::ResetPortfolioSettings();
        PortfolioTest::TearDown();
    }
    // Lets delayed deletions and queued events take effect. After a call, a pointer to a window
    // that has closed itself must not be used again; ask Loaded for it instead.
    static void Drain()
    {
        // Deleting a window can post further events, and handling those can post further
        // deletions, so one pass may not be enough and the pair is repeated.
        for (int i = 0; i < 3; ++i) {
            // processEvents alone does not carry out a deleteLater requested outside a running
            // event loop, which is how a test runs. Asking for the DeferredDelete events by type
            // forces them through.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // Shows the preferences window with the given page chosen and hands it back. An already loaded
    // window is reused: tests call this again for another page and go on with the pointer of the
    // first call.
    frmSetup *Page(int entry)
    {
        auto *w = qobject_cast<frmSetup *>(Forms::LoadForm(QStringLiteral("frmSetup")));
        // Not without effect: an explicit resize marks the widget as sized, and Qt then keeps that
        // size on show() instead of adjusting the window to its layout's hint. The tests that
        // measure columns depend on it.
        w->resize(w->size());
        w->show();
        // The page is chosen after show(), so its lists are laid out in a visible window. Choosing
        // the row that is already current sends no change signal.
        w->lstMenu->setCurrentRow(entry);
        QCoreApplication::processEvents();
        return w;
    }
    // Finds an open window by its design name. The result is null both when no such window is
    // loaded and when the loaded one is of another class than T.
    template <class T>
    static T *Loaded(const char *name)
    {
        // The order matters: IsFormLoaded is evaluated first and leaves the window it found in
        // LoadedForm, which is read straight afterwards. Another IsFormLoaded call in between
        // would change what LoadedForm holds.
        return IsFormLoaded(QString::fromLatin1(name)) ? qobject_cast<T *>(LoadedForm.data()) : nullptr;
    }
    // The editor as the page's Add button opens it.
    template <class T>
    T *Add(int entry, QPushButton *frmSetup::*button, const char *name)
    {
        (Page(entry)->*button)->click();
        // The result is looked up after the click, so it is null when the button opened nothing.
        // An editor that is already open is brought forward with its contents, which is why tests
        // that loop over cases unload it at the end of a round.
        return Loaded<T>(name);
    }
    // A statement the program's dialect does not take (triggers), on the portfolio file itself.
    void Raw(const char *sql)
    {
        // A second connection, straight through the sqlite library. A trigger is stored in the
        // database file itself, so it also fires for statements the program runs through db().
        sqlite3 *raw = nullptr;
        // sqlite3_open expects the file name in UTF-8. The ASSERT macros need a function returning
        // void; a failure marks the test as failed and leaves Raw, but the calling test carries
        // on.
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(raw);
    }
    // Chooses an entry the way a user does. A text that is not in the list gives findText's -1,
    // which clears the choice.
    static void Choose(QComboBox *list, const QString &text)
    {
        list->setCurrentIndex(list->findText(text));
        // Qt sends activated for a choice made by the user and not for setCurrentIndex, so it is
        // sent by hand. Without it, whatever a window does on activated, such as switching
        // captions and enabled boxes, would not happen.
        emit list->activated(list->currentIndex());
    }
    // Saves and hands back the messages shown, each answered OK.
    QStringList Save(QPushButton *save, int answers = 1)
    {
        // Earlier messages are dropped so that the returned list holds this save's messages alone.
        // The answers have to be queued before the click, because a message is shown and answered
        // while the click is still running.
        ui->Clear();
        for (int i = 0; i < answers; ++i)
            ui->Reply(OK);
        save->click();
        // A successful save closes most of the editors. Draining here finishes that deletion, so
        // after Save a test may use its editor pointer only if the window is known to have stayed
        // open.
        Drain();
        QStringList out;
        for (const auto &m : ui->Messages())
            out << m.text;
        return out;
    }
    // The cells are drawn in the viewport of the grid's view, so the mouse events go there and the
    // coordinates are relative to it, not to the Grid object.
    static void Click(Grid &g, int row, int col)
    {
        QTest::mouseMove(g.View()->viewport(), gridtest::CellCentre(g, row, col));
        QTest::mouseClick(g.View()->viewport(), Qt::LeftButton, Qt::NoModifier, gridtest::CellCentre(g, row, col));
        QCoreApplication::processEvents();
    }
    // Column 1 is the default because column 0 carries the row's id and is hidden in the lists, so
    // it offers no place to click. Row 0 is the header.
    static void DoubleClick(Grid &g, int row, int col = 1)
    {
        QTest::mouseMove(g.View()->viewport(), gridtest::CellCentre(g, row, col));
        QTest::mouseDClick(g.View()->viewport(), Qt::LeftButton, Qt::NoModifier, gridtest::CellCentre(g, row, col));
        QCoreApplication::processEvents();
    }
    // Texts of one column from top to bottom. It starts at row 1 since row 0 holds the headers, so
    // a grid with nothing but headers gives an empty list.
    static QStringList Column(const Grid &g, int col)
    {
        QStringList out;
        for (int r = 1; r < g.Rows(); ++r)
            out << g.TextMatrix(r, col);
        return out;
    }
    // Collects the first field of every row, in the order the query returns them. Add ORDER BY to
    // the query where a test compares more than one name.
    QStringList Names(const QString &sql, const std::vector<zv::Variant> &params = {})
    {
        QStringList out;
        zv::db::Recordset rs;
        rs.Open(sql, db(), params);
        for (; !rs.Eof(); rs.MoveNext())
            out << zv::CStr(rs.Fields(0).Value());
        return out;
    }
    // The query must have exactly one placeholder, which takes the name, and should select the id
    // as its first field.
    std::int32_t Id(const QString &sql, const QString &name) { return zv::CLng(scalar(sql, {zv::Variant(name)})); }
    // Writes the row directly, past the editor, so DefaultAccountId is not moved along with the
    // flag. A test that needs the two to agree sets the global itself. Default is an SQL keyword,
    // hence the brackets.
    void AddAccountRow(const char *name, bool isDefault = false)
    {
        exec("INSERT INTO tblAccount (Accountname, Account_Type_ID, Active, [Default]) VALUES (?, 1, True, ?)",
             {zv::Variant(name), zv::Variant(isDefault)});
    }
    // A null contact is stored as Null, not as an empty text. As with accounts, the isDefault flag
    // does not touch DefaultBrokerId.
    void AddBrokerRow(const char *name, const char *contact, bool isDefault = false)
    {
        exec("INSERT INTO tblBroker (CompanyName, Contact, Brokerage_System, Active, [Default]) VALUES (?, ?, 0, True, "
             "?)",
             {zv::Variant(name), contact ? zv::Variant(contact) : zv::Variant::Null(), zv::Variant(isDefault)});
    }
};

// Lists of open windows follow the editors: a list filled from the saved table gains the new row and keeps
// its choice; the lists of other tables are left as they are.
TEST_F(ReferencesTest, EditorSavesRefillTheListsOfOpenWindows)
{
    // The rows go in before the lists are filled, so that the lists have an entry to choose and
    // the later growth by one comes from the editor's save alone.
    AddBrokerRow("Old Broker", nullptr);
    AddAccountRow("Old Account");
    // A plain parent standing for some open window. It owns the three lists and is not registered
    // with Forms, so the lists have to be reached without the program knowing their window.
    QWidget open;
    auto *brokers = new QComboBox(&open);
    FillList(brokers, "SELECT CompanyName, Broker_ID, Active FROM tblBroker WHERE Active = True", "Broker_ID",
             "CompanyName");
    auto *accounts = new QComboBox(&open);
    FillFilterList(accounts, "All Accounts",
                   "SELECT Account_ID, Accountname FROM tblAccount WHERE Active = True ORDER BY Accountname",
                   "Account_ID", "Accountname");
    auto *finance = new QComboBox(&open);
    FillList(finance, "SELECT Finance_ID, FinancerName FROM tblFinance WHERE Active = True", "Finance_ID",
             "FinancerName");
    // Three different states to be kept: a chosen row, the leading \"All Accounts\" entry, and no
    // choice at all, whose current text is empty.
    SelectComboByText("Old Broker", brokers);
    accounts->setCurrentIndex(0);
    finance->setCurrentIndex(-1);

    // One row for each editor: the list that should grow, the steps that save a new row, and the
    // name to look for afterwards.
    const struct {
        QComboBox *list;
        std::function<void()> save;
        const char *added;
    } cases[] = {
        {brokers,
         [this] {
             auto *w = Add<frmAddBroker>(kBrokers, &frmSetup::cmdAddBroker, "frmAddBroker");
             Choose(w->cmbBrokerSystem, "AUS: Min fee then percentage");
             w->txtBrokerCompanyName->setText("New Broker");
             EXPECT_TRUE(Save(w->btnSaveBroker, 0).isEmpty());
         },
         "New Broker"},
        {accounts,
         [this] {
             auto *w = Add<frmAddAccount>(kAccounts, &frmSetup::cmdAdd, "frmAddAccount");
             w->txtAccountname->setText("New Account");
             Choose(w->cmbType, "SMSF");
             Choose(w->cmbStatus, "Active");
             Choose(w->cmbDefault, "No");
             EXPECT_TRUE(Save(w->cmdSave, 0).isEmpty());
         },
         "New Account"},
        {finance,
         [this] {
             auto *w = Add<frmAddFinance>(kFinance, &frmSetup::cmdFinance, "frmAddFinance");
             w->txtFinancename->setText("New Bank");
             w->txtLong->setText("5");
             w->txtShort->setText("2");
             w->txtDaysinYear->setText("365");
             EXPECT_TRUE(Save(w->cmdSave, 0).isEmpty());
         },
         "New Bank"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.added);
        // Counts and texts are taken anew for each case, since the lists keep the rows of earlier
        // cases. By the account case the broker list already holds both brokers, and it must stay
        // at two.
        QMap<QComboBox *, QPair<int, QString>> before;
        for (QComboBox *l : {brokers, accounts, finance})
            before[l] = {l->count(), l->currentText()};
        c.save();
        for (QComboBox *l : {brokers, accounts, finance}) {
            EXPECT_EQ(l->currentText(), before[l].second);
            // Only the list of the saved table grows, and by exactly one. A refill that added its
            // rows to the old ones would show up here as a larger count.
            EXPECT_EQ(l->count(), before[l].first + (l == c.list ? 1 : 0));
        }
        EXPECT_GE(c.list->findText(c.added), 0);
    }
}

// Each case gets past the checks before its own, so the message shown tells which check came
// first. The fourth case breaks two rules at once: the account has an open trade and is both
// inactive and the default, and the default rule has to speak first.
TEST_F(ReferencesTest, AccountEditorRefusesInTheOrderOfItsChecks)
{
    AddAccountRow("Main");
    const long accounts = count("tblAccount");
    const std::int32_t main = Id("SELECT Account_ID FROM tblAccount WHERE Accountname = ?", "Main");
    // An open lot on the account is what makes the last case fail. It is tied to Main, the account
    // that the cases marked edit load.
    exec("INSERT INTO tblBuy (Code_ID, Opening_Qty, TradeOpen, Instrument_ID, Account_ID) VALUES (1, 10, True, 1, ?)",
         {zv::Variant(main)});
    const struct {
        const char *name, *type, *status, *isDefault;
        bool edit; // the account with an open trade
        const char *message;
        const char *focus;
    } cases[] = {
        {"", "Company", "Active", "No", false, "Please enter the name of this account", "txtAccountname"},
        {"X", nullptr, "Active", "No", false, "Please select what type of account this is.", "cmbType"},
        {"X", "Company", nullptr, "No", false, "Please select the status of this account.", "cmbStatus"},
        {"X", "Company", "Inactive", "Yes", true,
         "You can not have an account that is the defualt and inactive. Please change one of the settings", nullptr},
        {"X", "Company", "Inactive", "No", true,
         "You can not set this account to inactive because there are trades open linked to this account.\r\nPlease "
         "close the trade(s) before setting this account to inactive",
         nullptr},
    };
    for (const auto &c : cases) {
        // The Add button gives an empty editor; EditAccount below then turns it into the editor of
        // the stored account.
        auto *w = Add<frmAddAccount>(kAccounts, &frmSetup::cmdAdd, "frmAddAccount");
        ASSERT_TRUE(w);
        if (c.edit)
            w->EditAccount(main);
        w->txtAccountname->setText(QString::fromLatin1(c.name));
        // A null entry in the table means nothing chosen, which is index -1. The boxes are set
        // without the activated signal, as the save reads their current state.
        w->cmbType->setCurrentIndex(c.type ? w->cmbType->findText(QString::fromLatin1(c.type)) : -1);
        w->cmbStatus->setCurrentIndex(c.status ? w->cmbStatus->findText(QString::fromLatin1(c.status)) : -1);
        w->cmbDefault->setCurrentIndex(w->cmbDefault->findText(QString::fromLatin1(c.isDefault)));
        // Compared as a whole list, so a second message after the first would fail the test too.
        EXPECT_EQ(Save(w->cmdSave), QStringList{c.message});
        EXPECT_EQ(ui->Messages().front().icon, zv::ui::icon::Information);
        // The first three refusals send the cursor to the box to be filled in. The last two
        // concern a combination of settings, so no box is expected to have the focus.
        if (c.focus) {
            EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), c.focus);
        }
        EXPECT_EQ(Loaded<frmAddAccount>("frmAddAccount"), w) << c.message; // stays open
        EXPECT_EQ(count("tblAccount"), accounts);
        // The refused editor is still open, and Add would bring it forward with this case's
        // entries. Unloading it gives the next case an empty one.
        Forms::Unload(w);
        Drain();
    }
}

TEST_F(ReferencesTest, OneDefaultAccountAfterEachSaveAndTheGridMarksItAlone)
{
    // The default data brings an account of its own, listed below as Default Account. Clearing
    // every flag first makes Main the single default.
    exec("UPDATE tblAccount SET [Default] = False");
    AddAccountRow("Main", true);
    const std::int32_t main = Id("SELECT Account_ID FROM tblAccount WHERE Accountname = ?", "Main");
    // The row was written directly, so the program's id is brought in line with the table before
    // the editor is used.
    DefaultAccountId = main;
    // A new default account: the former one loses the flag.
    auto *w = Add<frmAddAccount>(kAccounts, &frmSetup::cmdAdd, "frmAddAccount");
    w->txtAccountname->setText("Super");
    // An emptied number box is stored as Null rather than as an empty text, which the query
    // further down checks.
    w->txtAccount_Number->setText("");
    Choose(w->cmbType, "SMSF");
    Choose(w->cmbStatus, "Active");
    Choose(w->cmbDefault, "Yes");
    EXPECT_TRUE(Save(w->cmdSave, 0).isEmpty());
    EXPECT_FALSE(IsFormLoaded("frmAddAccount"));
    const std::int32_t super = Id("SELECT Account_ID FROM tblAccount WHERE Accountname = ?", "Super");
    // A save with Yes has three effects to keep together: the new row gets the flag, the former
    // default loses it, and DefaultAccountId moves to the new row.
    EXPECT_EQ(DefaultAccountId, super);
    EXPECT_EQ(Names("SELECT Accountname FROM tblAccount WHERE [Default] = True"), QStringList{"Super"});
    EXPECT_TRUE(scalar("SELECT Account_Number FROM tblAccount WHERE Account_ID = ?", {super}).IsNull());
    auto *setup = Page(kAccounts);
    // The mark is added to the name for display; the stored name stays \"Super\", as the queries
    // above and the editor's box below show.
    EXPECT_EQ(Column(*setup->grdAccounts, 1), (QStringList{"Default Account", "Main", "Super (default)"}));
    EXPECT_EQ(Column(*setup->grdAccounts, 2), (QStringList{"Natural Person", "Natural Person", "SMSF"}));
    EXPECT_EQ(Column(*setup->grdAccounts, 3), (QStringList{"Active", "Active", "Active"}));
    // Column 0 holds the account id, from which a double click knows what to open. It must stay
    // filled although it is not shown.
    EXPECT_TRUE(setup->grdAccounts->ColHidden(0));

    // The default saved with No leaves none, and the program's id as it was.
    DoubleClick(*setup->grdAccounts, 3);
    // The editor of the first save is gone, so the pointer is fetched again. Row 3 of the grid is
    // Super.
    w = Loaded<frmAddAccount>("frmAddAccount");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->txtAccountname->text(), "Super");
    EXPECT_EQ(w->cmbDefault->currentText(), "Yes");
    Choose(w->cmbDefault, "No");
    EXPECT_TRUE(Save(w->cmdSave, 0).isEmpty());
    EXPECT_TRUE(Names("SELECT Accountname FROM tblAccount WHERE [Default] = True").isEmpty());
    // Taking the flag away does not reset the id: the table then has no default while
    // DefaultAccountId still names Super.
    EXPECT_EQ(DefaultAccountId, super);
    // The same preferences window has been open during the save, so the mark must vanish without
    // the page being chosen again.
    EXPECT_EQ(Column(*setup->grdAccounts, 1), (QStringList{"Default Account", "Main", "Super"}));
}

TEST_F(ReferencesTest, GridsDoubleClickOpensTheRowsEditorAndNothingOutsideTheRows)
{
    AddAccountRow("Main");
    // Account type 99 has no row of its own, so the account drops out of the list although it is
    // stored and active.
    exec("INSERT INTO tblAccount (Accountname, Account_Type_ID, Active, [Default]) VALUES ('Orphan', 99, True, False)");
    auto *setup = Page(kAccounts);
    Grid &g = *setup->grdAccounts;
    // Three rows are the header, the account of the default data and Main.
    ASSERT_EQ(g.Rows(), 3); // the account without a type row is not listed
    // The header is row 0 of the grid and must not be taken for an account.
    DoubleClick(g, 0);
    EXPECT_FALSE(IsFormLoaded("frmAddAccount"));
    // The grid is made taller than its three rows, so the point at y = 350 lies inside the
    // viewport but below the last row.
    g.resize(g.width(), 400);
    QTest::mouseDClick(g.View()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 350));
    EXPECT_FALSE(IsFormLoaded("frmAddAccount"));
    DoubleClick(g, 2);
    auto *w = Loaded<frmAddAccount>("frmAddAccount");
    ASSERT_TRUE(w);
    // The editor shows the id from the hidden column of the clicked row, which proves that the
    // right account was loaded and not just one with the same name.
    EXPECT_EQ(w->lblAccount_ID->text(), g.TextMatrix(2, 0));
    // Add with the editor open brings it forward as it is.
    setup->cmdAdd->click();
    EXPECT_EQ(Loaded<frmAddAccount>("frmAddAccount"), w);
    EXPECT_EQ(w->txtAccountname->text(), "Main");
}

// The cases follow the order of the checks: system, name, fee, percentage, clearing fee, tax rate,
// and last the inactive default. Amounts are refused for being negative: a fee of 0 lets the next
// check speak, and the last case leaves all amounts empty without complaint.
TEST_F(ReferencesTest, BrokerChecksInTheirOrder)
{
    const struct {
        int system;
        const char *name, *fee, *percent, *clearing, *tax;
        bool inactiveDefault;
        const char *message;
    } cases[] = {
        {-1, "B", "", "", "", "", false,
         "Please select what type of brokerage system this broker uses. For more information about brokerage systems "
         "refer to the help manual by pressing F1."},
        {0, "", "", "", "", "", false, "Please supply the name of the brokerage company"},
        {0, "B", "-5", "", "", "", false, "Please suplpy the minimum brokerage rate for this broker."},
        {0, "B", "0", "-1", "", "", false, "What is the percentage charge for this broker?"},
        {1, "B", "0", "", "-0.5", "", false, "What is the stock OCH charge form this broker?"},
        {0, "B", "10", "", "", "-5", false, "The GST rate cannot be negative."},
        {0, "B", "", "", "", "", true,
         "You can not set an inactive broker to the default. Please change one of the settings."},
    };
    for (const auto &c : cases) {
        auto *w = Add<frmAddBroker>(kBrokers, &frmSetup::cmdAddBroker, "frmAddBroker");
        ASSERT_TRUE(w);
        // -1 leaves the system as a new editor has it, with nothing chosen, so the first check
        // fails although a name is given.
        if (c.system >= 0)
            Choose(w->cmbBrokerSystem, w->cmbBrokerSystem->itemText(c.system));
        w->txtBrokerCompanyName->setText(QString::fromLatin1(c.name));
        w->txtFee->setText(QString::fromLatin1(c.fee));
        w->txtPercent->setText(QString::fromLatin1(c.percent));
        w->txtClearingHouseFee->setText(QString::fromLatin1(c.clearing));
        w->txtTaxRate->setText(QString::fromLatin1(c.tax));
        // The status and the default mark are valid one by one; only the pair is refused.
        if (c.inactiveDefault) {
            Choose(w->cmbStatus, "Inactive");
            w->chkDefaultBroker->setChecked(true);
        }
        EXPECT_EQ(Save(w->btnSaveBroker), QStringList{c.message});
        // The default data holds no broker, so any row here would come from a refused save.
        EXPECT_EQ(count("tblBroker"), 0);
        Forms::Unload(w);
        Drain();
    }
}

// A number its column, or the fees worked out from it, cannot hold and a text holding no number are named
// before anything is written; the largest amounts still fit, and a grouped amount is stored as shown.
TEST_F(ReferencesTest, BrokerNumbersBeyondTheirColumnsAreNamedBeforeAnythingIsWritten)
{
    // These are the limits of a signed 64-bit integer counting ten-thousandths:
    // 9,223,372,036,854,775,807 divided by 10,000 gives 922,337,203,685,477.5807.
    const QString currency = "Please enter a number from -922,337,203,685,477.5807 to 922,337,203,685,477.5807.";
    // The boxes that take no negative figure.
    const QString positive = "Please enter a number from 0 to 922,337,203,685,477.";
    // Each case fills a single number box through a member pointer. The amounts are chosen on both
    // sides of two limits: 1e400 is beyond what a double can hold, while 1e308 is a valid double
    // but far too large for the column, and both must end in the same range message. The field
    // stored is looked at only when message is empty.
    const struct {
        int system;
        Keybox *frmAddBroker::*box;
        const char *column; // the stored column, checked when stored
        QString text;
        QString message; // empty: stored
        double stored = 0;
    } cases[] = {
        {0, &frmAddBroker::txtFee, "Fee", "1e20", "Minimum Fee is out of range. " + positive},
        {0, &frmAddBroker::txtFee, "Fee", "922337203685477", "", 922337203685477.0},
        {0, &frmAddBroker::txtPercent, "Percent_Fee", "1e400", "% of Trade is out of range. " + positive},
        {0, &frmAddBroker::txtPercent, "Percent_Fee", "1e308", "% of Trade is out of range. " + positive},
        {1, &frmAddBroker::txtBrokeragePerContract, "Contract_Fee", "-1e16",
         "Brokerage Per Contract is out of range. " + currency},
        {0, &frmAddBroker::txtClearingHouseFee, "Clearing_House_Fees", "2e400",
         "Clearing House Fees is out of range. " + positive},
        {0, &frmAddBroker::txtClearingHouseFee, "Clearing_House_Fees", "1e308",
         "Clearing House Fees is out of range. " + positive},
        {0, &frmAddBroker::txtTaxRate, "Taxrate", "1e999", "GST rate % is out of range. " + positive},
        {0, &frmAddBroker::txtTaxRate, "Taxrate", "1e308", "GST rate % is out of range. " + positive},
        {0, &frmAddBroker::txtTaxRate, "Taxrate", "10", "", 10},
        {0, &frmAddBroker::txtTaxRate, "Taxrate", "NaN", "GST rate % is not a number. Please enter it as 1,234.56."},
        {0, &frmAddBroker::txtClearingHouseFee, "Clearing_House_Fees", QString::fromUtf8("\u0661"),
         "Clearing House Fees is not a number. Please enter it as 1,234.56."},
        // One million as shown, never the 1 before the first comma.
        {0, &frmAddBroker::txtClearingHouseFee, "Clearing_House_Fees", "1,000,000.00", "", 1000000},
        {0, &frmAddBroker::txtTaxRate, "Taxrate", "1,000,000.00", "", 1000000},
        {1, &frmAddBroker::txtBrokeragePerContract, "Contract_Fee", "1,000,000.00", "", 1000000},
        {0, &frmAddBroker::txtPercent, "Percent_Fee", "1,000,000.00", "", 1000000},
        {0, &frmAddBroker::txtFee, "Fee", "1,000,000.00", "", 1000000},
        {0, &frmAddBroker::txtTaxRate, "Taxrate", "-0", "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // An empty table lets the count tell directly whether this case was stored, and lets the
        // query without a WHERE read this case's row.
        exec("DELETE FROM tblBroker");
        auto *w = Add<frmAddBroker>(kBrokers, &frmSetup::cmdAddBroker, "frmAddBroker");
        ASSERT_TRUE(w);
        Choose(w->cmbBrokerSystem, w->cmbBrokerSystem->itemText(c.system));
        w->txtBrokerCompanyName->setText("B");
        (w->*c.box)->setText(c.text);
        // A box holding no number is also refused when it is left afterwards: only the first message counts.
        const QStringList shown = Save(w->btnSaveBroker, c.message.isEmpty() ? 0 : 2);
        // value(0) gives an empty text when no message was shown, so the same comparison serves
        // accepted and refused cases.
        EXPECT_EQ(shown.value(0), c.message);
        EXPECT_EQ(count("tblBroker"), c.message.isEmpty() ? 1 : 0);
        if (c.message.isEmpty()) {
            // An exact comparison is fine here: the expected amounts are whole numbers, and even
            // 922,337,203,685,477 is below 2 to the power of 53, up to which a double holds every
            // whole number.
            EXPECT_EQ(zv::CDbl(scalar(QStringLiteral("SELECT %1 FROM tblBroker").arg(c.column))), c.stored);
        }
        // An accepted save has closed the editor and Save has drained its deletion, so w may no
        // longer point to anything. It is unloaded only when the window is still found.
        if (Loaded<frmAddBroker>("frmAddBroker"))
            Forms::Unload(w);
        Drain();
    }
}

TEST_F(ReferencesTest, BrokerWithEmptyBoxesStoresNullAndNoughtsAndBecomesTheOnlyDefault)
{
    AddBrokerRow("Old", "Ann", true);
    // The former default is written directly, so the id is set to match it before the new broker
    // takes over.
    DefaultBrokerId = Id("SELECT Broker_ID FROM tblBroker WHERE CompanyName = ?", "Old");
    // The captions of the editor are made from these two names when it opens, so they have to be
    // set before Add.
    TaxName = "VAT";
    ClearingHouseName = "OCC";
    auto *w = Add<frmAddBroker>(kBrokers, &frmSetup::cmdAddBroker, "frmAddBroker");
    EXPECT_EQ(w->lblTaxRate->text(), "VAT rate %");
    EXPECT_EQ(w->chkRoundOCHGST->text(), "Round OCC VAT");
    // No status is chosen in a new editor and none is set below, yet the broker is stored as
    // active.
    EXPECT_EQ(w->cmbStatus->currentIndex(), -1);
    Choose(w->cmbBrokerSystem, "AUS: Min fee then percentage");
    // The brokerage system decides both the caption of the clearing fee box and which boxes can be
    // filled in. This system has no use for the fee per contract, so that box is disabled.
    EXPECT_EQ(w->lblClearingHouseFees->text(), "Fee per contract");
    EXPECT_FALSE(w->txtBrokeragePerContract->isEnabled());
    w->txtBrokerCompanyName->setText("New");
    w->chkDefaultBroker->setChecked(true);
    EXPECT_TRUE(Save(w->btnSaveBroker, 0).isEmpty());
    const std::int32_t id = Id("SELECT Broker_ID FROM tblBroker WHERE CompanyName = ?", "New");
    EXPECT_EQ(DefaultBrokerId, id);
    EXPECT_EQ(Names("SELECT CompanyName FROM tblBroker WHERE [Default] = True"), QStringList{"New"});
    // Empty boxes are not all stored alike: the minimum fee and the percentage become Null, while
    // the clearing fee, the tax rate and the contract fee become 0. Code that reads the first two
    // has to expect Null.
    EXPECT_TRUE(scalar("SELECT Fee FROM tblBroker WHERE Broker_ID = ?", {id}).IsNull());
    EXPECT_TRUE(scalar("SELECT Percent_Fee FROM tblBroker WHERE Broker_ID = ?", {id}).IsNull());
    for (const char *column : {"Clearing_House_Fees", "Taxrate", "Contract_Fee"})
        EXPECT_EQ(zv::CDbl(scalar(QStringLiteral("SELECT %1 FROM tblBroker WHERE Broker_ID = ?").arg(column), {id})),
                  0.0)
            << column;
    EXPECT_TRUE(zv::CBool(scalar("SELECT Active FROM tblBroker WHERE Broker_ID = ?", {id})));
    auto *setup = Page(kBrokers);
    // New was added after Old and is listed before it, so the list is not in the order of entry. A
    // broker without a contact keeps the separator, with the default mark following it.
    EXPECT_EQ(Column(*setup->grdbroker, 1), (QStringList{"New  :   (default) ", "Old  :  Ann"}));

    // System 1 keeps the percentage's text and stores it; the amounts go through the number reader.
    DoubleClick(*setup->grdbroker, 1);
    w = Loaded<frmAddBroker>("frmAddBroker");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->chkDefaultBroker->isChecked());
    // Typed before the system is changed: the change disables the box but keeps its text, and the
    // save still stores 2.5.
    w->txtPercent->setText("2.5");
    Choose(w->cmbBrokerSystem, "US  : Min fee then multiply by # contracts");
    EXPECT_EQ(w->lblClearingHouseFees->text(), "Multiply total proceeds by");
    EXPECT_FALSE(w->txtPercent->isEnabled());
    // The comma groups thousands, so this is stored as 1250.5.
    w->txtFee->setText("1,250.5");
    w->txtBrokeragePerContract->setText("1.5");
    w->chkDefaultBroker->setChecked(false);
    EXPECT_TRUE(Save(w->btnSaveBroker, 0).isEmpty());
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Percent_Fee FROM tblBroker WHERE Broker_ID = ?", {id})), 2.5);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Fee FROM tblBroker WHERE Broker_ID = ?", {id})), 1250.5);
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Contract_Fee FROM tblBroker WHERE Broker_ID = ?", {id})), 1.5);
    // Unticking the default leaves the table without one, and DefaultBrokerId keeps the broker's
    // id, just as with accounts.
    EXPECT_TRUE(Names("SELECT CompanyName FROM tblBroker WHERE [Default] = True").isEmpty());
    EXPECT_EQ(DefaultBrokerId, id);
}

TEST_F(ReferencesTest, AFailedBrokerWriteLeavesTheFormerDefault)
{
    AddBrokerRow("Old", nullptr, true);
    const std::int32_t old = Id("SELECT Broker_ID FROM tblBroker WHERE CompanyName = ?", "Old");
    DefaultBrokerId = old;
    // The trigger makes the database refuse the new row at the moment it is inserted. By then the
    // save may already have cleared the old default, and that has to be undone together with the
    // failed insert.
    Raw("CREATE TRIGGER refuse BEFORE INSERT ON tblBroker WHEN NEW.CompanyName = 'Boom' BEGIN SELECT RAISE(ABORT, "
        "'refused'); END");
    auto *w = Add<frmAddBroker>(kBrokers, &frmSetup::cmdAddBroker, "frmAddBroker");
    Choose(w->cmbBrokerSystem, "AUS: Min fee then percentage");
    w->txtBrokerCompanyName->setText("Boom");
    w->chkDefaultBroker->setChecked(true);
    // No answers are queued and the returned messages are not looked at. The failure is expected
    // in the error log, checked at the end.
    Save(w->btnSaveBroker, 0);
    EXPECT_EQ(Loaded<frmAddBroker>("frmAddBroker"), w);
    EXPECT_EQ(Names("SELECT CompanyName FROM tblBroker WHERE [Default] = True"), QStringList{"Old"});
    // The id in memory may move only after the write has succeeded; otherwise it would name a
    // broker that does not exist.
    EXPECT_EQ(DefaultBrokerId, old);
    EXPECT_EQ(count("tblBroker"), 1);
    EXPECT_FALSE(zvtest::LoggedErrors().isEmpty());
}

// A text that is no number in the program's form ("9,90" where the decimal symbol is ".") is named with
// the form the box takes and kept for the trader to mend.
TEST_F(ReferencesTest, NumberBoxesRefuseLettersWhenLeft)
{
    // Both editors stay open side by side, so the boxes of two windows go through the same loop.
    auto *broker = Add<frmAddBroker>(kBrokers, &frmSetup::cmdAddBroker, "frmAddBroker");
    auto *finance = Add<frmAddFinance>(kFinance, &frmSetup::cmdFinance, "frmAddFinance");
    // The captions are those a trader reads beside the boxes, as the message must name the box the
    // same way. \"GST rate %\" carries the tax name in force after the settings reset.
    const std::pair<Keybox *, const char *> boxes[] = {{broker->txtFee, "Minimum Fee"},
                                                       {broker->txtTaxRate, "GST rate %"},
                                                       {broker->txtClearingHouseFee, "Clearing House Fees"},
                                                       {finance->txtLong, "% Rate for Long Positions"},
                                                       {finance->txtDaysinYear, "Days in Year"}};
    for (const auto &[box, caption] : boxes) {
        // Two texts are refused and two accepted. An empty box is fine, and so is \"1,250.50\"
        // with its comma before three digits. \"9,90\" has only two digits after the comma, so it
        // is no grouped number and must not be read as 990 or 9.
        for (const char *text : {"abc", "", "1,250.50", "9,90"}) {
            ui->Clear();
            const bool refused = QString::fromLatin1(text) == "abc" || QString::fromLatin1(text) == "9,90";
            if (refused)
                ui->Reply(OK);
            box->setText(QString::fromLatin1(text));
            // The signal is sent by hand, so the check runs at a known moment and does not depend
            // on where the keyboard focus really is.
            emit box->LostFocus();
            ASSERT_EQ(ui->Messages().size(), refused ? 1u : 0u) << text;
            if (refused) {
                EXPECT_EQ(ui->Messages().front().text,
                          QString::fromLatin1(caption) + " is not a number. Please enter it as 1,234.56.");
                // The refused text stays in the box as typed, so it can be corrected rather than
                // entered again.
                EXPECT_EQ(box->text(), QString::fromLatin1(text));
            }
        }
        // The last text tried is a refused one. Clearing it keeps a later loss of focus from
        // raising another message nobody has answered.
        box->clear();
    }
}

// A name longer than its column is cut to the column's length, and the box says so; one that fits is kept whole.
TEST_F(ReferencesTest, OverLongNamesAreCutWithANote)
{
    auto *broker = Add<frmAddBroker>(kBrokers, &frmSetup::cmdAddBroker, "frmAddBroker");
    auto *finance = Add<frmAddFinance>(kFinance, &frmSetup::cmdFinance, "frmAddFinance");
    for (Keybox *box :
         {broker->txtBrokerCompanyName, broker->txtContact, broker->txtWebSite, finance->txtFinancename}) {
        SCOPED_TRACE(box->objectName().toStdString());
        // The length is taken from the box itself, so the test keeps holding when a column is
        // given another size.
        const int length = box->Limit();
        ASSERT_GT(length, 0);
        // A text of exactly the limit must pass without a note; one character less in the cut
        // would fail here. The text of 300 characters after it is longer than the limit of each of
        // these boxes.
        box->setText(QString(length, QLatin1Char('n')));
        EXPECT_EQ(box->text().size(), length);
        EXPECT_TRUE(box->CutNote().isEmpty());
        box->setText(QString(300, QLatin1Char('n')));
        EXPECT_EQ(box->text(), QString(length, QLatin1Char('n')));
        EXPECT_EQ(box->CutNote(),
                  QStringLiteral("This box holds at most %1 characters: the rest was left out.").arg(length));
    }
}

TEST_F(ReferencesTest, FinanceEditorDefaultsChecksRoundingAndTheOnlyDefault)
{
    // The default data has finance providers of its own. Removing them leaves Zed as the single
    // row, which the counts and the column comparisons below rely on.
    exec("DELETE FROM tblFinance");
    // Zed starts as the default and has the reverse of a new editor's settings: long is a debit
    // and short a credit. That way the two columns in the list cannot be mixed up unnoticed.
    exec("INSERT INTO tblFinance (FinancerName, Long_percent, Short_Percent, DaysInYear, Long_credit, Short_credit, "
         "Active, Default_Finance) VALUES ('Zed', 7, 3, 365, False, True, True, True)");
    auto *w = Add<frmAddFinance>(kFinance, &frmSetup::cmdFinance, "frmAddFinance");
    // What a new editor offers before anything is typed. The cases below leave the status, credit
    // and default boxes alone and rely on these values.
    EXPECT_EQ(w->txtDaysinYear->text(), "365");
    EXPECT_EQ(w->cmbStatus->currentText(), "Active");
    EXPECT_EQ(w->cmbLong->currentText(), "Credit");
    EXPECT_EQ(w->cmbShort->currentText(), "Debit");
    EXPECT_EQ(w->cmbDefault->currentText(), "No");
    // The checks run from the name through the two rates to the days. The days must remain above 0
    // by more than a trace: 0.001 is positive as typed and is refused all the same.
    const struct {
        const char *name, *longRate, *shortRate, *days, *message;
    } cases[] = {
        {"", "1", "1", "365", "Please enter the name of the finance company"},
        {"A", "", "1", "365", "Please enter the rate for long positions."},
        {"A", "1", "", "365", "Please enter the rate for short positions."},
        {"A", "1", "1", "", "Please enter the number of days in a year."},
        {"A", "1", "1", "0", "The number of days in a year must be more than 0."},
        {"A", "1", "1", "-30", "The number of days in a year must be more than 0."},
        {"A", "1", "1", "0.001", "The number of days in a year must be more than 0."},
    };
    // One editor serves all cases, because a refused save leaves it open. Every case therefore
    // writes all four boxes, or an entry of the case before would be left in.
    for (const auto &c : cases) {
        w->txtFinancename->setText(QString::fromLatin1(c.name));
        w->txtLong->setText(QString::fromLatin1(c.longRate));
        w->txtShort->setText(QString::fromLatin1(c.shortRate));
        w->txtDaysinYear->setText(QString::fromLatin1(c.days));
        EXPECT_EQ(Save(w->cmdSave), QStringList{c.message});
        EXPECT_EQ(count("tblFinance"), 1);
    }
    w->txtFinancename->setText("Bank");
    w->txtLong->setText("5.678");
    w->txtShort->setText("2");
    w->txtDaysinYear->setText("360");
    Choose(w->cmbDefault, "Yes");
    Choose(w->cmbStatus, "Inactive"); // an inactive default is accepted
    EXPECT_TRUE(Save(w->cmdSave, 0).isEmpty());
    const std::int32_t bank = Id("SELECT Finance_ID FROM tblFinance WHERE FinancerName = ?", "Bank");
    // As with accounts and brokers, the save moves the flag and the program's id together, and Zed
    // loses its mark.
    EXPECT_EQ(DefaultFinanceId, bank);
    EXPECT_EQ(Names("SELECT FinancerName FROM tblFinance WHERE Default_Finance = True"), QStringList{"Bank"});
    auto *setup = Page(kFinance);
    const Grid &g = *setup->grdFinance;
    EXPECT_EQ(g.TextMatrix(0, 1), "Fiancer Name");
    EXPECT_EQ(Column(g, 1), (QStringList{"Zed", "Bank  (default)"})); // the table's order
    // The rate is kept as the box showed it, not cut to cents.
    EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Long_percent FROM tblFinance WHERE Finance_ID = ?", {bank})), 5.678);
    EXPECT_EQ(Column(g, 2), (QStringList{"7", "5.678"}));
    // The long column follows Long_credit and the short one Short_credit: Zed's False and True
    // read Debit and Credit, while Bank's defaults give Credit and Debit.
    EXPECT_EQ(Column(g, 3), (QStringList{"Debit", "Credit"}));
    EXPECT_EQ(Column(g, 5), (QStringList{"Credit", "Debit"}));
    EXPECT_EQ(Column(g, 6), (QStringList{"Active", "Inactive"}));
}

// The tip's example rate is written as the rate boxes read it, so a trader with a decimal comma who types
// it as shown has it stored: "6,25" is 6.25 %, where the "6.25" the tip showed is no number there.
TEST_F(ReferencesTest, FinanceEditorTipWritesItsRatesAsTheBoxesReadThem)
{
    // Starts from the usual settings and swaps the two symbols, so the decimal sign and the
    // grouping sign stay different from each other.
    zv::RegionalSettings german = zv::RegionalSettings::Defaults();
    german.decimal = ",";
    german.grouping = ".";
    const struct {
        bool german;
        const char *tip, *typed;
    } cases[] = {
        {false, "E.g. enter 6.25% as 6.25.", "6.25"},
        {true, "E.g. enter 6,25% as 6,25.", "6,25"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.german ? "decimal comma" : "decimal point");
        // The settings must be in force before the editor is opened, since the tip is read as it
        // stands once the window has loaded.
        zv::RegionalSettings::SetCurrent(c.german ? german : zv::RegionalSettings::Defaults());
        exec("DELETE FROM tblFinance");
        auto *w = Add<frmAddFinance>(kFinance, &frmSetup::cmdFinance, "frmAddFinance");
        ASSERT_TRUE(w);
        // The label is looked up by its object name, so renaming it in the window makes the
        // assertion after it fail.
        const auto *tip = w->findChild<QLabel *>(QStringLiteral("lblTip"));
        ASSERT_TRUE(tip);
        EXPECT_TRUE(tip->text().contains(QString::fromLatin1(c.tip))) << tip->text().toStdString();
        // The tip also warns with the rate written as a fraction, 0.0625 for 6.25 %, and that
        // number has to use the same decimal symbol. The space at the end makes sure the number
        // stops there.
        EXPECT_TRUE(
            tip->text().contains(c.german ? QStringLiteral("Entering 0,0625 ") : QStringLiteral("Entering 0.0625 ")))
            << tip->text().toStdString();
        w->txtFinancename->setText("Lender");
        w->txtLong->setText(QString::fromLatin1(c.typed));
        w->txtShort->setText("2");
        w->txtDaysinYear->setText("365");
        EXPECT_TRUE(Save(w->cmdSave, 0).isEmpty());
        // Both cases must end in the same stored number, whichever way it was typed.
        EXPECT_DOUBLE_EQ(zv::CDbl(scalar("SELECT Long_percent FROM tblFinance WHERE FinancerName = 'Lender'")), 6.25);
        for (QWidget *open : Forms::Loaded())
            Forms::Unload(open); // the next case builds the windows anew under its settings
        Drain();
    }
    // The settings are shared by the whole program, so the usual ones are put back for the tests
    // that follow.
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
}

// Each of the finance list's headers is whole in its column ("Credit/Debit", not "Credit/D..."), and every
// column is in view without scrolling. The page is chosen after the window's first showing, as a user
// comes to it, so the widths are the list's own.
TEST_F(ReferencesTest, FinanceListShowsEachHeaderWhole)
{
    // Opens and shows the window on another page first; the next call then switches a visible
    // window to the finance page.
    Page(kAccounts);
    auto *setup = Page(kFinance);
    const Grid &g = *setup->grdFinance;
    // Adds up the widths of the columns shown, which gives the right edge of the last one. Hidden
    // columns take no room and are skipped.
    int right = 0;
    for (int c = 0; c < g.Cols(); ++c) {
        if (g.ColHidden(c))
            continue;
        right += g.ColWidthPx(c);
        const QString header = g.TextMatrix(0, c);
        SCOPED_TRACE(header.toStdString());
        // The width is measured with the font the header cell really uses. The four pixels on top
        // stand for the space around the text; a column just as wide as its text would still cut
        // it.
        EXPECT_GT(g.ColWidthPx(c), QFontMetrics(g.CellFont(0, c)).horizontalAdvance(header) + 4);
    }
    EXPECT_LE(right, g.View()->viewport()->width());
}

// The names in the account, broker and finance lists read whole with their "(default)" mark, and each
// list stays in view without scrolling: a name too long for the room the other columns leave is cut
// rather than push them out of sight.
TEST_F(ReferencesTest, ReferenceListsShowEachNameWholeAndStayInView)
{
    // With the flag on every provider, each finance name carries the \"(default)\" mark, so the
    // widest form of the names is measured.
    exec("UPDATE tblFinance SET Default_Finance = True");
    // The first round checks that ordinary names fit whole. The second gives a name no list could
    // show in full and checks only that the other columns are still in view.
    for (const bool longName : {false, true}) {
        SCOPED_TRACE(longName ? "a long finance name" : "the names as made");
        if (longName)
            exec("UPDATE tblFinance SET FinancerName = ?",
                 {zv::Variant(QStringLiteral("Margin Lending Partners of the Southern Hemisphere Bank"))});
        for (const int page : {kAccounts, kBrokers, kFinance}) {
            // Opened on its first page and shown, then the list's page chosen, as a user comes to it.
            Page(0);
            frmSetup *setup = Page(page);
            for (const Grid *g : {setup->grdAccounts, setup->grdbroker, setup->grdFinance}) {
                // All three lists belong to the same window, and the one on the chosen page is the
                // visible one. The others have not been laid out for this page and would give
                // meaningless widths.
                if (!g->isVisible())
                    continue;
                int right = 0;
                for (int c = 0; c < g->Cols(); ++c) {
                    if (g->ColHidden(c))
                        continue;
                    right += g->ColWidthPx(c);
                    // The longName condition belongs to the loop: with the long name no cell text
                    // is measured, because being cut is what is expected there.
                    for (int r = 0; r < g->Rows() && !longName; ++r) {
                        const QString text = g->TextMatrix(r, c);
                        SCOPED_TRACE(text.toStdString());
                        // The style keeps three pixels either side of the text; the grid line takes one.
                        EXPECT_GE(g->ColWidthPx(c), QFontMetrics(g->CellFont(r, c)).horizontalAdvance(text) + 7);
                    }
                }
                EXPECT_LE(right, g->View()->viewport()->width());
            }
            // The window is closed after each page, so the next list is again measured after a
            // first showing and not with widths left from the page before.
            Forms::UnloadAll();
            QCoreApplication::processEvents();
        }
    }
}

TEST_F(ReferencesTest, InstrumentsPageWritesTicksAtOnceAndMovesTheDefault)
{
    const long instruments = count("tblInstruments");
    ASSERT_GT(instruments, 2);
    // Done before the trigger exists, so these updates are not counted as writes of the page.
    exec("UPDATE tblInstruments SET Active = True");
    Raw("CREATE TABLE writes (n INTEGER)");
    // An UPDATE OF trigger fires for each row whose statement names the column, even if the value
    // stays the same. It therefore catches a fill that writes back ticks that have not changed.
    Raw("CREATE TRIGGER counted AFTER UPDATE OF Active ON tblInstruments BEGIN INSERT INTO writes VALUES (1); END");
    auto *setup = Page(kInstruments);
    // Leaving the page and coming back fills the list a second time, when its signals are already
    // connected. That is the moment when setting a tick could be mistaken for the user's click.
    setup->lstMenu->setCurrentRow(kCodes);
    setup->lstMenu->setCurrentRow(kInstruments);
    EXPECT_EQ(setup->lstInstruments->count(), instruments);
    EXPECT_EQ(setup->cmbDefaultInstrument->count(), instruments);
    EXPECT_EQ(count("writes"), 0); // the fill writes no tick
    QListWidgetItem *item = setup->lstInstruments->item(1);
    // The instrument's id travels with the list entry, so the row to be written does not depend on
    // its position or its name.
    const int id = item->data(Qt::UserRole).toInt();
    // The change of the tick is the save: no button is pressed before the table is read.
    item->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(zv::CBool(scalar("SELECT Active FROM tblInstruments WHERE Instrument_ID = ?", {id})));
    // The unticked instrument may still be the default.
    Choose(setup->cmbDefaultInstrument, item->text());
    // The choice in the box also takes effect at once, both in the program's id and in the table's
    // flag. Reading a single id back shows where the flag is now.
    EXPECT_EQ(DefaultInstrumentId, id);
    EXPECT_EQ(zv::CLng(scalar("SELECT Instrument_ID FROM tblInstruments WHERE [Default] = True")), id);
    EXPECT_EQ(count("tblInstruments"), instruments);
}

TEST_F(ReferencesTest, GlobalCodeUpdatesAskFirstAndRewriteEveryCode)
{
    // Both codes start on exchange 1 with update method 0, and one of them is inactive, as the
    // change has to reach inactive codes too.
    exec("INSERT INTO tblCodes (Code, Active, exchange_ID, Update_Via) VALUES ('AAA', True, 1, 0)");
    exec("INSERT INTO tblCodes (Code, Active, exchange_ID, Update_Via) VALUES ('BBB', False, 1, 0)");
    auto *setup = Page(kCodes);
    ASSERT_GT(setup->cmbUpdateCodesExchange->count(), 1);
    // The id behind the second entry of the list, which the rounds below choose by its index.
    const int exchange = setup->cmbUpdateCodesExchange->itemData(1).toInt();
    ui->Clear();
    ui->Reply(OK);
    // Without a chosen exchange there is nothing to ask about, so a plain message comes and is
    // answered with OK.
    setup->cmbUpdateCodesExchange->setCurrentIndex(-1);
    setup->cmbUpdateExchange->click();
    EXPECT_EQ(ui->Last().text, "Please select an exchange to update the symbols to.");
    // No comes first, while the codes are still untouched, to show that nothing is written. The
    // same steps with Yes then change both codes.
    for (int answer : {No, Yes}) {
        ui->Clear();
        // Two answers, one for the exchange question and one for the update method question. Both
        // buttons are pressed before the messages are compared, so front() is the first question
        // and back() the second.
        ui->Reply(answer).Reply(answer);
        setup->cmbUpdateCodesExchange->setCurrentIndex(1);
        setup->cmbUpdateExchange->click();
        EXPECT_EQ(ui->Messages().front().text, "This will update all symbols to use " +
                                                   setup->cmbUpdateCodesExchange->currentText() +
                                                   " as the exchange.\r\nDo you wish to proceed?");
        Choose(setup->cmbUpdateCodesUpdate, "Yahoo Price Update");
        setup->cmdUpdateCodesUpdate->click();
        EXPECT_EQ(ui->Messages().back().text,
                  "This will update all symbols to use Yahoo Price Update as the update method.\r\nDo you wish to "
                  "proceed?");
        const auto moved = Names("SELECT Code FROM tblCodes WHERE exchange_ID = ?", {exchange}).size();
        const auto via = Names("SELECT Code FROM tblCodes WHERE Update_Via = 1").size();
        // If the chosen exchange happens to have id 1, both codes are on it from the start and the
        // count is 2 even after No. Otherwise it goes from 0 to 2 with Yes.
        EXPECT_EQ(moved, answer == Yes || exchange == 1 ? 2 : 0);
        EXPECT_EQ(via, answer == Yes ? 2 : 0);
    }
}

// Adds three codes to the common fixture: one on the exchange with the lowest id, one on that with
// the highest, and one whose exchange does not exist. Tests of the code list and the code editor
// start from exactly these three rows.
class CodesTest : public ReferencesTest {
protected:
    void SetUp() override
    {
        ReferencesTest::SetUp();
        exec("DELETE FROM tblCodes");
        // scalar takes the first row of the result, so the two sort orders give the lowest and the
        // highest exchange id.
        first = zv::CLng(scalar("SELECT Exchange_ID FROM tblExchanges ORDER BY Exchange_ID"));
        second = zv::CLng(scalar("SELECT Exchange_ID FROM tblExchanges ORDER BY Exchange_ID DESC"));
        // ZZZ is stored before AAA, so a list showing AAA first has sorted the codes and not just
        // read the table.
        AddCode("ZZZ", first);
        AddCode("AAA", second);
        AddCode("LOST", 9999); // no exchange row
    }
    // Stores a code with no sector (0) and contract type 1, which the editor shows as European.
    // The update method is not set here.
    void AddCode(const char *code, std::int32_t exchange)
    {
        exec("INSERT INTO tblCodes (Code, Company, Active, exchange_ID, Sector_ID, contract_type) VALUES (?, 'Co', "
             "False, ?, 0, 1)",
             {zv::Variant(code), zv::Variant(exchange)});
    }
    frmCodes *List()
    {
        auto *w = qobject_cast<frmCodes *>(Forms::LoadForm(QStringLiteral("frmCodes")));
        w->show();
        QCoreApplication::processEvents();
        return w;
    }
    // One field of a code's row. This name hides the fixture's Column for grids, so the tests of
    // this class write ReferencesTest::Column when they mean a grid column. With a code stored
    // twice, which of its rows is read is not fixed.
    zv::Variant Column(const char *column, const char *code)
    {
        return scalar(QStringLiteral("SELECT %1 FROM tblCodes WHERE Code = ?").arg(column), {zv::Variant(code)});
    }
    std::int32_t first = 0, second = 0;
};

TEST_F(CodesTest, TheListByExchangeAndTheEditorsDoubleClick)
{
    // With a single exchange in the table the filter below could not tell the two codes apart.
    ASSERT_NE(first, second);
    auto *w = List();
    EXPECT_EQ(w->cmbExchange->itemText(0), "All Exchanges");
    // LOST is missing, since its exchange 9999 has no row and the list shows codes together with
    // their exchange.
    EXPECT_EQ(ReferencesTest::Column(*w->grdCodes, 1), (QStringList{"AAA", "ZZZ"}));
    Choose(w->cmbExchange, w->cmbExchange->itemText(w->cmbExchange->findData(first)));
    // The entry is found by its exchange id, so the test does not depend on where the name is
    // sorted in the box.
    EXPECT_EQ(ReferencesTest::Column(*w->grdCodes, 1), QStringList{"ZZZ"});
    DoubleClick(*w->grdCodes, 0);
    EXPECT_FALSE(IsFormLoaded("frmAddCode"));
    // A double click works on any column of the row, here on column 4 instead of the code itself.
    DoubleClick(*w->grdCodes, 1, 4);
    auto *e = Loaded<frmAddCode>("frmAddCode");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->txtCode->text(), "ZZZ");
    EXPECT_EQ(e->cmbContractType->currentText(), "European");
    // A save lists every exchange's codes whatever the filter shows.
    EXPECT_TRUE(Save(e->btnSave, 0).isEmpty());
    EXPECT_EQ(ReferencesTest::Column(*w->grdCodes, 1), (QStringList{"AAA", "ZZZ"}));
}

TEST_F(CodesTest, TheCodeColumnHoldsTheLongestCodeTheEditorTakes)
{
    // Both codes have ten characters. The second consists of the widest letter, so a width worked
    // out from ordinary codes would be too small for it.
    AddCode("BHPNEWCODE", first);
    AddCode("WWWWWWWWWW", first);
    auto *w = List();
    zv::controls::Grid &g = *w->grdCodes;
    // The first column shown, whole inside the list at its first size.
    EXPECT_LE(g.ColWidthPx(1), g.View()->viewport()->width());
    // Measured per cell with the cell's own font and strictly greater, so a code that only just
    // touches the edge fails.
    for (int r = 1; r < g.Rows(); ++r) {
        SCOPED_TRACE(g.TextMatrix(r, 1).toStdString());
        EXPECT_GT(g.ColWidthPx(1), QFontMetrics(g.CellFont(r, 1)).horizontalAdvance(g.TextMatrix(r, 1)));
    }
}

// The pencil is a button: one click on it opens its row's code, a click elsewhere on the row only
// selects it. The columns are as wide as their names allow, the Edit column in view, and a list opened
// again (after a restart) has the same widths.
TEST_F(CodesTest, ThePencilOpensTheCodeAndTheColumnsKeepTheirWidthsInView)
{
    // A long exchange name for ZZZ puts pressure on the widths: the name has to be shown whole
    // while the Edit column stays in view.
    exec("UPDATE tblExchanges SET ExchangeName = 'National Stock Exchange of India (NSI)' WHERE Exchange_ID = ?",
         {zv::Variant(first)});
    std::vector<int> widths;
    // The list is opened, measured and closed twice. The second round has to reproduce the widths
    // of the first, so a width that was saved and read back with a small change each time would be
    // noticed.
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        auto *w = List();
        zv::controls::Grid &g = *w->grdCodes;
        ASSERT_EQ(ReferencesTest::Column(g, 1), (QStringList{"AAA", "ZZZ"}));
        int right = 0;
        std::vector<int> now;
        for (int c = 0; c < g.Cols(); ++c) {
            right += g.ColHidden(c) ? 0 : g.ColWidthPx(c);
            // Two different measures: pixels are summed to compare with the viewport, while the
            // grid's own unit is kept for the comparison between the openings. Hidden columns are
            // kept too, so the lists stay equally long.
            now.push_back(g.ColWidth(c));
        }
        EXPECT_LE(right, g.View()->viewport()->width());
        // The sum of the widths alone would not reveal a scroll bar that appears for another
        // reason.
        EXPECT_FALSE(g.View()->horizontalScrollBar()->isVisible());
        const int zzz = 2;
        EXPECT_GE(g.ColWidthPx(3), QFontMetrics(g.CellFont(zzz, 3)).horizontalAdvance(g.TextMatrix(zzz, 3)));
        if (opening == 1)
            widths = now;
        else
            EXPECT_EQ(now, widths);

        // Column 2 is an ordinary cell, where a single click must open nothing; column 4 holds the
        // pencil.
        Click(g, zzz, 2);
        EXPECT_FALSE(IsFormLoaded("frmAddCode"));
        Click(g, zzz, 4);
        auto *e = Loaded<frmAddCode>("frmAddCode");
        ASSERT_TRUE(e);
        EXPECT_EQ(e->txtCode->text(), "ZZZ");
        // Both windows are unloaded and deleted here, because a list still loaded would be handed
        // back as it is and the second round would prove nothing.
        Forms::Unload(e);
        Forms::Unload(w);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

TEST_F(CodesTest, SaveChecksDuplicatesDatesAndTheBareNewCode)
{
    auto *w = List();
    // The amount and size fields have empty defaults, so the cases about code, exchange and date
    // need not name them. Each case has one fault, and the message expected belongs to that fault.
    const struct {
        const char *code;
        bool exchange;
        const char *date;
        const char *message;
        const char *amount = "";
        const char *size = "";
    } cases[] = {
        {"", true, "", "You must supply a security code before saving."},
        {"NEW", false, "", "Please select what exchange this security code is from."},
        {"aaa", true, "", "The security code AAA is already on file. Please edit that code instead."},
        {"NEW", true, "not a date", "The ex dividend date is not a date. Please enter a date or leave the box empty."},
        {"NEW", true, "",
         "Amount Payable is out of range. Please enter a number from -922,337,203,685,477.5807 to "
         "922,337,203,685,477.5807.",
         "1e20"},
        {"NEW", true, "", "Contract Size is out of range. Please enter a number from -2,147,483,648 to 2,147,483,647.",
         "", "3e9"},
        {"NEW", true, "", "Contract Size is out of range. Please enter a number above 0.", "", "-50"},
        {"NEW", true, "", "Contract Size is out of range. Please enter a number above 0.", "", "0"},
    };
    for (const auto &c : cases) {
        // A refused save keeps the editor open, so this brings the same editor forward from the
        // second case on. All five boxes are written in every round for that reason.
        w->cmdAdd->click();
        auto *e = Loaded<frmAddCode>("frmAddCode");
        ASSERT_TRUE(e);
        // \"aaa\" is refused as a duplicate of AAA: codes are compared in capitals, and the
        // message shows the code that way.
        e->txtCode->setText(QString::fromLatin1(c.code));
        e->cmbExchange->setCurrentIndex(c.exchange ? 0 : -1);
        e->txtExDate->setText(QString::fromLatin1(c.date));
        e->txtDividendAmount->setText(QString::fromLatin1(c.amount));
        e->txtContractsize->setText(QString::fromLatin1(c.size));
        EXPECT_EQ(Save(e->btnSave), QStringList{c.message});
        // The count stays at the fixture's three rows.
        EXPECT_EQ(count("tblCodes"), 3);
    }
    // The editor refused last is still open. Its wrong contract size is cleared before the save
    // that should succeed.
    auto *e = Loaded<frmAddCode>("frmAddCode");
    e->txtExDate->clear();
    e->txtContractsize->clear();
    e->txtCode->setText("NEW");
    EXPECT_TRUE(Save(e->btnSave, 0).isEmpty());
    // A bare code stores its empty fields in different ways: company and date as Null, amount and
    // contract size as 0, and the contract type as -1 because nothing was chosen. An empty size is
    // accepted although a typed 0 is refused.
    EXPECT_TRUE(Column("Company", "NEW").IsNull());
    EXPECT_TRUE(Column("DividendDate", "NEW").IsNull());
    EXPECT_EQ(zv::CDbl(Column("DividendAmount", "NEW")), 0.0);
    EXPECT_EQ(zv::CLng(Column("contract_size", "NEW")), 0);
    EXPECT_EQ(zv::CLng(Column("contract_type", "NEW")), -1);
    EXPECT_EQ(zv::CLng(Column("Update_Via", "NEW")), Default_update); // the default a new code starts with

    // An edit keeping its code is accepted beside a duplicate already on file; an emptied date stores Null.
    AddCode("AAA", first);
    // ZZZ gets a date first, so that emptying the box really has something to remove.
    exec("UPDATE tblCodes SET DividendDate = ? WHERE Code = 'ZZZ'", {zv::Variant(zv::Date::FromYMD(2024, 3, 1))});
    for (const char *code : {"AAA", "ZZZ"}) {
        // AAA is now on file twice; the descending order picks the row added last.
        const std::int32_t id =
            zv::CLng(scalar("SELECT Code_ID FROM tblCodes WHERE Code = ? ORDER BY Code_ID DESC", {zv::Variant(code)}));
        w->cmdAdd->click();
        e = Loaded<frmAddCode>("frmAddCode");
        // The editor opened for a new code is turned into the editor of this row, so its own row,
        // and for AAA the other one as well, must not stop the save.
        e->EditCode(id);
        e->txtExDate->clear();
        // The code is retyped in small letters. That still counts as the same code and not as a
        // change to one already taken.
        e->txtCode->setText(QString::fromLatin1(code).toLower());
        EXPECT_TRUE(Save(e->btnSave, 0).isEmpty()) << code;
    }
    EXPECT_TRUE(Column("DividendDate", "ZZZ").IsNull());
}

TEST_F(CodesTest, EditCodeLeavesNothingOfThePreviousCodeAndTradeEntryPrefills)
{
    // ZZZ gets a real sector and an update method, and below AAA has none of these and no exchange
    // either. Loading ZZZ first and AAA after it reveals any choice that is left standing.
    exec("UPDATE tblCodes SET Sector_ID = ?, Update_Via = 1 WHERE Code = 'ZZZ'",
         {scalar("SELECT Sector_ID FROM tblSector ORDER BY Sector_ID DESC")});
    exec("UPDATE tblCodes SET Sector_ID = 0, Update_Via = Null, exchange_ID = Null WHERE Code = 'AAA'");
    auto *e = qobject_cast<frmAddCode *>(Forms::LoadForm(QStringLiteral("frmAddCode")));
    e->EditCode(zv::CLng(Column("Code_ID", "ZZZ")));
    EXPECT_GT(e->cmbSector->currentIndex(), 0);
    e->EditCode(zv::CLng(Column("Code_ID", "AAA")));
    // 0 and Null both mean nothing chosen, and the boxes must be set to that explicitly, since
    // finding no match must not leave the entry of the previous code.
    EXPECT_EQ(e->cmbSector->currentIndex(), -1);
    EXPECT_EQ(e->cmbUpdateVia->currentIndex(), -1);
    EXPECT_EQ(e->cmbExchange->currentIndex(), -1);
    Forms::Unload(e);
    Drain();

    // The defaults have to be set before the editor opens, as a new code takes them over at that
    // moment.
    Default_Exchange = second;
    Default_update = 1;
    ShowCodeEditorFor("NEWCO");
    e = Loaded<frmAddCode>("frmAddCode");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->txtCode->text(), "NEWCO");
    EXPECT_EQ(ChosenId(e->cmbExchange), second);
    EXPECT_EQ(e->cmbUpdateVia->currentText(), "Yahoo Price Update");
    // An empty id label is how these tests tell a new code from a stored one.
    EXPECT_TRUE(e->lblCode_ID->text().isEmpty());
    // The ampersand in a code has to be written as %26. Left as it is, it would end the parameter
    // in the address, and the page would be asked for \"A\" alone.
    EXPECT_EQ(setup::DividendPage("A&B"),
              "https://www.asx.com.au/asx/markets/DividendSearchResults.jsp?method=get&template=F1001&ASXCodes=A%26B"
              "&view=all");
}

// A code open in its editor while Preferences' "Set all codes to this exchange" moves every code to
// Frankfurt: the code's save keeps Frankfurt and the name the trader typed; with the exchange changed here
// too it is refused, nothing stored. Opened again for the code it shows, the editor keeps the typing.
TEST_F(CodesTest, ASaveKeepsTheExchangeEveryCodeWasMovedToMeanwhile)
{
    const std::int32_t frankfurt =
        zv::CLng(scalar("SELECT Exchange_ID FROM tblExchanges WHERE ExchangeName = 'Frankfurt Stock Exchange (FRA)'"));
    // The move must lead to an exchange different from both the one ZZZ starts on and the one
    // chosen in the second case, or no conflict could arise.
    ASSERT_NE(frankfurt, first);
    ASSERT_NE(frankfurt, second);
    const struct {
        const char *name;
        std::int32_t typedExchange; // 0: left as opened
        std::int32_t stored;
        QStringList told;
    } cases[] = {
        {"exchange left", 0, frankfurt, {}},
        {"exchange changed here too",
         second,
         frankfurt,
         {"The Exchange of this code has been changed in another window while you changed it here, so nothing has "
          "been saved."}},
        {"the same exchange chosen here", frankfurt, frankfurt, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same stored row, because the move and the save of the case
        // before have changed it.
        exec("UPDATE tblCodes SET exchange_ID = ?, Company = 'Co' WHERE Code = 'ZZZ'", {first});
        auto *e = qobject_cast<frmAddCode *>(Forms::LoadForm(QStringLiteral("frmAddCode")));
        const std::int32_t id = zv::CLng(Column("Code_ID", "ZZZ"));
        e->EditCode(id);
        e->txtCompanyName->setText("Zed Holdings");
        // The editor knows three values by now: the exchange it loaded, the one chosen in the box
        // and, at the save, the one stored. With the box left alone, the stored one is kept; with
        // another choice it is a conflict unless the choice equals what is stored.
        if (c.typedExchange)
            SelectComboByData(c.typedExchange, e->cmbExchange);
        // Asked for the same code again, the editor keeps what was typed.
        e->EditCode(id);
        EXPECT_TRUE(zvtest::LoggedErrors().isEmpty()) << zvtest::LoggedErrors().join("\n").toStdString();
        EXPECT_EQ(e->txtCompanyName->text(), "Zed Holdings");
        // Moves every code behind the open editor's back, after it has loaded the former exchange.
        setup::SetEveryCodeExchange(db(), frankfurt);
        // Taken after the move, so a difference later can come only from the save. A refused save
        // must not store the company name either.
        const QString before = digest({"tblCodes"});
        // As many answers are queued as messages are expected: none for the two accepted cases and
        // one for the refusal.
        EXPECT_EQ(Save(e->btnSave, int(c.told.size())), c.told);
        EXPECT_EQ(zv::CLng(Column("exchange_ID", "ZZZ")), c.stored);
        if (c.told.isEmpty())
            EXPECT_EQ(zv::CStr(Column("Company", "ZZZ")), "Zed Holdings");
        else
            EXPECT_EQ(digest({"tblCodes"}), before);
        Forms::UnloadAll();
        Drain();
    }
}

// Preferences' "Set all codes to this exchange" refills an open code list, as a code's save does: every
// code, the one whose exchange had no row before included, is listed under the exchange chosen.
TEST_F(CodesTest, SettingEveryCodesExchangeRefillsTheOpenList)
{
    auto *list = List();
    // LOST is absent at first because its exchange has no row. Its appearance below is what shows
    // that the list was filled again.
    ASSERT_EQ(ReferencesTest::Column(*list->grdCodes, 1), (QStringList{"AAA", "ZZZ"}));
    auto *setup = Page(kCodes);
    // The entry is looked up by id and checked, since an index of -1 would lead to the request to
    // select an exchange instead of the question.
    const int chosen = setup->cmbUpdateCodesExchange->findData(second);
    ASSERT_GE(chosen, 0);
    setup->cmbUpdateCodesExchange->setCurrentIndex(chosen);
    const QString name = setup->cmbUpdateCodesExchange->currentText();
    ui->Clear();
    ui->Reply(Yes);
    setup->cmbUpdateExchange->click();
    EXPECT_EQ(ReferencesTest::Column(*list->grdCodes, 1), (QStringList{"AAA", "LOST", "ZZZ"}));
    // Column 3 shows the name of the exchange, now the same for all three codes.
    EXPECT_EQ(ReferencesTest::Column(*list->grdCodes, 3), (QStringList{name, name, name}));
}

// A trade's unknown code asked of an editor that holds another code, stored or being added, starts that
// new code afresh: its save adds the new code and leaves the row shown before as it was. The new code it
// already holds comes forward with what the trader typed.
TEST_F(CodesTest, AskedForANewCodeTheEditorStartsAfreshUnlessItHoldsThatCode)
{
    // The default is set to second while the test chooses first in the editor, so the exchange box
    // tells whether the editor started afresh or kept its entries.
    Default_Exchange = second;
    const std::int32_t zzz = zv::CLng(Column("Code_ID", "ZZZ"));
    // The last case asks for the held code in small letters, which must be recognised as the same
    // code. In the first two cases everything typed so far is dropped.
    const struct {
        const char *name;
        bool editsZzz; // false: the editor holds the new code NEWCO
        const char *asked;
        bool kept;
    } cases[] = {
        {"stored code shown, a new code asked", true, "NEWCO", false},
        {"new code held, another new code asked", false, "OTHER", false},
        {"new code held, asked again", false, "newco", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *e = qobject_cast<frmAddCode *>(Forms::LoadForm(QStringLiteral("frmAddCode")));
        if (c.editsZzz)
            e->EditCode(zzz);
        else
            ShowCodeEditorFor("NEWCO");
        // Something typed and something chosen, both before the second request, to see whether
        // they survive it.
        e->txtCompanyName->setText("Typed Holdings");
        SelectComboByData(first, e->cmbExchange);
        ShowCodeEditorFor(c.asked);
        // The request is served by the window already open, so the pointer stays valid.
        ASSERT_EQ(Loaded<frmAddCode>("frmAddCode"), e);
        EXPECT_TRUE(e->lblCode_ID->text().isEmpty());
        EXPECT_EQ(e->txtCompanyName->text(), c.kept ? "Typed Holdings" : "");
        EXPECT_EQ(ChosenId(e->cmbExchange), c.kept ? first : second);
        EXPECT_TRUE(Save(e->btnSave, 0).isEmpty());
        // ZZZ as the fixture stored it; the new code added once, under the code the editor shows.
        EXPECT_EQ(zv::CStr(scalar("SELECT Code FROM tblCodes WHERE Code_ID = ?", {zzz})), "ZZZ");
        EXPECT_EQ(zv::CStr(Column("Company", "ZZZ")), "Co");
        // The exchange chosen before the request must not reach ZZZ: had the editor kept its link
        // to the stored row, the save would have overwritten it.
        EXPECT_EQ(zv::CLng(Column("exchange_ID", "ZZZ")), first);
        const QString added = c.kept ? QStringLiteral("NEWCO") : QString::fromLatin1(c.asked);
        // The fixture's three codes and the one added. An overwritten row would leave three.
        EXPECT_EQ(count("tblCodes"), 4);
        const zv::Variant company = Column("Company", added.toLatin1().constData());
        if (c.kept)
            EXPECT_EQ(zv::CStr(company), "Typed Holdings");
        else
            EXPECT_TRUE(company.IsNull());
        // No group, as a new editor saves it.
        const zv::Variant sector = Column("Sector_ID", added.toLatin1().constData());
        // A missing sector is 0 and not Null, so both are tested; reading the number alone could
        // hide a Null.
        EXPECT_TRUE(!sector.IsNull() && zv::CLng(sector) == 0);
        // Removed again so that the next case also starts with three codes and can add NEWCO once
        // more.
        exec("DELETE FROM tblCodes WHERE Code = ?", {zv::Variant(added)});
        Forms::UnloadAll();
        Drain();
    }
}

// A new code starts with the portfolio's default exchange and update method, whether the list's Add or a
// trade's unknown code opened the editor.
TEST_F(CodesTest, BothRoadsIntoTheEditorStartWithTheDefaults)
{
    Default_Exchange = second;
    Default_update = 1;
    // The two ways are put in a table so that both are held to the same expectations.
    const struct {
        const char *road;
        std::function<void()> open;
    } roads[] = {
        {"the list's Add", [this] { List()->cmdAdd->click(); }},
        {"a trade's new code", [] { ShowCodeEditorFor("NEWCO"); }},
    };
    for (const auto &r : roads) {
        r.open();
        Drain();
        auto *e = Loaded<frmAddCode>("frmAddCode");
        ASSERT_TRUE(e) << r.road;
        EXPECT_EQ(ChosenId(e->cmbExchange), second) << r.road;
        EXPECT_EQ(e->cmbUpdateVia->currentText(), "Yahoo Price Update") << r.road;
        EXPECT_TRUE(e->lblCode_ID->text().isEmpty()) << r.road;
        Forms::UnloadAll();
        Drain();
    }
}

// The tabs the open trade view was clicked on, as the symbol change reached it.
QStringList ViewClicks()
{
    QStringList keys;
    for (const auto &click : zvtest::TradeViewStandIn::clicks)
        keys << click.key;
    return keys;
}

// The open cash register as the symbol change reaches it, each refresh recorded.
class BankingStandIn : public QWidget {
    Q_OBJECT
public:
    // Enters itself under the register's design name, so the program finds it as it would the real
    // window.
    BankingStandIn() { Forms::Enter(this, QStringLiteral("frmBanking")); }
    // Q_INVOKABLE makes the method callable by its name through Qt's meta-object system, so a
    // caller needs no header of this class. The name and the empty parameter list therefore have
    // to stay as they are.
    Q_INVOKABLE void LoadGrid() { ++loads; }
    // Static, so the count can be read without a pointer to the window. A test has to set it to 0
    // before it counts.
    static inline int loads = 0;
};

// Trades, strategies, notes, watch entries and a dividend under OLD; NEW has nothing yet.
class SymbolChangeTest : public ReferencesTest {
protected:
    // Builds one example of each situation a symbol change has to tell apart: lots without a
    // strategy, a strategy with an open and a closed leg, and a strategy that is wholly closed.
    void SetUp() override
    {
        ReferencesTest::SetUp();
        exec("DELETE FROM tblCodes");
        for (const char *code : {"OLD", "NEW"})
            exec("INSERT INTO tblCodes (Code, Company, Active) VALUES (?, 'Co', False)", {zv::Variant(code)});
        oldId = CodeId("OLD");
        newId = CodeId("NEW");
        for (int i = 0; i < 2; ++i)
            exec("INSERT INTO tblWrite (Code_ID) VALUES (?)", {oldId});
        // The two strategies are told apart by their ids: the lower one is to be the mixed one,
        // the higher one the closed one. Codes reads them back in the same order.
        zv::db::Recordset rs;
        rs.Open("SELECT Write_ID FROM tblWrite ORDER BY Write_ID", db());
        mixed = zv::CLng(rs("Write_ID"));
        rs.MoveNext();
        closed = zv::CLng(rs("Write_ID"));
        rs.Close();
        // qty identifies each lot: 1 open, 2 closed, 3 and 4 the mixed strategy's legs, 5 the closed one's
        const struct {
            // Opening_Qty is used as a label here, because the lots have no other field that tells
            // them apart. A write of 0 means that the lot belongs to no strategy.
            int qty;
            bool open;
            std::int32_t write;
        } lots[] = {{1, true, 0}, {2, false, 0}, {3, true, mixed}, {4, false, mixed}, {5, false, closed}};
        for (const auto &l : lots)
            exec("INSERT INTO tblBuy (Code_ID, Opening_Qty, TradeOpen, Instrument_ID, Account_ID, Write_ID) VALUES "
                 "(?, ?, ?, 1, 1, ?)",
                 {oldId, l.qty, l.open, l.write});
        exec("INSERT INTO tblNotes (Code_ID, Notes) VALUES (?, 'note')", {oldId});
        exec("INSERT INTO tblWatch (Code_ID, Reason) VALUES (?, 'watch')", {oldId});
        exec("INSERT INTO tblDividend (Code_ID, ReInvested) VALUES (?, False)", {oldId});
    }
    std::int32_t CodeId(const char *code)
    {
        return zv::CLng(scalar("SELECT Code_ID FROM tblCodes WHERE Code = ?", {zv::Variant(code)}));
    }
    // What each row holds now: the lots by quantity, then the strategies, notes, watch and dividend.
    QStringList Codes()
    {
        // The result has ten entries in a fixed order: five lots, two strategies, one note, one
        // watch entry and one dividend. The expected lists in the tests are written in this order.
        QStringList out;
        // Any id other than that of NEW is shown as OLD, which is enough as the fixture has just
        // these two codes.
        auto code = [this](std::int32_t id) { return id == newId ? QStringLiteral("NEW") : QStringLiteral("OLD"); };
        zv::db::Recordset rs;
        rs.Open("SELECT Code_ID FROM tblBuy ORDER BY Opening_Qty", db());
        for (; !rs.Eof(); rs.MoveNext())
            out << code(zv::CLng(rs("Code_ID")));
        rs.Close();
        for (const char *sql : {"SELECT Code_ID FROM tblWrite ORDER BY Write_ID", "SELECT Code_ID FROM tblNotes",
                                "SELECT Code_ID FROM tblWatch", "SELECT Code_ID FROM tblDividend"}) {
            // The same recordset is used for each query in turn, so it is closed after each one
            // before it is opened again.
            rs.Open(sql, db());
            for (; !rs.Eof(); rs.MoveNext())
                out << code(zv::CLng(rs("Code_ID")));
            rs.Close();
        }
        return out;
    }
    // Opens the window the way other parts of the program do. An id of 0 stands for no old code,
    // which leaves that box for the user to choose.
    frmCodeChange *Open(std::int32_t old)
    {
        return qobject_cast<frmCodeChange *>(frmCodeChangeFace::Open(old, "test", "Open"));
    }
    std::int32_t oldId = 0, newId = 0, mixed = 0, closed = 0;
};

TEST_F(SymbolChangeTest, ChecksInTheirOrder)
{
    // The checks go from the old code to the new one, then to the two being equal, and last to the
    // missing option. The third case has no option chosen either, so it also shows that equal
    // codes are reported first.
    const struct {
        const char *old, *fresh;
        int option;
        const char *message;
    } cases[] = {
        {nullptr, "NEW", 0, "Please select the old security code to change."},
        {"OLD", nullptr, 0, "Please select the new security code to change to."},
        {"OLD", "OLD", -1,
         "There is no need to change the symbol to the same symbol. Either change the new symbol or the old to a "
         "different symbol."},
        {"OLD", "NEW", -1, "Please select if you would like all positions or only open positiosn updated."},
    };
    for (const auto &c : cases) {
        auto *w = Open(0);
        ASSERT_TRUE(w);
        // The entries consist of code and company, and NEW is listed before OLD although it was
        // stored after it.
        EXPECT_EQ(w->cmbOldCode->itemText(0), "NEW   Co");
        if (c.old)
            w->cmbOldCode->setCurrentIndex(w->cmbOldCode->findData(CodeId(c.old)));
        if (c.fresh)
            w->cmbNewCode->setCurrentIndex(w->cmbNewCode->findData(CodeId(c.fresh)));
        if (c.option >= 0)
            w->optCode[c.option]->setChecked(true);
        EXPECT_EQ(Save(w->cmdSave), QStringList{c.message});
        // Nothing may have moved to NEW, whichever check stopped the save.
        EXPECT_EQ(Codes().count("NEW"), 0);
        Forms::Unload(w);
        Drain();
    }
}

TEST_F(SymbolChangeTest, EachChoiceMovesItsRowsWithOneLedgerLine)
{
    // With option 0, lots 1 and 3 move because they are open. The mixed strategy goes along for
    // its open leg, while its closed leg, lot 4, stays with OLD. Option 1 moves all lots and
    // strategies. The note and the watch entry move in both cases and the dividend in neither.
    const struct {
        int option;
        QStringList after; // lots 1-5, the mixed and the closed strategy, note, watch, dividend
    } cases[] = {
        {0, {"NEW", "OLD", "NEW", "OLD", "OLD", "NEW", "OLD", "NEW", "NEW", "OLD"}},
        {1, {"NEW", "NEW", "NEW", "NEW", "NEW", "NEW", "NEW", "NEW", "NEW", "OLD"}},
    };
    for (const auto &c : cases) {
        // Puts everything back under OLD for the second case. The dividend needs no reset, as no
        // option moves it.
        exec("UPDATE tblBuy SET Code_ID = ?", {oldId});
        exec("UPDATE tblWrite SET Code_ID = ?", {oldId});
        exec("UPDATE tblNotes SET Code_ID = ?", {oldId});
        exec("UPDATE tblWatch SET Code_ID = ?", {oldId});
        // The ledger is emptied so that the one line found afterwards belongs to this change.
        exec("DELETE FROM tblLog");
        auto *w = Open(oldId);
        ASSERT_TRUE(w);
        EXPECT_EQ(ChosenId(w->cmbOldCode), oldId); // preselected by its caller
        w->cmbNewCode->setCurrentIndex(w->cmbNewCode->findData(newId));
        w->optCode[c.option]->setChecked(true);
        EXPECT_TRUE(Save(w->cmdSave, 0).isEmpty());
        EXPECT_FALSE(IsFormLoaded("frmCodeChange")) << zvtest::LoggedErrors().join('|').toStdString();
        EXPECT_EQ(Codes(), c.after) << c.option;
        EXPECT_EQ(count("tblCodes"), 2);
        ASSERT_EQ(count("tblLog"), 1);
        zv::db::Recordset rs;
        rs.Open("SELECT * FROM tblLog", db());
        EXPECT_EQ(zv::CStr(rs("Description")), "Change symbol from OLD to NEW");
        // The line is a record of the change and moves no money: debit and credit add up to 0, and
        // an empty field is read through FieldValue.
        EXPECT_EQ(zv::CDbl(FieldValue(rs("Credit"))) + zv::CDbl(FieldValue(rs("Debit"))), 0.0);
        EXPECT_EQ(zv::CLng(rs("Transaction_Type_ID")), 10);
        EXPECT_EQ(zv::CLng(FieldValue(rs("Account_ID"))), 0);
        // Compared by day number, so a time of day stored with the date does not matter.
        EXPECT_EQ(zv::CDate(rs("Log_date")).DayNumber(), zv::Clock::Today().DayNumber());
        rs.Close();
    }
}

// The views open beside it show the new code at once, and the register the change's line; a change
// refused shows them nothing new.
TEST_F(SymbolChangeTest, OpenViewsAreRefreshedAfterTheChange)
{
    Forms::registerForm("frmViewTrade", [] { return new zvtest::TradeViewStandIn; });
    Forms::registerForm("frmBanking", [] { return new BankingStandIn; });
    // Both records are static and could still hold entries from an earlier test.
    zvtest::TradeViewStandIn::clicks.clear();
    BankingStandIn::loads = 0;
    ASSERT_TRUE(Forms::LoadForm("frmViewTrade"));
    ASSERT_TRUE(Forms::LoadForm("frmBanking"));
    auto *w = Open(oldId);
    ASSERT_TRUE(w);
    // The refused save comes first, in the same window, to show that the views are refreshed after
    // a successful change and not by pressing the button.
    EXPECT_EQ(Save(w->cmdSave).size(), 1); // no new code chosen: refused
    EXPECT_TRUE(ViewClicks().isEmpty());
    w->cmbNewCode->setCurrentIndex(w->cmbNewCode->findData(newId));
    w->optCode[1]->setChecked(true);
    EXPECT_TRUE(Save(w->cmdSave, 0).isEmpty());
    EXPECT_EQ(Codes().first(), "NEW");
    // One change gives one click on the trade view and one refill of the register; a second entry
    // or a higher count would mean that a view is refreshed twice.
    EXPECT_EQ(ViewClicks(), QStringList{"3I"});
    EXPECT_EQ(BankingStandIn::loads, 1);
    Forms::UnloadAll();
    Drain();
    Forms::unregisterForm("frmViewTrade");
    Forms::unregisterForm("frmBanking");
}

TEST_F(SymbolChangeTest, AFailingStatementLeavesEveryTableAndTheLedgerAsBefore)
{
    // The refusal comes from one table in the middle of the change. Updates already made to other
    // tables have to be taken back, and no ledger line may remain.
    Raw("CREATE TRIGGER refuse BEFORE UPDATE ON tblWatch BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QStringList before = Codes();
    const long lines = count("tblLog");
    auto *w = Open(oldId);
    w->cmbNewCode->setCurrentIndex(w->cmbNewCode->findData(newId));
    // Option 1 would move every lot and strategy, so a change that is only half undone is plain to
    // see.
    w->optCode[1]->setChecked(true);
    Save(w->cmdSave, 0);
    // Compares all ten entries, so each table of the change is covered by one check.
    EXPECT_EQ(Codes(), before);
    EXPECT_EQ(count("tblLog"), lines);
    EXPECT_EQ(Loaded<frmCodeChange>("frmCodeChange"), w); // stays open with its choices
    EXPECT_FALSE(zvtest::LoggedErrors().isEmpty());
}

TEST_F(ReferencesTest, WizardHoverTextsAndStepsOpeningOneWindowEach)
{
    auto *w = qobject_cast<frmWizard *>(Forms::LoadForm(QStringLiteral("frmWizard")));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->lblInfo->text(), frmWizard::IntroText());
    // An Enter event is sent straight to the button, so the hover text does not depend on where
    // the real pointer is. btnStep counts from 0, so index 2 is step 3.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(w->btnStep[2], &enter);
    EXPECT_TRUE(w->lblInfo->text().startsWith("Step 3 is to enter your first banking deposit."));
    // Its steps name what the register and its Account Entry window show.
    const QString step3 = frmWizard::StepText(3);
    for (const QString &named :
         {QStringLiteral("Press the Add button"), cash::KindText(1), QStringLiteral("Press Save")})
        EXPECT_TRUE(step3.contains(named)) << named.toStdString();
    EXPECT_FALSE(step3.contains("arrow"));
    QTest::mouseMove(w, QPoint(w->width() / 2, w->height() - 5));
    // A point at the lower edge, away from the step buttons. The event is sent to the window
    // itself, which then has to return to the introduction.
    QMouseEvent move(QEvent::MouseMove, QPointF(w->width() / 2.0, w->height() - 5.0), QPointF(), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    EXPECT_EQ(w->lblInfo->text(), frmWizard::IntroText());

    // Stand-ins for the register and trade entry, which their own folders build.
    int banks = 0, trades = 0;
    // The functions registered here hold references to local counters, so they must be
    // unregistered before the test ends.
    Forms::registerForm("frmBanking", [&banks] {
        ++banks;
        auto *b = new QWidget;
        Forms::Enter(b, "frmBanking");
        return b;
    });
    Forms::registerForm("frmTrade", [&trades] {
        ++trades;
        auto *t = new QWidget;
        Forms::Enter(t, "frmTrade");
        return t;
    });
    // Every step is pressed twice. A window that is already open has to be brought forward, so the
    // counts below stay at one.
    for (int press = 0; press < 2; ++press) {
        w->btnStep[0]->click();
        w->btnStep[1]->click();
        w->btnStep[2]->click();
        w->btnStep[3]->click();
    }
    int setups = 0;
    // The first two steps share the preferences window, so it is counted among the loaded windows
    // by its design name; each match adds 1.
    for (QWidget *loaded : Forms::Loaded())
        setups += Forms::DesignName(loaded) == "frmSetup";
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(banks, 1);
    EXPECT_EQ(trades, 1);
    auto *setup = Loaded<frmSetup>("frmSetup");
    // The second step was the last to use the preferences window, and it leads to the brokers
    // page.
    EXPECT_EQ(setup->lstMenu->currentRow(), kBrokers);
    EXPECT_TRUE(setup->grdbroker->isVisibleTo(setup));
    w->btnStep[0]->click();
    // The first step opens the same window with no page chosen, so it also has to take back the
    // choice made by the second step.
    EXPECT_EQ(setup->lstMenu->currentRow(), -1);
    Forms::unregisterForm("frmBanking");
    Forms::unregisterForm("frmTrade");
}

// Starts with two trading systems, Trend as the default and Swing, and offers helpers for typing
// into the editor as a user does.
class SystemsTest : public ReferencesTest {
protected:
    void SetUp() override
    {
        ReferencesTest::SetUp();
        exec("DELETE FROM tblSystem");
        exec("INSERT INTO tblSystem (SystemName, Active, [Default]) VALUES ('Trend', True, True)");
        exec("INSERT INTO tblSystem (SystemName, Active, [Default]) VALUES ('Swing', True, False)");
    }
    frmSystems *Open()
    {
        auto *w = qobject_cast<frmSystems *>(Forms::LoadForm(QStringLiteral("frmSystems")));
        w->show();
        return w;
    }
    static QStringList Entries(const QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // Fills the editor as a user does, so the change flags are set.
    static void Enter(frmSystems *w, const char *name, const char *status, const char *isDefault)
    {
        // Typed keys are added to what is already in the box, so it is emptied first. An empty
        // name then sends no keys at all and leaves the box empty.
        w->txtSystem->clear();
        QTest::keyClicks(w->txtSystem, QString::fromLatin1(name));
        // Null leaves the box as it was; a test that needs it without a choice sets it to -1
        // beforehand.
        if (status)
            Choose(w->cmbStatus, QString::fromLatin1(status));
        if (isDefault)
            Choose(w->cmbDefault, QString::fromLatin1(isDefault));
    }
};

TEST_F(SystemsTest, ChecksAndTheSingleDefault)
{
    auto *w = Open();
    EXPECT_FALSE(w->TopBar->EnableHelp());
    // The mark is part of the entry's text, so comparing the texts also shows which system is the
    // default.
    EXPECT_EQ(Entries(w->lstSystem), (QStringList{"Trend (default)", "Swing"}));
    const struct {
        const char *name, *status, *isDefault, *message;
    } cases[] = {
        {"", "Active", "No", "You have not entered a system name to save."},
        {"X", nullptr, "No", "Is this system active or inactive?"},
        {"X", "Active", nullptr, "Is this the defualt trading system?"},
        {"X", "Inactive", "Yes",
         "You can not mark a system as inactive and the default. Please modify one of the "
         "settings."},
    };
    for (const auto &c : cases) {
        // One window serves all cases, and Enter leaves a box alone when its entry is null. Both
        // choices are therefore taken back before each round.
        w->cmbStatus->setCurrentIndex(-1);
        w->cmbDefault->setCurrentIndex(-1);
        Enter(w, c.name, c.status, c.isDefault);
        EXPECT_EQ(Save(w->btnSave), QStringList{c.message});
        EXPECT_EQ(count("tblSystem"), 2);
    }
    // A new default: " (default)" on it alone and the program's id set.
    Enter(w, "Swing", "Active", "Yes");
    EXPECT_TRUE(Save(w->btnSave, 0).isEmpty());
    // A new row although a Swing exists already: the same name may be used twice, and the new one
    // alone carries the mark.
    EXPECT_EQ(Entries(w->lstSystem), (QStringList{"Trend", "Swing", "Swing (default)"}));
    const std::int32_t added = zv::CLng(scalar("SELECT System_ID FROM tblSystem WHERE [Default] = True"));
    EXPECT_EQ(DefaultSystemId, added);
    // The caption tells whether the next save adds or changes a system. After a save it is back to
    // adding.
    EXPECT_EQ(w->lblAddEditCat->text(), "System Name");
    // The default saved with No leaves none and the id as it was.
    w->lstSystem->setCurrentRow(2);
    // Selecting the row in code is not a click, so the handler that loads the entry is called
    // directly.
    w->lstSystem_Click();
    EXPECT_EQ(w->lblAddEditCat->text(), "Editing System");
    // Filling the boxes from a stored system must not count as a change, or closing would ask
    // about something the user never typed.
    EXPECT_FALSE(w->Changed());
    Choose(w->cmbDefault, "No");
    EXPECT_TRUE(Save(w->btnSave, 0).isEmpty());
    EXPECT_EQ(Entries(w->lstSystem), (QStringList{"Trend", "Swing", "Swing"}));
    // The id keeps the last default although no row is marked any more, as with the accounts,
    // brokers and finance providers.
    EXPECT_EQ(DefaultSystemId, added);
}

TEST_F(SystemsTest, TheCloseQuestionAndAnExitStoppedByYes)
{
    auto *w = Open();
    Enter(w, "Momentum", "Active", "No");
    ui->Clear();
    // The Cancel button with unsaved entries asks first. Yes saves them and keeps the window open,
    // so a second press is needed to close it.
    ui->Reply(Yes);
    w->btnCancel->click();
    Drain();
    EXPECT_EQ(Loaded<frmSystems>("frmSystems"), w); // saved and still open
    EXPECT_EQ(count("tblSystem"), 3);
    ui->Clear();
    w->btnCancel->click(); // nothing changed: no question
    Drain();
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_FALSE(IsFormLoaded("frmSystems"));

    w = Open();
    Enter(w, "Discarded", "Active", "No");
    ui->Clear();
    ui->Reply(No);
    // This time the window's own close is used instead of the button, which must ask the same
    // question. No drops the entries and lets the window go.
    w->close();
    Drain();
    EXPECT_FALSE(IsFormLoaded("frmSystems"));
    EXPECT_EQ(count("tblSystem"), 3);

    // The main window's exit asks the window; its Yes stops the shutdown.
    auto *main = new mdiMain();
    // The window closed with No is gone, so a new one is opened while the main window exists.
    w = Open();
    Enter(w, "Breakout", "Active", "No");
    ui->Clear();
    ui->Reply(Yes).Reply(Yes);
    int cancel = 0;
    // The handler of the main window's exit is called directly. It reports through its argument: 1
    // stops the shutdown, and 0 would let it go on.
    main->MDIForm_QueryUnload(cancel);
    EXPECT_EQ(cancel, 1);
    // Yes has stored Breakout and left the window open, and an open window is what holds up the
    // exit.
    EXPECT_EQ(Loaded<frmSystems>("frmSystems"), w);
    EXPECT_EQ(count("tblSystem"), 4);
    Enter(w, "Pending", "Active", "No");
    ui->Clear();
    ui->Reply(Yes);
    EXPECT_FALSE(main->CloseChildWindows()); // another portfolio stops too
    EXPECT_EQ(Loaded<frmSystems>("frmSystems"), w);
    // The child windows go first and the main window is left out, because it is deleted by hand
    // right after the drain.
    for (QWidget *loaded : Forms::Loaded())
        if (loaded != main)
            Forms::Unload(loaded);
    Drain();
    delete main;
}

TEST_F(ReferencesTest, RulePositionsAfterAddsMovesDeletesAndTheCloseBox)
{
    exec("DELETE FROM tblRule");
    // With the rules not enforced, the window shows a hint while it loads. The answer therefore
    // has to be queued before LoadForm.
    Enforce_rules = false;
    ui->Reply(OK); // the enforcement hint
    auto *w = qobject_cast<frmRules *>(Forms::LoadForm(QStringLiteral("frmRules")));
    ASSERT_TRUE(w);
    // The hint has a key for its choice not to be shown again, and this is the key it has to use.
    EXPECT_EQ(ui->Last().dontShowKey, "Tradingrules");
    for (const char *rule : {"A", "B", "C"}) {
        // The rule is added by the handler of the box's own button, which numbers it after the
        // last position, starting at 1.
        w->txtRule->setText(QString::fromLatin1(rule));
        w->txtRule_ButtonClick();
    }
    // Puts each rule and its stored position into one short text, such as \"A1\", sorted by
    // position and then by id.
    auto positions = [this] {
        QStringList out;
        zv::db::Recordset rs;
        rs.Open("SELECT Rule, position_ID FROM tblRule ORDER BY position_ID, rule_ID", db());
        for (; !rs.Eof(); rs.MoveNext())
            out << zv::CStr(rs("Rule")) + zv::CStr(rs("position_ID"));
        rs.Close();
        return out;
    };
    EXPECT_EQ(positions(), (QStringList{"A1", "B2", "C3"}));
    // Nothing selected, the first up, the last down: nothing moves.
    w->btnUp_Click();
    // Three calls in a row without effect: up with nothing selected, up on the first entry and
    // down on the last. After them, C is still selected in row 2, and two moves up bring it to row
    // 0.
    w->lstRules->setCurrentRow(0);
    w->btnUp_Click();
    w->lstRules->setCurrentRow(2);
    w->btnDown_Click();
    w->btnUp_Click();
    w->btnUp_Click(); // C to the top
    EXPECT_EQ(w->lstRules->item(0)->text(), "C");
    w->close(); // the close box keeps the order too
    Drain();
    EXPECT_FALSE(IsFormLoaded("frmRules"));
    // Closing numbers the rules by their rows in the list, starting at 0. Rules that have only
    // been added are numbered from 1, so both counts occur in the table.
    EXPECT_EQ(positions(), (QStringList{"C0", "A1", "B2"}));

    // With the rules enforced no hint comes up, so no answer is queued for this opening.
    Enforce_rules = true;
    w = qobject_cast<frmRules *>(Forms::LoadForm(QStringLiteral("frmRules")));
    // Delete the first, then add: the new rule goes after the last position.
    w->lstRules->setCurrentRow(0);
    ui->Clear();
    // Deleting asks first, and Yes lets it go ahead.
    ui->Reply(Yes);
    w->btnDelete_Click();
    EXPECT_EQ(ui->Last().icon, zv::ui::icon::Deletion);
    // The selection stays in row 0, where A has moved up, so the next press would meet a rule
    // again.
    EXPECT_EQ(w->lstRules->currentRow(), 0);
    w->txtRule->setText("D");
    w->txtRule_ButtonClick();
    // Deleting C, which had position 0, does not renumber the others. D gets the last position
    // plus one, 3, although only two rules were left.
    EXPECT_EQ(positions(), (QStringList{"A1", "B2", "D3"}));
}

TEST_F(ReferencesTest, ChecklistGeometryAndPlaceTradeFollowingTheTicks)
{
    exec("DELETE FROM tblRule");
    // A fixed screen height in twips, so the point where the list begins to scroll does not depend
    // on the machine.
    frmViewRules::SetScreenHeight(12000);
    ui->Reply(OK);
    auto *w = qobject_cast<frmViewRules *>(Forms::NewForm(QStringLiteral("frmViewRules")));
    EXPECT_TRUE(ui->Last().text.startsWith("There are no rules setup."));
    // Without rules there is nothing to tick, so trading is allowed at once.
    EXPECT_TRUE(w->btnTrade->isEnabled());
    EXPECT_EQ(w->width(), Twips::ToPixels(7000));
    Forms::Unload(w);
    Drain();

    // Two rules fit on the screen and thirty do not, so the window is checked in both of its
    // shapes.
    for (int n : {2, 30}) {
        exec("DELETE FROM tblRule");
        for (int i = 1; i <= n; ++i)
            exec("INSERT INTO tblRule (Rule, position_ID) VALUES (?, ?)", {zv::Variant(QString("Rule %1").arg(i)), i});
        w = qobject_cast<frmViewRules *>(Forms::NewForm(QStringLiteral("frmViewRules")));
        // One more than there are rules: the boxes are numbered from 1, and index 0 is not one of
        // the rules.
        ASSERT_EQ(w->chkRule.size(), std::size_t(n + 1));
        EXPECT_EQ(w->chkRule[1]->text(), "Rule 1");
        EXPECT_EQ(w->chkRule[1]->y(), Twips::ToPixels(425));
        // In twips, 440 for each rule plus fixed parts. Two rules give -15 + 880 + 500 + 1000 =
        // 2365, well below 12000 - 600 = 11400, so nothing scrolls. Thirty give 14685, which is
        // more, so the scroll bar is shown.
        const long holder = -15 + 440L * n + 500 + 1000;
        const bool scrolls = holder > 12000 - 600;
        EXPECT_EQ(w->ctlScroll->isVisibleTo(w), scrolls) << n;
        EXPECT_EQ(w->width(), Twips::ToPixels(8995 + (scrolls ? 285 : 0))) << n;
        // Without scrolling the window is as high as its contents, 2365 for two rules. With thirty
        // it is limited to 10800, and the scroll bar covers the remaining 14685 - 10800 = 3885
        // twips. The bar itself makes the window 285 wider, 9280 instead of 8995.
        EXPECT_EQ(w->height(), Twips::ToPixels(scrolls ? 12000 - 1200 : holder)) << n;
        if (scrolls) {
            EXPECT_EQ(w->ctlScroll->maximum(), Twips::ToPixels(holder - 12000 + 1200));
        }
        EXPECT_FALSE(w->btnTrade->isEnabled());
        for (int i = 1; i <= n; ++i)
            w->chkRule[i]->setChecked(true);
        EXPECT_TRUE(w->btnTrade->isEnabled());
        // The button follows each tick, not just the moment when the list was completed for the
        // first time: taking one away must lock it again.
        w->chkRule[1]->setChecked(false);
        EXPECT_FALSE(w->btnTrade->isEnabled());
        w->chkRule[1]->setChecked(true);
        EXPECT_TRUE(w->btnTrade->isEnabled());
        Forms::Unload(w);
        Drain();
    }
    // "&Place Trade" opens trade entry and unloads the checklist.
    int trades = 0;
    Forms::registerForm("frmTrade", [&trades] {
        ++trades;
        auto *t = new QWidget;
        Forms::Enter(t, "frmTrade");
        return t;
    });
    // The thirty rules of the last round are still stored, so all of them have to be ticked before
    // the button can be pressed.
    w = qobject_cast<frmViewRules *>(Forms::NewForm(QStringLiteral("frmViewRules")));
    for (std::size_t i = 1; i < w->chkRule.size(); ++i)
        w->chkRule[i]->setChecked(true);
    w->btnTrade->click();
    Drain();
    EXPECT_EQ(trades, 1);
    EXPECT_FALSE(IsFormLoaded("frmViewRules"));
    Forms::unregisterForm("frmTrade");
    // Takes back the fixed height, which is static and would otherwise reach later tests.
    frmViewRules::SetScreenHeight(0);
}

// Not a check: the brokers page and the editors as a user sees them, for a look by eye.
TEST_F(ReferencesTest, Screenshot)
{
    // The folder for the pictures comes from the environment. Without it the test is skipped, so
    // an ordinary run writes no files.
    const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZV_SCREENSHOTS not set";
    AddBrokerRow("CommSec", "Service desk", true);
    AddBrokerRow("Interactive", nullptr);
    auto *setup = Page(kBrokers);
    // Lets pending layout and paint work finish, so the picture shows the window in its final
    // state. The same is done before each picture below.
    Drain();
    setup->grab().save(folder + "/frmSetup-brokers.png");
    // The result is not needed: the same window changes its page, and setup still points to it.
    Page(kAccounts);
    Drain();
    setup->grab().save(folder + "/frmSetup-accounts.png");
    Page(kFinance);
    Drain();
    setup->grab().save(folder + "/frmSetup-finance.png");
    Page(kInstruments);
    Drain();
    setup->grab().save(folder + "/frmSetup-instruments.png");
    Page(kBrokers);
    DoubleClick(*setup->grdbroker, 1);
    auto *broker = Loaded<frmAddBroker>("frmAddBroker");
    ASSERT_TRUE(broker);
    Drain();
    broker->grab().save(folder + "/frmAddBroker.png");
    auto *account = Add<frmAddAccount>(kAccounts, &frmSetup::cmdAdd, "frmAddAccount");
    Drain();
    account->grab().save(folder + "/frmAddAccount.png");
    auto *finance = Add<frmAddFinance>(kFinance, &frmSetup::cmdFinance, "frmAddFinance");
    Drain();
    finance->grab().save(folder + "/frmAddFinance.png");
    // The code needs an exchange that exists, or the list would leave it out and there would be no
    // row to double click.
    exec("INSERT INTO tblCodes (Code, Company, Active, exchange_ID) VALUES ('BHP', 'BHP Group', False, "
         "(SELECT Exchange_ID FROM tblExchanges ORDER BY ExchangeName))");
    auto *codes = qobject_cast<frmCodes *>(Forms::LoadForm(QStringLiteral("frmCodes")));
    codes->show();
    Drain();
    codes->grab().save(folder + "/frmCodes.png");
    DoubleClick(*codes->grdCodes, 1);
    auto *code = Loaded<frmAddCode>("frmAddCode");
    ASSERT_TRUE(code);
    Drain();
    code->grab().save(folder + "/frmAddCode.png");
    auto *wizard = qobject_cast<frmWizard *>(Forms::LoadForm(QStringLiteral("frmWizard")));
    wizard->show();
    Drain();
    wizard->grab().save(folder + "/frmWizard.png");
    auto *change = qobject_cast<frmCodeChange *>(frmCodeChangeFace::Open(0, "test", "Screenshot"));
    Drain();
    change->grab().save(folder + "/frmCodeChange.png");
    exec("DELETE FROM tblRule");
    for (const char *rule : {"Is the trend up on the weekly chart?", "Is my stop loss set?", "Is the risk under 2%?"})
        exec("INSERT INTO tblRule (Rule, position_ID) VALUES (?, 1)", {zv::Variant(rule)});
    // Keeps the enforcement hint from coming up while the rules window loads, as no answer is
    // queued here.
    Enforce_rules = true;
    auto *rules = qobject_cast<frmRules *>(Forms::LoadForm(QStringLiteral("frmRules")));
    rules->show();
    Drain();
    rules->grab().save(folder + "/frmRules.png");
    auto *check = qobject_cast<frmViewRules *>(Forms::NewForm(QStringLiteral("frmViewRules")));
    // One of three rules ticked, so the picture shows both states of a box and the button still
    // locked.
    check->chkRule[1]->setChecked(true);
    check->show();
    Drain();
    check->grab().save(folder + "/frmViewRules.png");
    auto *systems = qobject_cast<frmSystems *>(Forms::LoadForm(QStringLiteral("frmSystems")));
    systems->show();
    Drain();
    systems->grab().save(folder + "/frmSystems.png");
}

} // namespace

#include "test_references.moc"
