/*
 * Drives the user preferences window through whole cycles: a test seeds a temporary portfolio and
 * settings store, opens the window by name, sets its controls, saves or applies, then checks the
 * tblGlobal row, the stored settings, the program's global variables and the messages shown. The
 * fixture holds what the tests share and puts the globals back afterwards, because they outlive a
 * single test. Answers to message boxes and pickers are queued before the action that raises them,
 * and the texts shown are read back after it. Closing a window is finished by pumping events, so
 * checks that it has gone follow a drain.
 */
#include "Portfolio.h"
#include "common/DirectRegistrySettings.h"
#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/modForms.h"
#include "common/modLists.h"
#include "common/modPassword.h"
#include "controls/grid/Grid.h"
#include "db/Recordset.h"
#include "refdata/DefaultData.h"
#include "runtime/Regional.h"
#include "setup/Register.h"
#include "setup/frmSetup.h"
#include "shell/Register.h"
#include "shell/mdiMain.h"
#include "ui/Desktop.h"
#include "ui/Paths.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>

using zv::ui::result::No;
using zv::ui::result::OK;
using zv::ui::result::Yes;

namespace {

// The settings store with one value that cannot be written, as a full or read-only store refuses it.
class RefusingSettings : public DirectRegistrySettings {
public:
    // Key whose write fails, in whichever section it is saved. Set it before the store is moved
    // into AppRegistry, since the local pointer is empty from then on.
    QString refused;
    bool SaveSetting(const QString &Section, const QString &Key, const QString &Setting) override
    {
        // Returning false without calling the base class reports a failed write and leaves the
        // value already stored untouched. Reads are not overridden, so they behave as in the
        // ordinary store.
        if (Key.compare(refused, Qt::CaseInsensitive) == 0)
            return false;
        return DirectRegistrySettings::SaveSetting(Section, Key, Setting);
    }
};

// The notification window, recording what it was asked to show.
class AlertStandIn : public QWidget {
    Q_OBJECT
public:
    // Entering under the name frmAlert makes this widget appear in Forms::Loaded(), where the
    // notification test looks for it. As the class carries Q_OBJECT inside a .cpp file, the .moc
    // include at the end of the file has to stay.
    AlertStandIn() { Forms::Enter(this, QStringLiteral("frmAlert")); }
    // Q_INVOKABLE makes the method callable by name through Qt's meta-object system. The parameter
    // types are part of the signature such a call is matched against, so changing one, even to
    // another integer width, can stop the call from arriving.
    Q_INVOKABLE void DisplayAlert(const QString &text, const QString &title, std::int32_t trade, std::int16_t duration,
                                  std::int32_t picture)
    {
        // The numbers are turned into text so that a test can compare a whole call with one list.
        // A second call on the same window would replace the first, so the list holds the latest
        // call.
        shown = QStringList{text, title, QString::number(trade), QString::number(duration), QString::number(picture)};
    }
    QStringList shown;
};

// Fixture for the settings window: a portfolio with default data and a settings row, a private
// working folder and documents folder, and helpers that act on the window as a user would or read
// back what it stored.
class SetupTest : public zvtest::PortfolioTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the lines below use its db(), env and path.
        PortfolioTest::SetUp();
        refdata::AddDefaultData(db());
        refdata::AddSettingsRow(db());
        // The portfolio settings are globals of the program, so they are reset here as well as in
        // TearDown. Otherwise a value saved by one test could pass for a default in the next.
        ProgramState::ResetPortfolioSettings();
        // The trailing slash matters: paths are built by plain concatenation, as in WorkingPath +
        // "Layouts" below. PortfolioFolderName carries one for the same reason.
        WorkingPath = env->file(QStringLiteral("work")) + QStringLiteral("/");
        PortfolioFolderName = QStringLiteral("Zvdata/");
        QDir().mkpath(WorkingPath + QStringLiteral("Layouts"));
        QDir().mkpath(WorkingPath + QStringLiteral("Zvdata/Layouts"));
        documents = env->file(QStringLiteral("docs"));
        QDir().mkpath(documents);
        // Names the portfolio in use. The window falls back to this path when no default portfolio
        // is stored, which several tests rely on.
        PortfolioPath = path;
        zv::ui::SetFolderPath(zv::ui::Folder::Documents, documents);
        setup::Register();
    }
    void TearDown() override
    {
        // The main window is left out of this loop and deleted afterwards, once the windows opened
        // beside it have been unloaded and their deferred deletes have run.
        for (QWidget *w : Forms::Loaded())
            if (w != main.data())
                Forms::Unload(w);
        Drain();
        // Most tests never create the main window; the pointer is then null and deleting it does
        // nothing.
        delete main.data();
        Drain();
        ProgramState::ResetPortfolioSettings();
        WorkingPath.clear();
        PortfolioPath.clear();
        PortfolioTest::TearDown();
    }

    static void Drain()
    {
        // Deferred deletes are sent explicitly because processEvents alone can leave them waiting
        // when no event loop is running. Handling events may post further deletes, hence more than
        // one pass.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // Loads the window by name. While one is already loaded the same window comes back, which the
    // loops below use to carry on with a window that a refused save left open. The result is null
    // if the loaded form is of another type.
    static frmSetup *Open() { return qobject_cast<frmSetup *>(Forms::LoadForm(QStringLiteral("frmSetup"))); }
    static bool Loaded() { return IsFormLoaded(QStringLiteral("frmSetup")); }
    static frmSetup *Reopen(frmSetup *w)
    {
        Forms::Unload(w);
        Drain();
        return Open();
    }

    // Chooses an entry as the user does: the list's click follows.
    static void Choose(QComboBox *list, const QString &text)
    {
        // The text must match an entry of the list. If it does not, the assertion records a
        // failure and leaves this helper only; the calling test goes on.
        const int i = list->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        list->setCurrentIndex(i);
        // Qt emits activated for a user's choice but not for setCurrentIndex, so it is emitted by
        // hand. It also fires when the index stays the same, as when a user picks the entry
        // already chosen.
        emit list->activated(i);
    }
    static void Type(QLineEdit *box, const QString &text)
    {
        // Sends one key event per character, so whatever the box does while a user types takes
        // place, such as turning "acme trading" into "Acme Trading". Tests that need just the
        // final text use setText.
        box->clear();
        QTest::keyClicks(box, text);
    }

    QString Setting(const char *section, const char *key)
    {
        return Settings().GetSetting(QString::fromLatin1(section), QString::fromLatin1(key), QStringLiteral("<none>"));
    }
    // The column name is pasted into the SQL as it stands, so pass plain column names from the
    // test's own code.
    zv::Variant Global(const char *column) { return scalar(QStringLiteral("SELECT %1 FROM tblGlobal").arg(column)); }
    QStringList Texts() const
    {
        QStringList out;
        for (const auto &m : ui->Messages())
            out << m.text;
        return out;
    }

    // The frames on show in the window.
    static QStringList Shown(frmSetup *w)
    {
        QStringList out;
        // isVisibleTo asks whether the frame would show if the window did, so this works while the
        // window itself is hidden. The array may hold null entries, hence the check before the
        // call.
        for (QGroupBox *f : w->fraSetup)
            if (f && f->isVisibleTo(w))
                out << f->objectName();
        return out;
    }

    QString documents;
    // Created only by tests that need the menu or the status bar. The QPointer becomes null by
    // itself if the window is destroyed elsewhere, so TearDown cannot delete it twice.
    QPointer<mdiMain> main;
};

} // namespace

