/*
 * Builds the new-portfolio window and carries its request through to a finished file.
 * btnCreate_Click turns the typed text into a name, tests it, works out the place, asks before
 * overwriting and then has maintenance::CreatePortfolio do the making, with the tick boxes passed
 * along as a CopyChoice. Problems found in the name are told and end the attempt early, while a
 * zv::Error thrown later lands in one catch that restores the controls. Every way of closing runs
 * through Form_Unload, which the unloaded_ flag limits to a single pass.
 */
#include "maintenance/frmNewDB.h"

#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/Look.h"
#include "common/SettingsStore.h"
#include "common/Twips.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/modForms.h"
#include "common/modFunctions.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "maintenance/NewPortfolio.h"
#include "runtime/Error.h"
#include "ui/Ui.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <optional>

namespace {

const QString kModule = QStringLiteral("frmNewDB");
constexpr long CommandErrors = -2147217900;
constexpr long GeneralFailure = -2147467259;
constexpr long PermissionDenied = 70;

int px(int twips)
{
    return Twips::ToPixels(twips);
}

// The position is in twips and relative to the parent. A box at y 360 inside the frame, which
// itself stands at 1080, therefore appears 1440 twips below the top of the window.
QCheckBox *Box(const QString &name, const QString &caption, bool ticked, QWidget *parent, int x, int y)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setChecked(ticked);
    box->setGeometry(px(x), px(y), px(2400), px(285));
    return box;
}

// The text goes through the shared MessageText, so whatever was told last stays there after the
// box is closed.
void Tell(const QString &text)
{
    MessageText = text;
    ShowMessage(MessageText, zv::ui::buttons::OK, zv::ui::icon::Information);
}

} // namespace