// Walks the list row by row and expects exactly one frame on show each time, which also proves
// that the previous page was hidden.
TEST_F(SetupTest, PagesOfTheListInOrderWithTheirFramesAndHelpTopics)
{
    frmSetup *w = Open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "User Preferences");
    // Integer division gives 742 by 483 pixels.
    EXPECT_EQ(w->size(), QSize(11130 / 15, 7245 / 15));
    EXPECT_TRUE(Shown(w).isEmpty()); // the opener chooses the page
    // Indexed by list row. The frame number is a separate numbering and does not follow the row:
    // row 4, Accounts, shows fraSetup_11. Adding or moving an entry means changing this table, the
    // count below and the row numbers used in other tests.
    const struct {
        const char *entry;
        int frame;
        const char *caption;
        int help;
    } pages[] = {
        {"Personal Details", 0, "Personal Details", 23},
        {"Program Settings", 1, "Program Setup", 24},
        {"Default Settings", 5, "Default Program Settings", 25},
        {"Money Management", 2, "Money Management Rules", 26},
        {"Accounts", 11, "Accounts", 27},
        {"Financing Costs", 3, "Finance Costs", 28},
        {"DDE (Price Updates)", 4, "Create a link using Dynamic Data Exchange (DDE)", 29},
        {"Brokers", 6, "Brokers", 30},
        {"Instruments", 8, "Trading Instruments", 31},
        {"Notifications", 10, "Notifications", 32},
        {"Security Codes", 12, "Security Codes", 33},
        {"Password", 7, "Software Password", 0},
    };
    // Asserted rather than expected, because the loop dereferences item(i), which is null for a
    // row that does not exist.
    ASSERT_EQ(w->lstMenu->count(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(w->lstMenu->item(i)->text(), pages[i].entry);
        w->lstMenu->setCurrentRow(i);
        const QString frame = QStringLiteral("fraSetup_%1").arg(pages[i].frame);
        EXPECT_EQ(Shown(w), QStringList{frame}) << pages[i].entry;
        EXPECT_EQ(w->findChild<QGroupBox *>(frame)->title(), pages[i].caption);
        EXPECT_EQ(w->HelpTopic(), pages[i].help) << pages[i].entry;
    }
    EXPECT_EQ(w->lblPassword->text(), "By setting a password you can lock Zorvane from other users. The password will "
                                      "deny all access to Zorvane until you log in.\r\n\r\nThe password will be active "
                                      "for each portfolio.");
    w->lstMenu->setCurrentRow(9);
    EXPECT_EQ(w->lblNotifications->text(), "Notifications are used to alert you to trades that have hit their stop "
                                           "losses after your complete a price update.");
}

// Runs each menu command twice: first with no settings window loaded, then with one already
// showing the password page. The second round fails if a command merely raises the window without
// changing its page.
TEST_F(SetupTest, EachEditMenuCommandShowsItsPageAlsoWithTheWindowOpenElsewhere)
{
    shell::Register();
    main = new mdiMain();
    main->resize(1000, 700);
    main->show();
    // The last command opens the personal details frame without choosing a list row, so both the
    // current row and the selection must be empty. In the second round that means clearing the row
    // 11 chosen beforehand.
    const struct {
        int command;
        int row; // -1: nothing chosen in the list
        const char *frame;
        int help;
    } commands[] = {
        {5, 10, "fraSetup_12", 33}, // Default Exchange
        {8, 5, "fraSetup_3", 28}, // Finance Providers
        {10, 4, "fraSetup_11", 27}, // Accounts
        {12, 7, "fraSetup_6", 30}, // Brokers
        {14, -1, "fraSetup_0", 23}, // Preferences && Setup
    };
    for (bool fresh : {true, false}) {
        for (const auto &c : commands) {
            if (fresh && Loaded()) {
                // LoadedForm is read after Loaded() has found the window. The drain lets the old
                // window go before the command opens a new one.
                Forms::Unload(LoadedForm);
                Drain();
            }
            if (!fresh) { // another page first
                // Row 11, the password page, is the target of none of the commands, so each
                // command has to change the page.
                Open()->lstMenu->setCurrentRow(11);
            }
            main->mnuTradeItem_Click(c.command);
            ASSERT_TRUE(Loaded()) << c.command;
            auto *w = qobject_cast<frmSetup *>(LoadedForm.data());
            EXPECT_TRUE(w->isVisible()) << c.command;
            EXPECT_EQ(w->lstMenu->currentRow(), c.row) << c.command;
            EXPECT_EQ(w->lstMenu->selectedItems().isEmpty(), c.row < 0) << c.command;
            EXPECT_EQ(Shown(w), QStringList{c.frame}) << c.command << (fresh ? " fresh" : " reopened");
            EXPECT_EQ(w->HelpTopic(), c.help) << c.command;
        }
    }
    // After ten commands there must still be one settings window: reopening reuses the loaded one.
    int instances = 0;
    for (QWidget *w : Forms::Loaded())
        instances += Forms::DesignName(w) == QLatin1String("frmSetup");
    EXPECT_EQ(instances, 1);
}

// Starts from Null columns, an exchange number that names nothing and no stored settings. First
// the values shown are checked, then an untouched save is made to see which of them become stored
// and which stay as they were.
TEST_F(SetupTest, NullColumnsAndMissingSettingsShowTheWindowsDefaultsAndTheFirstSaveStoresThem)
{
    exec("UPDATE tblGlobal SET TaxName = Null, DateFormat = Null, ClearingHouseName = Null, CurrencyFormat = Null, "
         "MaxLoss = Null, Default_Exchange = 999");
    // This folder is never created, so the working path has no documents folder to start from and
    // its box must be empty.
    zv::ui::SetFolderPath(zv::ui::Folder::Documents, documents + QStringLiteral("/gone"));
    frmSetup *w = Open();
    EXPECT_EQ(w->cmbTaxname->currentText(), "GST");
    // The program's own defaults, so that the save below changes nothing a user sees.
    EXPECT_EQ(w->cmbDateFormat->currentText(), "dd/MM/yyyy"); // the regional short date
    EXPECT_EQ(w->lblDateExample->text(), "14/06/2024");
    EXPECT_EQ(w->cmbClearingHouseName->currentText(), "ACH");
    EXPECT_EQ(w->cmbCurrency->currentText(), "$");
    // DefaultDecimals is the text shown; saving it turns the global Decimals into 4, as checked
    // below.
    EXPECT_EQ(w->cmbDecimals->currentText(), DefaultDecimals);
    EXPECT_EQ(w->cmbDays->currentText(), "5 Days");
    EXPECT_EQ(w->cmbDefaultMMM->currentText(), "No Model");
    EXPECT_EQ(w->cmbDivide->currentText(), "0");
    EXPECT_EQ(w->cmbDDEDefault->currentIndex(), 0);
    EXPECT_EQ(w->cmbDefaultExchange->currentIndex(), -1); // names no exchange
    EXPECT_EQ(w->cmbDefaultUpdate->currentText(), "Yahoo Price Update");
    // Colours are stored as one number with red in the lowest byte: 255 is pure red, 65280 (255 *
    // 256) pure green and 16711680 (255 * 65536) pure blue.
    EXPECT_EQ(w->cmbColour->BackColor(), 255);
    EXPECT_EQ(w->cmbProfittarget->BackColor(), 65280);
    EXPECT_FALSE(w->chkHighLightStops->isChecked());
    EXPECT_FALSE(w->chkHighLightProfit->isChecked());
    // The colour list follows its tick box and is disabled while stops are not highlighted.
    EXPECT_FALSE(w->cmbColour->isEnabled());
    EXPECT_TRUE(w->optJPG->isChecked());
    EXPECT_TRUE(w->cmdTestNotification->isEnabled());
    EXPECT_EQ(w->txtMaxLoss->text(), "");
    EXPECT_EQ(w->txtWorkingpath->text(), ""); // no documents folder: no failure text either
    EXPECT_EQ(w->txtDatabase->text(), path); // none stored: the portfolio in use

    w->btnSave_Click();
    Drain();
    EXPECT_FALSE(Loaded());
    EXPECT_TRUE(ui->Messages().empty()) << Texts().join('|').toStdString();
    // An empty box leaves a Null name as Null in the row, while the global becomes an empty
    // string.
    EXPECT_TRUE(Global("Yourname").IsNull());
    EXPECT_EQ(zv::CDbl(Global("MaxLoss")), 0.0);
    EXPECT_EQ(zv::CStr(Global("TaxName")), "GST");
    // The box showed dd/MM/yyyy, yet the column stays Null. Storing the text shown would tie the
    // portfolio to one user's locale.
    EXPECT_TRUE(Global("DateFormat").IsNull()); // still following the regional short date
    // Nothing was selected for 999, so the save has no exchange to write and must not replace the
    // number with a blank or a zero.
    EXPECT_EQ(zv::CLng(Global("Default_Exchange")), 999); // left as it was
    EXPECT_EQ(zv::CLng(Global("Default_update")), 1);
    EXPECT_EQ(Yourname, "");
    EXPECT_EQ(Decimals, 4);
    EXPECT_EQ(DateFormat, "dd/MM/yyyy");
    EXPECT_EQ(TaxName, "GST");
    EXPECT_EQ(ClearingHouseName, "ACH");
    EXPECT_EQ(Default_update, 1);

    // The lists are compared as a whole, so the order in which the settings are written is checked
    // along with their values, and an extra or missing key fails the test.
    QStringList order;
    for (const auto &v : Settings().GetAllSettings("Settings"))
        order << v.first + "=" + v.second;
    // None was stored: the portfolio in use, which the box named as the one each start opens, is.
    EXPECT_EQ(order, QStringList({"DefaultPortfolio=" + path, "Stops=0", "Insurance=0", "HighLightColour=255",
                                  "MMM=No Model", "Decimals=4", "WorkingPath=", "BackupDays=5", "ProfitColour=65280",
                                  "ProfitTargets=0", "Dual=0"}));
    QStringList dde;
    for (const auto &v : Settings().GetAllSettings("DDESettings"))
        dde << v.first + "=" + v.second;
    EXPECT_EQ(dde, QStringList({"DDEProgram=", "DDEItemStock=", "DDEItemOptions=", "DDELast=", "DDEOpen=", "DDEHigh=",
                                "DDELow=", "DDEVolume=", "DDEBid=", "DDEAsk=", "DDEPreClose=", "Divide=0", "ID=0"}));
    EXPECT_TRUE(QFile::exists(WorkingPath + "Layouts/DDESettings.zsf"));
}

// An empty format is shown as a missing one is, on screen and in the window alike.
// Which portfolio opens next is the user's choice alone: an unrelated save keeps it, a file that is not
// there is refused by name and the stored one kept.
TEST_F(SetupTest, TheDefaultPortfolioIsKeptByOtherSavesAndRefusedWhenItNamesNoFile)
{
    const QString kept = env->file(QStringLiteral("kept.zvd"));
    // The temporary QFile creates an empty file and closes it at the end of the statement. The
    // test needs the file to exist; its contents are never read here.
    QFile(kept).open(QIODevice::WriteOnly);
    Settings().SaveSetting("Settings", "DefaultPortfolio", kept);

    frmSetup *w = Open();
    EXPECT_EQ(w->txtDatabase->text(), kept);
    // Flipping the fee tick gives the save a real change that has nothing to do with the portfolio
    // box.
    w->chkBrokerage->setChecked(!w->chkBrokerage->isChecked());
    w->btnSave_Click();
    Drain();
    ASSERT_FALSE(Loaded()) << Texts().join('|').toStdString();
    EXPECT_EQ(Setting("Settings", "DefaultPortfolio"), kept);

    // A stored default whose file has since gone is shown as it is and not rewritten by another save.
    QFile::remove(kept);
    // The same untouched box now names a file that is gone. The save must still succeed, so the
    // existence check cannot apply to a value the user has not changed.
    w = Open();
    EXPECT_EQ(w->txtDatabase->text(), kept);
    w->btnSave_Click();
    Drain();
    ASSERT_FALSE(Loaded()) << Texts().join('|').toStdString();
    EXPECT_EQ(Setting("Settings", "DefaultPortfolio"), kept);

    const QString missing = env->file(QStringLiteral("Zvdata.zvd"));
    w = Open();
    w->txtDatabase->setText(missing);
    w->chkBrokerage->setChecked(!w->chkBrokerage->isChecked());
    // Read before the refused save. The fee box has been flipped, so an unchanged column
    // afterwards shows that the refusal came before the row was written.
    const bool fees = zv::CBool(Global("IncludeFees"));
    ui->Reply(OK);
    w->btnSave_Click();
    Drain();
    EXPECT_TRUE(Loaded()); // the window stays open with the box to mend
    EXPECT_EQ(Texts(), QStringList{"The Default Portfolio \"" + missing +
                                   "\" could not be found. Please choose a portfolio that exists; the default "
                                   "portfolio has not been changed."});
    EXPECT_EQ(Setting("Settings", "DefaultPortfolio"), kept);
    EXPECT_EQ(zv::CBool(Global("IncludeFees")), fees); // nothing stored
}

// A portfolio opened from its file with no default stored: the box names it as the one that opens each
// start, and a save of one tick makes it so, so that the next start opens the same portfolio.
TEST_F(SetupTest, WithNoDefaultStoredASaveKeepsThePortfolioInUseAsTheBoxShowsIt)
{
    // The rest of the test means something only if no default is stored yet, so it stops here
    // otherwise.
    ASSERT_EQ(Setting("Settings", "DefaultPortfolio"), "<none>");
    frmSetup *w = Open();
    EXPECT_EQ(w->txtDatabase->text(), path);
    w->chkBrokerage->setChecked(!w->chkBrokerage->isChecked());
    w->btnSave_Click();
    Drain();
    ASSERT_FALSE(Loaded()) << Texts().join('|').toStdString();
    EXPECT_EQ(Setting("Settings", "DefaultPortfolio"), path);
    EXPECT_TRUE(Texts().isEmpty()) << Texts().join('|').toStdString();
}

// A portfolio without a date format of its own shows each user's regional short date: the list offers
// it, a save that leaves it keeps the portfolio following the locale, and another choice is stored.
TEST_F(SetupTest, AnEmptyDateFormatFollowsTheRegionalShortDate)
{
    // The regional settings are shared by the whole process. A destructor puts them back however
    // the test ends, so later tests do not inherit German or American dates.
    struct Restore {
        ~Restore() { zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults()); }
    } restore;
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::FromLocale(QStringLiteral("de_DE")));
    exec("UPDATE tblGlobal SET DateFormat = ''");
    // Sets the global as the empty column would have it: DateFormatOr falls back to the regional
    // short date, dd.MM.yyyy under de_DE.
    DateFormat = DateFormatOr("");
    EXPECT_EQ(DateFormat, "dd.MM.yyyy");
    frmSetup *w = Open();
    EXPECT_EQ(w->cmbDateFormat->currentText(), "dd.MM.yyyy");
    w->btnSave_Click();
    Drain();
    EXPECT_EQ(DateFormat, "dd.MM.yyyy");
    // The empty string written above has become Null, and the German format shown in the box was
    // not stored. That is why the same file can show month-first dates below.
    EXPECT_TRUE(Global("DateFormat").IsNull());

    // The same file opened by a user in the United States shows month-first dates.
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::FromLocale(QStringLiteral("en_US")));
    EXPECT_EQ(DateFormatOr(QString()), "MM/dd/yyyy");

    // A format chosen is the portfolio's own, whatever the locale.
    w = Open();
    // Unlike the save above, this is a choice made by the user, so the text goes into the column
    // and stops following the locale.
    Choose(w->cmbDateFormat, "dd MMM yyyy");
    w->btnSave_Click();
    Drain();
    EXPECT_EQ(zv::CStr(Global("DateFormat")), "dd MMM yyyy");
    EXPECT_EQ(DateFormat, "dd MMM yyyy");
}