frmNewDB::frmNewDB(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, kModule);
    setWindowTitle(QStringLiteral("New Portfolio"));
    setProperty("Tag", QStringLiteral("NewDB"));
    setFixedSize(px(6360), px(4140) - px(400));

    TopBar = new ctlTopBar(this);
    TopBar->setObjectName(QStringLiteral("ctlTopBar"));
    TopBar->setGeometry(0, 0, width(), px(450));
    TopBar->setCaption(QStringLiteral("New Portfolio"));
    TopBar->setEnableMenu(false);
    TopBar->setEnableDisplay(false);

    auto *label = new QLabel(QStringLiteral("New portfolio name"), this);
    label->setObjectName(QStringLiteral("Label"));
    label->setFont(Look::ProgramFont(8, true));
    label->setGeometry(px(240), px(630), px(1800), px(285));
    txtPath = new Keybox(this);
    txtPath->setObjectName(QStringLiteral("txtPath"));
    // The limit counts typed characters, before PortfolioNameOf drops any of them.
    txtPath->setMaxLength(25);
    txtPath->setGeometry(px(2040), px(600), px(3960), px(315));

    auto *frame = new QGroupBox(QStringLiteral("Select the options to copy from your current portfolio"), this);
    frame->setObjectName(QStringLiteral("Frame"));
    frame->setGeometry(px(240), px(1080), px(5880), px(1500));
    chkCopyCode = Box(QStringLiteral("chkCopyCode"), QStringLiteral("Security Codes"), true, frame, 240, 360);
    chkBroker = Box(QStringLiteral("chkBroker"), QStringLiteral("Brokers"), true, frame, 240, 720);
    chkRules = Box(QStringLiteral("chkRules"), QStringLiteral("Trading Rules"), true, frame, 240, 1080);
    chkFinance = Box(QStringLiteral("chkFinance"), QStringLiteral("Finance Providers"), true, frame, 3000, 360);
    chkAccounts = Box(QStringLiteral("chkAccounts"), QStringLiteral("Accounts"), true, frame, 3000, 720);
    chkSystems = Box(QStringLiteral("chkSystems"), QStringLiteral("Systems"), true, frame, 3000, 1080);
    // This box belongs to the window and not to the frame, so 2760 is measured from the window's
    // top and falls below the frame, which ends at 1080 + 1500 = 2580. It is no part of the
    // CopyChoice and is read only once the portfolio exists.
    chkDefault = Box(QStringLiteral("chkDefault"), QStringLiteral("Set as Default Portfolio"), false, this, 240, 2760);
    chkDefault->setFixedWidth(px(3000));

    btnCreate = new QPushButton(QStringLiteral("Create &Portfolio"), this);
    btnCreate->setObjectName(QStringLiteral("btnCreate"));
    btnCreate->setGeometry(px(2760), px(3120), px(1755), px(375));
    btnCancel = new QPushButton(QStringLiteral("&Close"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(px(4620), px(3120), px(1500), px(375));

    // Shown while a portfolio is made, in the place of the default box it covers.
    prgCreate = new QProgressBar(this);
    prgCreate->setObjectName(QStringLiteral("prgCreate"));
    prgCreate->setGeometry(px(240), px(3150), px(2400), px(315));
    prgCreate->setFormat(QStringLiteral("Creating the portfolio %p%"));
    prgCreate->setVisible(false);

    connect(btnCreate, &QPushButton::clicked, this, [this] { btnCreate_Click(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Click(); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [] {
        if (!AppHelp)
            return;
        AppHelp->SetHHTopicID(66);
        AppHelp->SetHHWindow(QStringLiteral("Main"));
        AppHelp->HHDisplayTopicID(nullptr);
    });

    modWindows::Dock(this, Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // An error while placing the window is logged and goes no further, so the constructor still
    // completes and the window can be used.
    try {
        StartupWindowpos(this, false, false, false, true, true, 5355, 1800);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Form_Load"), e);
    }
}

frmNewDB::~frmNewDB()
{
    Form_Unload();
}

// closeEvent, btnCancel_Click and the destructor all call this, and one closing can pass through
// more than one of them. The flag is set before the work, so an error in StartupWindowpos is
// logged once and not met again on the next call.
void frmNewDB::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    try {
        StartupWindowpos(this, true, true, true, true, true, 5355, 1800);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Form_Unload"), e);
    }
}

void frmNewDB::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    QWidget::closeEvent(event);
    // Forms::Unload is left out when the close was refused, and when zvUnloaded shows that the
    // window has been unloaded already.
    if (event->isAccepted() && !property("zvUnloaded").toBool())
        Forms::Unload(this);
}

void frmNewDB::btnCancel_Click()
{
    Form_Unload();
    Forms::Unload(this);
}

// Must be called in pairs: btnCreate_Click calls it with true just before the work and with false
// on both the normal and the error path, otherwise both buttons would stay disabled.
void frmNewDB::Creating(bool on)
{
    prgCreate->setValue(0);
    prgCreate->setVisible(on);
    btnCreate->setEnabled(!on);
    btnCancel->setEnabled(!on);
}

void frmNewDB::btnCreate_Click()
{
    // Declared outside the try so that the catch can end the wait cursor too. It stays empty
    // through the checks and the overwrite question, and is reset before each later message, so no
    // box is shown under an hourglass.
    std::optional<modWindows::WaitCursor> hourglass;
    try {
        const QString typed = txtPath->text();
        const QString name = maintenance::PortfolioNameOf(typed);
        // The cleaned name is put back in the box so that the user sees the name really used. When
        // nothing is left, the typed text stays there to be corrected.
        if (!name.isEmpty())
            txtPath->setText(name);
        // Only text that was cleaned away entirely is caught here. A box left empty goes on to
        // PortfolioNameFault with an empty name.
        if (name.isEmpty() && !typed.isEmpty()) {
            Tell(QStringLiteral("The portfolio name is made only of characters that a portfolio name drops: blanks "
                                "and # ! % ^ ~ ` * / ( ) - + , ; \" ' \u00a8. Please type a name of letters or "
                                "digits."));
            txtPath->setFocus();
            return;
        }
        // Refused before anything is made: a name of removed characters only, one that would name the
        // working folder or a hidden folder, and one that no file name can hold.
        if (const QString fault = maintenance::PortfolioNameFault(WorkingPath, name); !fault.isEmpty()) {
            Tell(fault);
            txtPath->setFocus();
            return;
        }
        const maintenance::NewPortfolioPlace place = maintenance::NewPortfolioPlaceFor(WorkingPath, name);
        const QString open = QFileInfo(PortfolioPath).canonicalFilePath();
        // The canonical paths are compared, so two spellings of one file count as the same. Qt
        // returns an empty path for a file that does not exist, which is why an empty open path is
        // excluded: otherwise it would equal that of any new name.
        if (!open.isEmpty() && QFileInfo(place.path).canonicalFilePath() == open) {
            Tell(QStringLiteral("This is the portfolio you have open. Please choose another name."));
            txtPath->setFocus();
            return;
        }
        if (FileExists(place.path)) {
            MessageText = QStringLiteral("There is already a portfolio with the same name located  at ") + place.path +
                          QStringLiteral("\r\n\r\nDo you wish to overwrite this portfolio with new portfolio.") +
                          QStringLiteral("\r\n\r\nWARNING: All the previous data will be lost!");
            if (ShowMessage(MessageText, zv::ui::buttons::YesNo, zv::ui::icon::Warning) != zv::ui::result::Yes)
                return;
        }
        hourglass.emplace();
        maintenance::CopyChoice choice;
        choice.codes = chkCopyCode->isChecked();
        choice.brokers = chkBroker->isChecked();
        choice.rules = chkRules->isChecked();
        choice.finance = chkFinance->isChecked();
        choice.accounts = chkAccounts->isChecked();
        choice.systems = chkSystems->isChecked();
        Creating(true);
        // The call returns only when the work is over, and the callback moves the bar meanwhile.
        // With 10 steps and 4 done, the bar's %p shows 40%.
        maintenance::CreatePortfolio(place.path, PortfolioPath, choice, DatabasePassword(),
                                     [this](int done, int steps) {
                                         prgCreate->setMaximum(steps);
                                         prgCreate->setValue(done);
                                     });
        Creating(false);
        hourglass.reset();
        // The setting is written after CreatePortfolio has returned, so a failed creation never
        // becomes the default portfolio.
        if (chkDefault->isChecked()) {
            Settings().SaveSetting(QStringLiteral("Settings"), QStringLiteral("DefaultPortfolio"), place.path);
            Tell(QStringLiteral("You will need to close Zorvane and then reopen it to connect to this portfolio."));
        }
        Tell(QStringLiteral("Portfolio created.\r\nThe new portfolio is located at \r\n") + place.path);
        // Closing comes last because nothing after it may use the window's members.
        btnCancel_Click();
    } catch (const zv::Error &e) {
        // The window stays open with the name and ticks as they were, so the user can try again at
        // once.
        Creating(false);
        hourglass.reset();
        switch (e.Number()) {
        case CommandErrors:
        case GeneralFailure:
            Tell(QStringLiteral(
                "An error occurred when creating the new portfolio. Please try creating the portfolio again."));
            break;
        case PermissionDenied:
            Tell(QStringLiteral(
                "The location you're trying to create a portfolio in does not have permissions to create new files"));
            break;
        default: LogToAppLog(capplog::Form, kModule, QStringLiteral("btnCreate_Click"), e);
        }
    }
}