// Gives the controls values that differ from their defaults, saves, and checks the three places
// they go to: the row, the globals and the settings store. A second opening then shows whether
// they are read back the same.
TEST_F(SetupTest, EverySettingRoundTripsThroughASaveAndTheNextOpening)
{
    frmSetup *w = Open();
    const std::pair<Keybox *, const char *> boxes[] = {
        {w->txtYourname, "Pat Example"},
        {w->txtPostcode, "4000"},
        {w->txtABN, "12 345"},
        {w->txtACN, "678"},
        {w->txtTrail, "7.5"},
        {w->txtMaxLoss, "12"},
        {w->txtTargetProfit, "20"},
        {w->txtShorttarget, "15"},
        {w->txtTrademaxPercent, "2.125"},
    };
    for (const auto &[box, typed] : boxes)
        box->setText(QString::fromLatin1(typed));
    // These three are typed key by key because the box capitalises each word during typing.
    Type(w->txtCompanyName, "acme trading");
    Type(w->txtAddress, "1 high street");
    Type(w->txtSuburb, "new town");
    EXPECT_EQ(w->txtCompanyName->text(), "Acme Trading");
    Choose(w->cmbTaxname, "VAT");
    Choose(w->cmbDateFormat, "MM/dd/yyyy");
    EXPECT_EQ(w->lblDateExample->text(), "06/14/2024");
    Choose(w->cmbClearingHouseName, "OCC");
    Choose(w->cmbDays, "12 Days");
    Choose(w->cmbDefaultMMM, "Fixed Percent Risk");
    // The decimals list is editable, so a number can be typed instead of chosen.
    w->cmbDecimals->setEditText("3");
    const QString other = env->file(QStringLiteral("other.zvd"));
    // The file has to exist: a save refuses a changed default portfolio that names no file.
    QFile(other).open(QIODevice::WriteOnly);
    w->txtDatabase->setText(other);
    w->txtWorkingpath->setText("/data");
    for (QCheckBox *c : {w->chkRules, w->chkDualMode, w->chkAddFess, w->chkNotes, w->chkIncludeInsurance,
                         w->chkHighLightStops, w->chkHighLightProfit, w->chkIncludeOpen})
        c->setChecked(true);
    w->chkBrokerage->setChecked(false);
    w->chkNotifications->setChecked(false);
    EXPECT_FALSE(w->cmdTestNotification->isEnabled());
    w->optBMP->setChecked(true);
    w->cmbColour->SetBackColor(16711680);
    Choose(w->cmbDefaultExchange, "NASDAQ Stock Exchange (NAS)");
    Choose(w->cmbDefaultUpdate, "DDE Connection");
    w->txtDDEProgram->setText("APP|[topic]");
    // Row 1, column 1 of the grid is the name used for the last price; it is stored as DDELast.
    w->grdDDE->SetTextMatrix(1, 1, "LAST");
    Choose(w->cmbDivide, "100");

    w->btnSave_Click();
    Drain();
    ASSERT_FALSE(Loaded()) << Texts().join('|').toStdString();
    EXPECT_EQ(zv::CStr(Global("CompanyName")), "Acme Trading");
    EXPECT_EQ(zv::CDbl(Global("MaxLoss")), 12.0);
    EXPECT_EQ(zv::CDbl(Global("MaxTradePercent")), 2.125);
    EXPECT_FALSE(zv::CBool(Global("IncludeFees")));
    EXPECT_TRUE(zv::CBool(Global("Save_as_BMP")));
    // The column holds the exchange's number, not its text: choosing the NASDAQ entry stores 2.
    EXPECT_EQ(zv::CLng(Global("Default_Exchange")), 2);
    // The update method is stored as a number: 0 for the DDE connection, where the untouched save
    // above stored 1 for Yahoo.
    EXPECT_EQ(zv::CLng(Global("Default_update")), 0);
    // The window's save leaves columns it does not manage as they were.
    EXPECT_EQ(zv::CDbl(Global("Company_Tax")), 30.0); // never touched
    EXPECT_EQ(Yourname, "Pat Example");
    EXPECT_FALSE(IncludeFees);
    EXPECT_TRUE(Enforce_rules);
    EXPECT_TRUE(Save_as_BMP);
    EXPECT_EQ(MaxLoss, 12.0);
    EXPECT_EQ(trailing_stop, 7.5);
    EXPECT_EQ(Default_Exchange, 2);
    EXPECT_EQ(Default_update, 0);
    EXPECT_EQ(TaxName, "VAT");
    EXPECT_EQ(ClearingHouseName, "OCC");
    EXPECT_EQ(DateFormat, "MM/dd/yyyy");
    EXPECT_FALSE(Notifications);
    EXPECT_EQ(Decimals, 3);
    EXPECT_EQ(Setting("Settings", "DefaultPortfolio"), other);
    EXPECT_EQ(Setting("Settings", "BackupDays"), "12");
    EXPECT_EQ(Setting("Settings", "HighLightColour"), "16711680");
    EXPECT_EQ(Setting("Settings", "Dual"), "1");
    EXPECT_EQ(Setting("DDESettings", "DDELast"), "LAST");
    EXPECT_EQ(Setting("DDESettings", "Divide"), "100");
    // The previous close is stored as DDEPreClose; no setting is written under this other name.
    EXPECT_EQ(Setting("DDESettings", "DDEClose"), "<none>");

    w = Open();
    const std::pair<Keybox *, const char *> shown[] = {{w->txtTrail, "7.5"},
                                                       {w->txtTargetProfit, "20"},
                                                       {w->txtShorttarget, "15"},
                                                       {w->txtTrademaxPercent, "2.125"},
                                                       {w->txtPostcode, "4000"},
                                                       {w->txtCompanyName, "Acme Trading"},
                                                       {w->txtAddress, "1 High Street"}};
    for (const auto &[box, text] : shown)
        EXPECT_EQ(box->text(), text) << box->objectName().toStdString();
    // Found by object name instead of through the member, so the name given to the control is
    // checked as well.
    EXPECT_EQ(w->findChild<Keybox *>("txtYourname")->text(), "Pat Example");
    EXPECT_EQ(w->findChild<Keybox *>("txtMaxLoss")->text(), "12");
    EXPECT_EQ(w->cmbTaxname->currentText(), "VAT");
    EXPECT_EQ(w->cmbDays->currentText(), "12 Days");
    EXPECT_EQ(w->cmbDecimals->currentText(), "3");
    EXPECT_EQ(w->cmbDefaultExchange->currentText(), "NASDAQ Stock Exchange (NAS)");
    EXPECT_EQ(w->cmbDefaultUpdate->currentIndex(), 0);
    EXPECT_EQ(w->cmbColour->BackColor(), 16711680);
    EXPECT_TRUE(w->cmbColour->isEnabled());
    EXPECT_TRUE(w->optBMP->isChecked());
    EXPECT_FALSE(w->chkBrokerage->isChecked());
    EXPECT_TRUE(w->chkDualMode->isChecked());
    EXPECT_EQ(w->txtWorkingpath->text(), "/data");
    EXPECT_EQ(w->txtDDEProgram->text(), "APP|[topic]");
    EXPECT_EQ(w->grdDDE->TextMatrix(1, 1), "LAST");
    EXPECT_EQ(w->cmbDivide->currentText(), "100");
    // The names offered in the grid's second column, separated by bars. A name outside this list
    // can still be stored, as the IRESS preset shows further down.
    EXPECT_EQ(w->grdDDE->ColComboList(1), "LAST|OPEN|HIGH|LOW|VOLUME|BID|ASK|PREVIOUSCLOSE|O|H|L|C|B|A|V|P|S");
}

// Each stored value here is one its control cannot offer: 7 days, an unknown model, black as a
// highlight and an unknown tax name. The lists then select nothing, and an apply writes a fallback
// for some values and keeps others.
TEST_F(SetupTest, StoredValuesOutsideTheirListsSelectNothingAndSaveTheirDefaults)
{
    Settings().SaveSetting("Settings", "BackupDays", "7");
    Settings().SaveSetting("Settings", "MMM", "Martingale");
    // Black counts as no colour, so the picker shows red, 255, and that is what the apply stores.
    Settings().SaveSetting("Settings", "HighLightColour", "0");
    Settings().SaveSetting("Settings", "Stops", "1");
    exec("UPDATE tblGlobal SET TaxName = 'Duty', Default_update = 5");
    frmSetup *w = Open();
    EXPECT_EQ(w->cmbDays->currentIndex(), -1);
    EXPECT_EQ(w->cmbDefaultMMM->currentIndex(), -1);
    EXPECT_EQ(w->cmbTaxname->currentIndex(), -1);
    EXPECT_EQ(w->cmbDefaultUpdate->currentIndex(), -1);
    EXPECT_EQ(w->cmbColour->BackColor(), 255);
    EXPECT_TRUE(w->cmbColour->isEnabled());
    w->cmdApplyMain_Click();
    EXPECT_TRUE(Loaded());
    EXPECT_EQ(Setting("Settings", "BackupDays"), "5");
    EXPECT_EQ(Setting("Settings", "HighLightColour"), "255");
    // With nothing selected the tax name is saved as an empty string, while the update method
    // below keeps its stored 5. The two columns follow different rules for an empty selection.
    EXPECT_EQ(zv::CStr(Global("TaxName")), "");
    EXPECT_EQ(zv::CLng(Global("Default_update")), 5);
}

// Applies and then saves in the same window, so the second store must work on a window that has
// already written once.
TEST_F(SetupTest, ApplyKeepsTheWindowOpenAndALaterSaveClosesIt)
{
    frmSetup *w = Open();
    w->txtYourname->setText("First");
    w->cmdApplyMain_Click();
    Drain();
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(zv::CStr(Global("Yourname")), "First");
    w->txtYourname->setText("Second");
    w->btnSave_Click();
    Drain();
    EXPECT_FALSE(Loaded());
    EXPECT_EQ(zv::CStr(Global("Yourname")), "Second");
    EXPECT_EQ(Yourname, "Second");
}

// The fee tick changes the global as soon as it is clicked, before any save. Closing without
// storing must therefore put the global back to the last stored value.
TEST_F(SetupTest, TheFeeBoxActsAtOnceAndAClosingWithoutAStorePutsTheStoredValueBack)
{
    exec("UPDATE tblGlobal SET IncludeFees = True");
    IncludeFees = true;
    frmSetup *w = Open();
    // click() is used because it raises the signals of a user's click; the global is expected to
    // change straight away.
    w->chkBrokerage->click();
    EXPECT_FALSE(IncludeFees);
    QTest::keyClick(w->txtSuburb, Qt::Key_Escape);
    Drain();
    EXPECT_FALSE(Loaded());
    EXPECT_TRUE(IncludeFees);
    EXPECT_TRUE(zv::CBool(Global("IncludeFees")));

    // After an Apply the applied value is the stored one.
    w = Open();
    // Stored value traced: the first click makes it false, the apply stores false, the second
    // click makes the global true, and closing returns it to the applied false, not to the true it
    // had on opening.
    w->chkBrokerage->click();
    w->cmdApplyMain_Click();
    w->chkBrokerage->click();
    EXPECT_TRUE(IncludeFees);
    w->cmdClose_Click();
    Drain();
    EXPECT_FALSE(IncludeFees);
    EXPECT_FALSE(zv::CBool(Global("IncludeFees")));
}

// The main window exists before the saves, so its panels have to be refreshed by them. The cases
// go false, true, false so that the warning is seen to appear, go and come back, and the last
// owner is empty.
TEST_F(SetupTest, SaveUpdatesTheStatusBarOwnerAndFees)
{
    shell::Register();
    main = new mdiMain();
    const struct {
        bool include;
        const char *owner;
    } cases[] = {{false, "Pat Example"}, {true, "Sam Trader"}, {false, ""}};
    for (const auto &c : cases) {
        frmSetup *w = Open();
        w->chkBrokerage->setChecked(c.include);
        w->txtYourname->setText(QString::fromLatin1(c.owner));
        w->btnSave_Click();
        Drain();
        EXPECT_EQ(main->Panel(5)->text(),
                  c.include ? "Fees are included in calculations" : "WARNING FEES ARE  NOT INCLUDED IN CALCULATIONS");
        EXPECT_EQ(main->FeesWarningShown(), !c.include) << c.owner;
        EXPECT_EQ(main->Panel(3)->text(), QString("Portfolio owner : ") + c.owner);
    }
}

// Five bad entries are tried in one window, which stays open after each refusal. The changed name
// must not reach the row, showing that the decimals are checked before the first write.
TEST_F(SetupTest, DecimalsOtherThanAWholeNumberToEightAreRefusedBeforeAnythingIsWritten)
{
    // Above the limit, not a number, not whole, empty and below zero. Zero is valid and is tried
    // after the loop, where the save must go through.
    for (const char *typed : {"9", "abc", "2.5", "", "-1"}) {
        ui->Clear();
        ui->Reply(OK);
        frmSetup *w = Open();
        w->txtYourname->setText("Changed");
        w->cmbDecimals->setEditText(QString::fromLatin1(typed));
        w->btnSave_Click();
        Drain();
        EXPECT_TRUE(Loaded()) << typed;
        EXPECT_EQ(Texts(), QStringList{"The number of decimal places for prices must be a whole number from 0 to 8."})
            << typed;
        EXPECT_TRUE(Global("Yourname").IsNull()) << typed;
        EXPECT_EQ(Setting("Settings", "Decimals"), "<none>") << typed;
    }
    frmSetup *w = Open();
    w->cmbDecimals->setEditText("0");
    w->btnSave_Click();
    Drain();
    EXPECT_FALSE(Loaded());
    EXPECT_EQ(Decimals, 0);
    w = Open();
    EXPECT_EQ(w->cmbDecimals->currentText(), "0"); // a typed value shows again
}

// A money-management figure beyond a Double is named before anything is written.
TEST_F(SetupTest, RulesBeyondTheirColumnsAreRefusedBeforeAnythingIsWritten)
{
    // Pointers to members let one loop set a different box each time. The refused window stays
    // open, so the box is cleared at the end of each pass; otherwise the bad value would be
    // reported again in the next case.
    const struct {
        Keybox *frmSetup::*box;
        const char *caption;
    } cases[] = {{&frmSetup::txtMaxLoss, "Default Stop Loss %"},
                 {&frmSetup::txtTrademaxPercent, "Default % of Your Capital to Use on a Trade"}};
    for (const auto &c : cases) {
        ui->Clear();
        ui->Reply(OK);
        frmSetup *w = Open();
        w->txtYourname->setText("Changed");
        (w->*c.box)->setText("1e400");
        w->btnSave_Click();
        Drain();
        EXPECT_TRUE(Loaded()) << c.caption;
        EXPECT_EQ(Texts(), QStringList{QString::fromLatin1(c.caption) +
                                       " is out of range. Please enter a number from -922,337,203,685,477.5807 "
                                       "to 922,337,203,685,477.5807."});
        EXPECT_TRUE(Global("Yourname").IsNull()) << c.caption;
        // The refusal must come from the check and not from a failed write, which would have been
        // logged.
        EXPECT_TRUE(zvtest::LoggedErrors().isEmpty());
        (w->*c.box)->clear();
    }
}

// The money-management percentages as a trader sets them: a number outside its box's range is refused by
// the box's caption before anything is written; 0 (no default) and the bounds themselves are taken.
TEST_F(SetupTest, PercentagesOutsideTheirRangesAreRefusedByTheirCaptions)
{
    const QString toTenfold = " is out of range. Please enter a number from 0 to 1,000.";
    const QString below100 = " is out of range. Please enter a number from 0 to below 100.";
    const QString upTo100 = " is out of range. Please enter a number from 0 to 100.";
    // An empty told means the save goes through. Limits are tried from both sides: the trailing
    // stop refuses 100 and takes 99.5, the trade percentage refuses 100.5 and takes 100, and the
    // long target takes 1000. The refused cases come first, so they share one open window.
    const struct {
        Keybox *frmSetup::*box;
        const char *caption, *column, *typed;
        QString told; // empty: stored
    } cases[] = {
        {&frmSetup::txtTargetProfit, "Default Target % for a Long Trade", "TargetProfit", "9999999999999999999",
         toTenfold},
        {&frmSetup::txtTargetProfit, "Default Target % for a Long Trade", "TargetProfit", "-1", toTenfold},
        {&frmSetup::txtTrail, "Default Trailing Stop Loss %", "trailing_stop", "-5", below100},
        {&frmSetup::txtTrail, "Default Trailing Stop Loss %", "trailing_stop", "100", below100},
        {&frmSetup::txtMaxLoss, "Default Stop Loss %", "MaxLoss", "150", below100},
        {&frmSetup::txtShorttarget, "Defualt Target % for a Short Trade", "ShortTarget", "100", below100},
        {&frmSetup::txtTrademaxPercent, "Default % of Your Capital to Use on a Trade", "MaxTradePercent", "100.5",
         upTo100},
        {&frmSetup::txtTargetProfit, "Default Target % for a Long Trade", "TargetProfit", "1000", {}},
        {&frmSetup::txtTrail, "Default Trailing Stop Loss %", "trailing_stop", "99.5", {}},
        {&frmSetup::txtMaxLoss, "Default Stop Loss %", "MaxLoss", "0", {}},
        {&frmSetup::txtTrademaxPercent, "Default % of Your Capital to Use on a Trade", "MaxTradePercent", "100", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " " + c.typed);
        ui->Clear();
        ui->Reply(OK);
        frmSetup *w = Open();
        (w->*c.box)->setText(QString::fromLatin1(c.typed));
        w->btnSave_Click();
        Drain();
        if (c.told.isEmpty()) {
            EXPECT_FALSE(Loaded());
            EXPECT_TRUE(Texts().isEmpty()) << Texts().join("|").toStdString();
            EXPECT_DOUBLE_EQ(zv::CDbl(Global(c.column)), QString::fromLatin1(c.typed).toDouble());
            continue;
        }
        EXPECT_TRUE(Loaded());
        EXPECT_EQ(Texts(), QStringList{QString::fromLatin1(c.caption) + c.told});
        // The column must not hold the refused number. Null is tested first so that no Null is
        // converted to a Double.
        const zv::Variant stored = Global(c.column);
        EXPECT_TRUE(stored.IsNull() || zv::CDbl(stored) != QString::fromLatin1(c.typed).toDouble());
        (w->*c.box)->clear();
    }
}

// With a decimal comma each percentage is stored as its box reads it, whole: "2,5" is 2.5 % (the leading
// number would make it 2), "1.000" a thousand; the next opening shows it as it was typed.
TEST_F(SetupTest, PercentagesTypedWithADecimalCommaAreStoredWhole)
{
    // Only the two separators change; the rest stays at the defaults. With the comma as decimal
    // sign and the point as grouping, "12,25" reads as 12.25 and "1.000" as 1000.
    zv::RegionalSettings german = zv::RegionalSettings::Defaults();
    german.decimal = ",";
    german.grouping = ".";
    zv::RegionalSettings::SetCurrent(german);
    const struct {
        Keybox *frmSetup::*box;
        const char *column, *typed;
        double stored;
    } cases[] = {
        {&frmSetup::txtTrail, "trailing_stop", "7,5", 7.5},
        {&frmSetup::txtMaxLoss, "MaxLoss", "2,5", 2.5},
        {&frmSetup::txtTargetProfit, "TargetProfit", "1.000", 1000},
        {&frmSetup::txtShorttarget, "ShortTarget", "12,25", 12.25},
        {&frmSetup::txtTrademaxPercent, "MaxTradePercent", "2,125", 2.125},
    };
    frmSetup *w = Open();
    for (const auto &c : cases)
        (w->*c.box)->setText(QString::fromLatin1(c.typed));
    w->btnSave_Click();
    Drain();
    EXPECT_FALSE(Loaded()) << Texts().join('|').toStdString();
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(zv::CDbl(Global(c.column)), c.stored) << c.column;
    EXPECT_DOUBLE_EQ(MaxLoss, 2.5);
    EXPECT_DOUBLE_EQ(trailing_stop, 7.5);
    EXPECT_DOUBLE_EQ(TargetProfit, 1000);
    EXPECT_DOUBLE_EQ(ShortTarget, 12.25);
    w = Open();
    // Reading back goes through the same separators: the stored 2.5 must be shown as "2,5". The
    // indexes refer to the table above, so keep its order.
    EXPECT_EQ((w->*cases[1].box)->text(), "2,5");
    EXPECT_EQ((w->*cases[4].box)->text(), "2,125");
    // These settings belong to the whole process, so later tests would otherwise read their
    // numbers with a decimal comma.
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
}

// Makes the database itself refuse the update and checks that the globals and the settings store
// stay as they were. The row therefore has to be written first, with the rest following only on
// success.
TEST_F(SetupTest, AFailedRowStoreChangesNothingInTheProgram)
{
    sqlite3 *raw = nullptr;
    // A separate connection adds the trigger. Triggers are kept in the database file, so it also
    // applies to the program's own connection.
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TRIGGER refuse BEFORE UPDATE ON tblGlobal BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    // A known value, so that the check below can tell it from the 6 typed into the window.
    Decimals = 4;
    frmSetup *w = Open();
    w->txtYourname->setText("Someone");
    w->chkRules->setChecked(true);
    Choose(w->cmbTaxname, "VAT");
    w->cmbDecimals->setEditText("6");
    w->btnSave_Click();
    Drain();
    EXPECT_TRUE(Loaded());
    EXPECT_EQ(zvtest::LoggedErrors().size(), 1);
    EXPECT_EQ(Yourname, "");
    EXPECT_FALSE(Enforce_rules);
    EXPECT_EQ(TaxName, "GST");
    EXPECT_EQ(Decimals, 4);
    EXPECT_EQ(Setting("Settings", "Decimals"), "<none>");
}

// Fails one setting near the start of its section, one in the DDE section and one at the end of
// the Settings list. Wherever the write stops, the message must name that key.
TEST_F(SetupTest, ASettingThatCannotBeWrittenIsToldAndTheWindowStaysOpen)
{
    for (const char *key : {"Stops", "DDEAsk", "Dual"}) {
        auto store = std::make_unique<RefusingSettings>();
        store->refused = QString::fromLatin1(key);
        AppRegistry = std::move(store);
        ui->Clear();
        ui->Reply(OK);
        frmSetup *w = Open();
        w->btnSave_Click();
        Drain();
        EXPECT_TRUE(Loaded()) << key;
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("Your settings could not be saved: the setting \"%1\" could not "
                                                      "be written.")
                                           .arg(key)});
    }
}

// The working folder is still there but its Layouts folder is gone, so the save has to create the
// folder before it writes the grid file.
TEST_F(SetupTest, TheGridFileIsWrittenWhenTheLayoutsFolderWasRemoved)
{
    QDir(WorkingPath + "Layouts").removeRecursively();
    frmSetup *w = Open();
    w->btnSave_Click();
    Drain();
    EXPECT_FALSE(Loaded());
    EXPECT_TRUE(QFile::exists(WorkingPath + "Layouts/DDESettings.zsf"));
    EXPECT_TRUE(zvtest::LoggedErrors().isEmpty());
}

// Answers each preset's question first with No, then with Yes. No changes nothing but the chosen
// entry; Yes fills in the program, the divisor and the field names.
TEST_F(SetupTest, EachPresetFillsThePageOnlyAfterYes)
{
    const struct {
        int index;
        const char *name;
        const char *program;
        const char *divide;
        const char *last;
        const char *preClose;
    } presets[] = {
        {1, "Bourse Data", "BDA|VAL", "1000", "C", "C"},
        {2, "PhoenixAI", "MISDATA|[topic]", "0", "LAST", "PREVIOUSCLOSE"},
        {3, "Pulse", "ppuSecurity|[topic]", "0", "LAST", "LAST"},
        {4, "Infotec MarketMap", "IT|Price", "0", "LAST", "LAST"},
        {5, "IRESS", "IRESS|Quotes", "100", "L", "PC"},
        {6, "Think or Swim", "TOS|[topic]", "0", "LAST", "LAST"},
    };
    for (const auto &p : presets) {
        frmSetup *w = Open();
        const QString question = QStringLiteral("This will setup Zorvane to use %1 as your DDE server.\r\n\r\nDo you "
                                                "want to change your settings?")
                                     .arg(p.name);
        // No: only the list's entry changes, and a save stores its index.
        ui->Clear();
        ui->Reply(No);
        SetComboIndex(w->cmbDDEDefault, p.index);
        EXPECT_EQ(Texts(), QStringList{question});
        EXPECT_EQ(ui->Last().caption, "Zorvane");
        EXPECT_EQ(w->txtDDEProgram->text(), "") << p.name;
        EXPECT_EQ(w->grdDDE->TextMatrix(1, 1), "") << p.name;
        // Applying after No stores the new index and a page that is still empty. As the window is
        // unloaded without a save after Yes, the next preset again starts from that empty page.
        w->cmdApplyMain_Click();
        EXPECT_EQ(Setting("DDESettings", "ID"), QString::number(p.index));
        EXPECT_TRUE(Settings().GetSetting("DDESettings", "DDEProgram").isEmpty()) << p.name;
        // Yes: the page takes the preset.
        ui->Clear();
        ui->Reply(Yes);
        // The first preset shows a second message after the question, so it needs a second answer
        // in the queue.
        if (p.index == 1)
            ui->Reply(OK);
        // The index is the one already chosen, and the question must still be asked.
        SetComboIndex(w->cmbDDEDefault, p.index);
        EXPECT_EQ(w->txtDDEProgram->text(), p.program);
        EXPECT_EQ(w->cmbDivide->currentText(), p.divide);
        EXPECT_EQ(w->grdDDE->TextMatrix(1, 1), p.last);
        // Row 8 is the previous close, the last of the eight field names; row 1 is the last price.
        EXPECT_EQ(w->grdDDE->TextMatrix(8, 1), p.preClose);
        if (p.index == 1) {
            ASSERT_EQ(ui->Messages().size(), 2u);
            EXPECT_EQ(ui->Last().dontShowKey, "BourseDDE");
        } else {
            EXPECT_EQ(ui->Messages().size(), 1u);
        }
        Forms::Unload(w);
        Drain();
    }
    // "Select one..." never asks.
    ui->Clear();
    frmSetup *w = Open();
    SetComboIndex(w->cmbDDEDefault, 0);
    EXPECT_TRUE(ui->Messages().empty());
}

// The IRESS names include some, such as "Lw" for the low, that the grid's own list does not offer.
// They must come back unchanged after a save and a new opening.
TEST_F(SetupTest, FieldNamesTheListDoesNotOfferSurviveASaveAndReopen)
{
    frmSetup *w = Open();
    ui->Reply(Yes);
    SetComboIndex(w->cmbDDEDefault, 5); // Desktop IRESS
    w->btnSave_Click();
    Drain();
    EXPECT_EQ(Setting("DDESettings", "DDELow"), "Lw");
    EXPECT_EQ(Setting("DDESettings", "DDEPreClose"), "PC");
    // The registry's names are not read back: the grid file carries them.
    Settings().SaveSetting("DDESettings", "DDELow", "X");
    w = Open();
    // The single Yes was used up when the preset was chosen, so nothing is left over to answer a
    // question on reopening.
    EXPECT_TRUE(ui->Pending() == 0);
    QStringList names;
    for (int r = 1; r <= 8; ++r)
        names << w->grdDDE->TextMatrix(r, 1);
    EXPECT_EQ(names, QStringList({"L", "O", "H", "Lw", "vo", "bP", "aP", "PC"}));
    EXPECT_EQ(w->cmbDDEDefault->currentText(), "Desktop IRESS"); // shown, not applied
    EXPECT_EQ(w->cmbDivide->currentText(), "100");
}

// A missing index shows the first entry, -1 shows nothing and 0 to 6 show their entry. A number
// past the end, such as 9, goes back to the first entry.
TEST_F(SetupTest, TheStoredPresetIndexRule)
{
    const struct {
        const char *stored; // null: missing
        int shown;
    } cases[] = {{nullptr, 0}, {"-1", -1}, {"6", 6}, {"9", 0}, {"3", 3}};
    for (const auto &c : cases) {
        if (c.stored)
            Settings().SaveSetting("DDESettings", "ID", c.stored);
        else
            Settings().DeleteSetting("DDESettings", "ID");
        frmSetup *w = Open();
        EXPECT_EQ(w->cmbDDEDefault->currentIndex(), c.shown) << (c.stored ? c.stored : "missing");
        // Showing a stored preset must not apply it: the program box stays empty, and no question
        // is asked on opening.
        EXPECT_EQ(w->txtDDEProgram->text(), "");
        Forms::Unload(w);
        Drain();
    }
    EXPECT_TRUE(ui->Messages().empty());
}

TEST_F(SetupTest, TheLinkPageOpensOnTheConfiguredHost)
{
    // Records requests to open a page instead of passing them to the desktop, so it has to exist
    // before the click.
    zv::ui::DesktopRecorder desktop;
    Settings().SaveSetting("Config", "BourseDataURL", "https://feeds.example.test");
    frmSetup *w = Open();
    QTest::mouseClick(w->lblBourseData, Qt::LeftButton);
    ASSERT_EQ(desktop.Requests().size(), 1);
    // The stored address supplies the host, and the window adds the page's path to it.
    EXPECT_EQ(desktop.Requests()[0].url.toString(), "https://feeds.example.test/bourse_data_charting_software.asp");
}

// Covers refusal, setting and deletion in turn. The second refused pair differs only in the case
// of its first letter, so the comparison must be case-sensitive.
TEST_F(SetupTest, PasswordIsSetOnlyWhenBothBoxesMatchAndTheStartUpCheckAdmitsIt)
{
    frmSetup *w = Open();
    w->lstMenu->setCurrentRow(11);
    EXPECT_EQ(w->txtPassword->echoMode(), QLineEdit::Password);
    const struct {
        const char *first, *second, *message;
    } refused[] = {
        {"", "secret", "You must enter a password before you can save it."},
        {"Secret", "secret", "Your passwords do not match. Please re-enter them to ensure they are correct."},
    };
    for (const auto &r : refused) {
        ui->Clear();
        ui->Reply(OK);
        w->txtPassword->setText(r.first);
        w->txtConfimPassword->setText(r.second);
        w->cmdApply->click();
        EXPECT_EQ(Texts(), QStringList{r.message});
        EXPECT_FALSE(modPassword::PasswordIsSet());
        EXPECT_EQ(w->txtConfimPassword->text(), r.second); // the boxes keep their text
    }
    // Typed and confirmed with Enter, no mouse click.
    ui->Clear();
    ui->Reply(OK);
    w->txtPassword->clear();
    w->txtConfimPassword->clear();
    w->txtPassword->setFocus();
    QTest::keyClicks(w->txtPassword, "Open Sesame");
    // Return in the first box must not submit. The second box is still empty then, so a submission
    // would show the mismatch message, and only one message is expected.
    QTest::keyClick(w->txtPassword, Qt::Key_Return);
    QTest::keyClicks(w->txtConfimPassword, "Open Sesame");
    QTest::keyClick(w->txtConfimPassword, Qt::Key_Return);
    EXPECT_EQ(Texts(), QStringList{"Your password has been saved!"});
    EXPECT_TRUE(modPassword::CheckPassword("Open Sesame"));
    EXPECT_FALSE(modPassword::CheckPassword("open sesame"));
    EXPECT_EQ(w->txtPassword->text(), "Open Sesame");

    ui->Clear();
    ui->Reply(No);
    w->cmdDeletePassword->click();
    EXPECT_EQ(Texts(), QStringList{"This will deleet your password. Do you wish to contine?"});
    EXPECT_TRUE(modPassword::PasswordIsSet());
    ui->Clear();
    // The answers are used in order: Yes to the question, then OK to the notice that the password
    // is gone.
    ui->Reply(Yes).Reply(OK);
    w->cmdDeletePassword->click();
    EXPECT_EQ(Texts(), QStringList({"This will deleet your password. Do you wish to contine?",
                                    "Your password has been deleted!"}));
    EXPECT_FALSE(modPassword::PasswordIsSet());
    EXPECT_TRUE(Settings().GetSetting("Settings", "Password").isEmpty());
}

// The store refuses the write, so the window must report the failure instead of the usual
// confirmation, and no password may count as set.
TEST_F(SetupTest, APasswordThatCannotBeWrittenIsNotConfirmed)
{
    auto store = std::make_unique<RefusingSettings>();
    store->refused = QStringLiteral("Password");
    AppRegistry = std::move(store);
    ui->Reply(OK);
    frmSetup *w = Open();
    w->txtPassword->setText("abc");
    w->txtConfimPassword->setText("abc");
    w->cmdApply->click();
    EXPECT_EQ(Texts(), QStringList{"Your password could not be saved. Your settings could not be written."});
    EXPECT_FALSE(modPassword::PasswordIsSet());
}

// Runs once with three suppressed messages and once with none. The whole section is emptied,
// including a key such as "Other", and the notice is the same when there was nothing to delete.
TEST_F(SetupTest, ResetDeletesEverySuppressedMessage)
{
    for (bool suppressed : {true, false}) {
        ui->Clear();
        if (suppressed)
            for (const char *key : {"BourseDDE", "Tradingrules", "Other"})
                Settings().SaveSetting("Messages", key, "1");
        ui->Reply(OK);
        frmSetup *w = Open();
        w->btnReset->click();
        EXPECT_EQ(Texts(), QStringList{"Your messages have been reset."});
        EXPECT_TRUE(Settings().GetAllSettings("Messages").isEmpty());
    }
}

TEST_F(SetupTest, TestNotificationShowsANewAlertEachPress)
{
    // Registers the recording window under the alert's name, so a press of the test button creates
    // one of these.
    Forms::registerForm("frmAlert", [] { return new AlertStandIn; });
    frmSetup *w = Open();
    EXPECT_TRUE(w->cmdTestNotification->isEnabled());
    for (bool autoClose : {true, false}) {
        w->chkAutoClose->setChecked(autoClose);
        w->cmdTestNotification->click();
    }
    // Two presses must leave two windows, not one reused. They are compared in the order they were
    // loaded.
    QList<AlertStandIn *> alerts;
    for (QWidget *l : Forms::Loaded())
        if (auto *a = dynamic_cast<AlertStandIn *>(l))
            alerts << a;
    ASSERT_EQ(alerts.size(), 2);
    const QString text = "Your trade for 1,000 XYZ Shares has hit your stop loss";
    // Closing automatically passes a duration of 5000; without it the duration is 0. The trade
    // number is -1 in both cases.
    EXPECT_EQ(alerts[0]->shown, QStringList({text, "A Stop Loss Was Triggered", "-1", "5000", "1"}));
    EXPECT_EQ(alerts[1]->shown, QStringList({text, "A Stop Loss Was Triggered", "-1", "0", "1"}));
    // The form registry outlasts the test, so the recording window is taken out again.
    Forms::unregisterForm("frmAlert");
}

// Picking either name removes ten saved grid layouts, four shared and six in the portfolio's
// folder, and leaves the others. Opening the window also selects both names, and that must delete
// nothing.
TEST_F(SetupTest, ChoosingATaxOrClearingHouseNameDeletesExactlyTheStaleLayouts)
{
    const QString shared = WorkingPath + "Layouts/";
    const QString own = WorkingPath + "Zvdata/Layouts/";
    const QStringList stale = {shared + "Trade.zsf",     shared + "Income.zsf",  shared + "Reconcile.zsf",
                               shared + "Banking.zsf",   own + "Sharesgrid.zsf", own + "Optionsgrid.zsf",
                               own + "Strategygrid.zsf", own + "Opengrid.zsf",   own + "Reconcilegrid.zsf",
                               own + "Banking.zsf"};
    const QStringList kept = {shared + "DDESettings.zsf", shared + "Watch.zsf"};
    auto make = [](const QStringList &files) {
        for (const QString &f : files) {
            QFile file(f);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    };
    using ListMember = QComboBox *frmSetup::*;
    for (ListMember list : {&frmSetup::cmbTaxname, &frmSetup::cmbClearingHouseName}) {
        make(stale + QStringList{shared + "Watch.zsf"});
        // Removed so that its presence at the end shows two things: the save wrote it and the
        // later choice spared it.
        QFile::remove(shared + "DDESettings.zsf");
        frmSetup *w = Open(); // the load chooses both names and deletes nothing
        for (const QString &f : stale)
            EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
        w->btnSave_Click(); // writes DDESettings.zsf
        Drain();
        w = Open();
        // The index does not change here, so only the activated signal sent by Choose can set off
        // the deletion.
        Choose(w->*list, (w->*list)->currentText()); // the one already chosen counts
        for (const QString &f : stale)
            EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
        for (const QString &f : kept)
            EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
        Forms::Unload(w);
        Drain();
    }
    EXPECT_TRUE(ui->Messages().empty());
}

TEST_F(SetupTest, PickersKeepTheBoxWhenCancelledAndColourPickersIgnoreBlack)
{
    frmSetup *w = Open();
    w->chkHighLightStops->setChecked(true);
    // Black is treated like no choice and the box keeps 255. The blue picked next is accepted and
    // becomes 16711680.
    ui->Push(zv::ui::Reply::Color(Qt::black));
    w->cmbColour->showPopup();
    EXPECT_EQ(w->cmbColour->BackColor(), 255);
    ui->Push(zv::ui::Reply::Color(QColor(0, 0, 255)));
    w->cmbColour->showPopup();
    EXPECT_EQ(w->cmbColour->BackColor(), 16711680);
    ui->Push(zv::ui::Reply::Cancel());
    w->cmbProfittarget->showPopup();
    EXPECT_EQ(w->cmbProfittarget->BackColor(), 65280);
    // The cancelled dialog belongs to the other picker, yet it opened on the blue chosen before:
    // the two share the last colour used.
    EXPECT_EQ(ui->Last().initialColor, QColor(0, 0, 255)); // the dialog keeps its last colour

    w->txtDatabase->setText("/kept.zvd");
    ui->Push(zv::ui::Reply::Cancel());
    // Raises the box's button signal directly in place of a mouse click. The made-up paths here
    // need not exist, because nothing is saved.
    emit w->txtDatabase->ButtonClick();
    EXPECT_EQ(w->txtDatabase->text(), "/kept.zvd");
    EXPECT_EQ(ui->Last().filter, "Database Files|*.zvd");
    EXPECT_EQ(ui->Last().initialDir, WorkingPath);
    ui->Push(zv::ui::Reply::File("/chosen.zvd"));
    emit w->txtDatabase->ButtonClick();
    EXPECT_EQ(w->txtDatabase->text(), "/chosen.zvd");

    w->txtWorkingpath->setText("/kept");
    ui->Push(zv::ui::Reply::Cancel());
    emit w->txtWorkingpath->ButtonClick();
    EXPECT_EQ(w->txtWorkingpath->text(), "/kept");
    EXPECT_EQ(ui->Last().title, "Choose a working path:");
    ui->Push(zv::ui::Reply::Folder(documents));
    emit w->txtWorkingpath->ButtonClick();
    EXPECT_EQ(w->txtWorkingpath->text(), documents);
}

// With the settings row deleted, the window must open without complaint and the save must insert a
// row instead of updating none, leaving exactly one.
TEST_F(SetupTest, APortfolioWithoutItsSettingsRowGetsOne)
{
    exec("DELETE FROM tblGlobal");
    frmSetup *w = Open();
    EXPECT_TRUE(ui->Messages().empty());
    w->txtYourname->setText("New Owner");
    w->btnSave_Click();
    Drain();
    EXPECT_EQ(count("tblGlobal"), 1);
    EXPECT_EQ(zv::CStr(Global("Yourname")), "New Owner");
}

TEST_F(SetupTest, OverLongTextStopsAtTheBoxLength)
{
    frmSetup *w = Open();
    const std::pair<Keybox *, int> boxes[] = {{w->txtYourname, 100}, {w->txtSuburb, 50}, {w->txtPostcode, 6}};
    for (const auto &[box, length] : boxes) {
        // Ten characters too many for each box: the postcode gets 16 and keeps 6. The note has to
        // state the box's own limit.
        box->setText(QString(length + 10, QLatin1Char('x')));
        EXPECT_EQ(box->text().size(), length) << box->objectName().toStdString();
        EXPECT_EQ(box->CutNote(),
                  QStringLiteral("This box holds at most %1 characters: the rest was left out.").arg(length));
    }
    // The shortened text is what gets saved, and the cut does not hold the save up.
    w->btnSave_Click();
    Drain();
    EXPECT_FALSE(Loaded());
    EXPECT_EQ(zv::CStr(Global("Postcode")), "xxxxxx");
}

#include "test_frmSetup.moc"
