/*
 * Shows the user's preferences as pages beside a menu and saves them to the portfolio's tblGlobal
 * row, the settings store and a file for the DDE grid. The kPages table ties each menu entry to a
 * frame, a title and a help topic. The constructor builds the pages, connects them and then runs
 * Form_Load, whose SetupProgram fills each list before choosing the stored value in it. Save and
 * Apply share SaveSetup, which checks the input before it writes; blnApply decides whether the
 * window then closes. The fee box changes IncludeFees at once, so Form_Unload puts the last stored
 * value back.
 */
#include "setup/frmSetup.h"

#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/Look.h"
#include "common/NumberRange.h"
#include "common/SettingsStore.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmSetupFace.h"
#include "common/modFile.h"
#include "common/modForms.h"
#include "common/modFunctions.h"
#include "common/modLists.h"
#include "common/modMessage.h"
#include "common/modPassword.h"
#include "common/modWindows.h"
#include "controls/grid/Grid.h"
#include "db/Recordset.h"
#include "runtime/Clock.h"
#include "runtime/Error.h"
#include "runtime/Format.h"
#include "setup/SetupStore.h"
#include "shell/frmAlertFace.h"
#include "shell/mdiMainFace.h"
#include "ui/Desktop.h"
#include "ui/Ui.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <tuple>

// The names the face promises its callers.
ZV_FACE_CHECK(frmSetup, frmSetupFace, ShowAtEntry);
ZV_FACE_CHECK(frmSetup, frmSetupFace, ShowBrokers);
ZV_FACE_CHECK(frmSetup, frmSetupFace, ShowPersonalDetails);

namespace {

// Lengths in this window are written in twips and divided by this whole number, which drops any
// fraction of a pixel.
constexpr int Tw = modWindows::TwipsPerPixel;
const QString kModule = frmSetupFace::Name;
const QString kSettings = QStringLiteral("Settings");
const QString kDde = QStringLiteral("DDESettings");
// Red sits in the lowest byte and green in the next: 255 is full red, and 255 * 256 = 65280 is
// full green.
constexpr long StartStopColour = 255; // red
constexpr long StartProfitColour = 65280; // green

// One menu entry. The entry text is also the key: lstMenu_Click and HelpTopic find the page by
// comparing it with the chosen item's text, so it must be unique in the table.
struct Page {
    const char *entry;
    // Index into fraSetup, which is not the menu position: "Default Settings" is the third entry
    // but shows frame 5. Frame 9 does not exist and must not be named here.
    int frame;
    const char *caption;
    int help; // 0: no topic
};

// The page list in its order, the frame each entry shows and its help topic.
constexpr Page kPages[frmSetup::PageCount] = {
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

// Row numbers in kPages, not frame numbers: Accounts is row 4 and shows frame 11. Inserting or
// moving a row in the table means changing these values too.
enum Entry {
    PersonalDetails = 0,
    Accounts = 4,
    FinancingCosts = 5,
    Brokers = 7,
    Instruments = 8,
    Notices = 9,
    Password = 11
};

// Null and empty fields become an empty text here and never reach CStr.
QString text(const zv::Variant &v)
{
    return v.IsNull() || v.IsEmpty() ? QString() : zv::CStr(v);
}

// A field with no value counts as not ticked, and the order of the tests keeps it away from CBool.
bool ticked(const zv::Variant &v)
{
    return !v.IsNull() && !v.IsEmpty() && zv::CBool(v);
}

QString flag(const QCheckBox *box)
{
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

// A stored colour counts when it reads as a number other than 0; black never reaches a colour box.
bool storedColour(const QString &stored, long &colour)
{
    // The caller's colour is written only on success, so it keeps its value otherwise. " 255 "
    // reads as 255 after trimming, while "red", an empty text and "0" all return false.
    bool ok = false;
    const long v = stored.trimmed().toLong(&ok);
    if (!ok || v == 0)
        return false;
    colour = v;
    return true;
}

// Capitals at the start of every word, as the address boxes correct what is typed.
void correctCase(QLineEdit *box)
{
    // The setText below does not send textEdited again, so the correction cannot call itself. With
    // the box as context the connection ends when the box is deleted.
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString &typed) {
        QString fixed = typed;
        // Only a letter at the start or after a space is raised: "12 high st" becomes "12 High
        // St", and "o'neil" becomes "O'neil". Letters already in capitals stay, as nothing is
        // lowered.
        for (int i = 0; i < fixed.size(); ++i)
            if (fixed[i].isLetter() && (i == 0 || fixed[i - 1].isSpace()))
                fixed[i] = fixed[i].toUpper();
        if (fixed != typed) {
            // setText moves the cursor to the end, which would disturb typing in the middle of a
            // word. The correction never changes the length, so the old position still fits.
            const int pos = box->cursorPosition();
            box->setText(fixed);
            box->setCursorPosition(pos);
        }
    });
}

// The text goes through the shared MessageText, so whatever message was there before is replaced.
void showOk(const QString &message)
{
    MessageText = message;
    ShowMessage(MessageText, zv::ui::buttons::OK, zv::ui::icon::Information);
}

// This helper and the ones below create each control with a parent, which then owns and deletes
// it; nothing here needs a delete of its own.
QComboBox *dropDown(QWidget *parent, const char *name, bool editable = false)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(editable);
    return box;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

Keybox *entry(QWidget *parent, const char *name, int maxLength = 32767, int decimals = -1)
{
    auto *box = new Keybox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->SetLimit(maxLength);
    box->SetDecimals(decimals);
    return box;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLabel *note(QWidget *parent, const QString &caption, const char *name = nullptr)
{
    auto *l = new QLabel(caption, parent);
    l->setWordWrap(true);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Fills a fixed list and leaves it without a choice: a drop-down would take its first entry itself.
void fill(QComboBox *list, const QStringList &entries)
{
    list->addItems(entries);
    list->setCurrentIndex(-1);
}

QString numberText(const zv::Variant &v)
{
    return v.IsNull() || v.IsEmpty() ? QString() : zv::CStr(v);
}

} // namespace

ColourBox::ColourBox(QWidget *parent) : QComboBox(parent) {}

// Keeps the colour as a number, the form in which it is stored, and converts it only for painting
// the box.
void ColourBox::SetBackColor(long colour)
{
    colour_ = colour;
    const QColor c = zv::ui::FromColorValue(colour);
    setStyleSheet(QStringLiteral("QComboBox { background-color: %1; }").arg(c.name()));
}

void ColourBox::showPopup()
{
    // The list holds no entries: opening it asks for a colour instead.
    emit DropDown();
}

frmSetup::frmSetup(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, frmSetupFace::Name);
    setWindowTitle(QStringLiteral("User Preferences"));
    setFont(Look::ProgramFont(9));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 6);
    TopBar = new ctlTopBar(this);
    TopBar->setObjectName(QStringLiteral("ctlTopBar"));
    TopBar->setCaption(QStringLiteral("User Preferences"));
    outer->addWidget(TopBar);

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(6, 0, 6, 0);
    lstMenu = new QListWidget(this);
    lstMenu->setObjectName(QStringLiteral("lstMenu"));
    lstMenu->setFont(Look::ProgramFont(9.75));
    lstMenu->setSelectionMode(QAbstractItemView::SingleSelection);
    lstMenu->setFixedWidth(2400 / Tw);
    middle->addWidget(lstMenu);

    // All frames share cell 0,0 and start hidden, so changing the page is only a matter of which
    // one is visible.
    auto *pages = new QGridLayout;
    for (int f = 0; f < FrameCount; ++f) {
        // Slot 9 gets no frame, so code that walks fraSetup has to test each pointer, as showPage
        // does.
        if (f == 9)
            continue;
        fraSetup[f] = new QGroupBox(this);
        fraSetup[f]->setObjectName(QStringLiteral("fraSetup_%1").arg(f));
        fraSetup[f]->setVisible(false);
        pages->addWidget(fraSetup[f], 0, 0);
    }
    // Titles are set from the table after all frames exist, because the table does not follow
    // frame order.
    for (const Page &p : kPages)
        fraSetup[p.frame]->setTitle(QString::fromLatin1(p.caption));
    middle->addLayout(pages, 1);
    outer->addLayout(middle, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(6, 0, 6, 0);
    bottom->addStretch(1);
    cmdApplyMain = button(this, "cmdApplyMain", QStringLiteral("Apply"));
    btnSave = button(this, "btnSave", QStringLiteral("&Save"));
    cmdClose = button(this, "cmdClose", QStringLiteral("&Close"));
    for (QPushButton *b : {cmdApplyMain, btnSave, cmdClose})
        bottom->addWidget(b);
    outer->addLayout(bottom);

    // Has to come before the event filter loop below, which reaches only controls that exist by
    // then.
    buildPages();

    // Follows the current row rather than clicks, so the arrow keys and a setCurrentRow from code
    // open the page too.
    connect(lstMenu, &QListWidget::currentRowChanged, this, [this] { lstMenu_Click(); });
    connect(cmdApplyMain, &QPushButton::clicked, this, [this] { cmdApplyMain_Click(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSave_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [this] { ctlTopBar_HelpClick(); });

    // The window sees every key before the control with the focus.
    installEventFilter(this);
    // findChildren goes through all levels, so controls inside group boxes are included. A control
    // created later needs its own installEventFilter if its keys are to be seen here first.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);

    setFixedSize(11130 / Tw, 7245 / Tw);
    modWindows::Dock(this, Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowCloseButtonHint);
    // Runs last because it fills and sets the controls built above.
    Form_Load();
}

// For a window deleted without a close event this is where the fee setting is put back; after a
// close it does nothing more.
frmSetup::~frmSetup()
{
    Form_Unload();
}

// Builds the controls page by page, each block working on one frame. Frames 3, 6, 8 and 11 are not
// laid out in these blocks. Inside a block the order of creation matters, because Qt's default tab
// order follows it.
void frmSetup::buildPages()
{
    // Personal Details
    {
        auto *form = new QFormLayout(fraSetup[0]);
        form->addRow(note(fraSetup[0], QStringLiteral("These settings are used on reports which can be viewed on "
                                                      "screen and printed")));
        txtYourname = entry(fraSetup[0], "txtYourname", 100);
        txtCompanyName = entry(fraSetup[0], "txtCompanyName", 100);
        txtAddress = entry(fraSetup[0], "txtAddress", 100);
        txtSuburb = entry(fraSetup[0], "txtSuburb", 50);
        txtPostcode = entry(fraSetup[0], "txtPostcode", 6);
        txtABN = entry(fraSetup[0], "txtABN", 50);
        txtACN = entry(fraSetup[0], "txtACN", 50);
        // The user's full name is left out, so it stays exactly as typed.
        for (Keybox *k : {txtCompanyName, txtAddress, txtSuburb})
            correctCase(k);
        form->addRow(QStringLiteral("Your full name"), txtYourname);
        form->addRow(QStringLiteral("Company name"), txtCompanyName);
        form->addRow(QStringLiteral("Address"), txtAddress);
        form->addRow(QStringLiteral("Suburb"), txtSuburb);
        form->addRow(QStringLiteral("Post code"), txtPostcode);
        form->addRow(QStringLiteral("ABN"), txtABN);
        form->addRow(QStringLiteral("ACN"), txtACN);
    }
    // Program Setup
    {
        QWidget *f = fraSetup[1];
        auto *grid = new QGridLayout(f);
        cmbDateFormat = dropDown(f, "cmbDateFormat");
        lblDateExample = note(f, QString(), "lblDateExample");
        cmbClearingHouseName = dropDown(f, "cmbClearingHouseName");
        cmbTaxname = dropDown(f, "cmbTaxname");
        cmbDays = dropDown(f, "cmbDays");
        cmbCurrency = dropDown(f, "cmbCurrency");
        // Hidden, yet still in use: SetupProgram fills it and chooses the stored symbol, and
        // saveRow writes its text to CurrencyFormat. Removing the control would mean changing
        // both.
        cmbCurrency->setVisible(false);
        auto *lblCurrency = note(f, QStringLiteral("Default currency symbol"), "lblCurrency");
        lblCurrency->setVisible(false);
        grid->addWidget(new QLabel(QStringLiteral("Default date format"), f), 0, 0);
        grid->addWidget(cmbDateFormat, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Example"), f), 0, 2);
        grid->addWidget(lblDateExample, 0, 3);
        grid->addWidget(new QLabel(QStringLiteral("Default clearing house name"), f), 1, 0);
        grid->addWidget(cmbClearingHouseName, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("Default tax name"), f), 2, 0);
        grid->addWidget(cmbTaxname, 2, 1);
        grid->addWidget(new QLabel(QStringLiteral("Remind me to backup every"), f), 3, 0);
        grid->addWidget(cmbDays, 3, 1);
        auto *rule = new QFrame(f);
        rule->setFrameShape(QFrame::HLine);
        grid->addWidget(rule, 4, 0, 1, 4);
        grid->addWidget(note(f, QStringLiteral("You can reset the information messages you receive when using "
                                               "Zorvane by pressing the reset button.")),
                        5, 0, 1, 3);
        btnReset = button(f, "btnReset", QStringLiteral("Reset"));
        grid->addWidget(btnReset, 5, 3);
        grid->setRowStretch(6, 1);
        grid->setColumnStretch(3, 1);
        // activated is sent only for a choice made by the user, so setting the list from code does
        // not delete layouts.
        connect(cmbTaxname, &QComboBox::activated, this, [this] { DeleteLayouts(); });
        connect(cmbClearingHouseName, &QComboBox::activated, this, [this] { DeleteLayouts(); });
        // Today's date written in the picked format, so the user sees the effect before saving.
        connect(cmbDateFormat, &QComboBox::activated, this, [this] {
            if (cmbDateFormat->currentIndex() >= 0)
                lblDateExample->setText(
                    zv::FormatPicture(zv::Variant(zv::Clock::Today()), cmbDateFormat->currentText()));
        });
        connect(btnReset, &QPushButton::clicked, this, [this] { btnReset_Click(); });
    }
    // Default Program Settings
    {
        QWidget *f = fraSetup[5];
        auto *grid = new QGridLayout(f);
        grid->addWidget(note(f, QStringLiteral("Default Portfolio: This is the portfolio Zorvane will open each "
                                               "time you start the program.")),
                        0, 0, 1, 3);
        txtDatabase = entry(f, "txtDatabase");
        txtDatabase->SetShowButton(true);
        grid->addWidget(txtDatabase, 1, 0, 1, 3);
        grid->addWidget(note(f, QStringLiteral("Working Path: The working path is where Zorvane will save all the "
                                               "related files for your portfolio. E.g. Screen shots")),
                        2, 0, 1, 3);
        txtWorkingpath = entry(f, "txtWorkingpath");
        txtWorkingpath->SetShowButton(true);
        grid->addWidget(txtWorkingpath, 3, 0, 1, 3);
        chkRules = checkBox(f, "chkRules", QStringLiteral("Enforce trading rules"));
        chkDualMode = checkBox(f, "chkDualMode", QStringLiteral("Use dual monitor mode"));
        chkAddFess = checkBox(f, "chkAddFess", QStringLiteral("Include fees in trade profit / loss targets"));
        chkNotes = checkBox(f, "chkNotes", QStringLiteral("Ask to add notes after a trade is entered"));
        chkIncludeInsurance =
            checkBox(f, "chkIncludeInsurance", QStringLiteral("Include insurance trades in win/loss ratio"));
        chkBrokerage = checkBox(f, "chkBrokerage", QStringLiteral("Include brokerage and fees in calculatons"));
        // The counter runs on through the rest of the page. The six boxes take rows 4 to 9, the
        // two colour rows 10 and 11, the picture format 12 and its note 13, so a box added to the
        // list moves everything below it down.
        int row = 4;
        for (QCheckBox *c : {chkRules, chkDualMode, chkAddFess, chkNotes, chkIncludeInsurance, chkBrokerage})
            grid->addWidget(c, row++, 0, 1, 3);
        chkHighLightStops =
            checkBox(f, "chkHighLightStops", QStringLiteral("Highlight trades that have hit my stop loss"));
        cmbColour = new ColourBox(f);
        cmbColour->setObjectName(QStringLiteral("cmbColour"));
        chkHighLightProfit =
            checkBox(f, "chkHighLightProfit", QStringLiteral("Highlight trades that have hit my profit target"));
        cmbProfittarget = new ColourBox(f);
        cmbProfittarget->setObjectName(QStringLiteral("cmbProfittarget"));
        for (auto [check, colour] : {std::pair{chkHighLightStops, cmbColour}, {chkHighLightProfit, cmbProfittarget}}) {
            grid->addWidget(check, row, 0);
            grid->addWidget(new QLabel(QStringLiteral("Colour"), f), row, 1, Qt::AlignRight);
            colour->setFixedWidth(900 / Tw);
            colour->setEnabled(false);
            grid->addWidget(colour, row++, 2);
            // The colour can be picked only while its highlight is ticked. Ticking the box from
            // the stored setting sends toggled as well, so the state is right after loading too.
            connect(check, &QCheckBox::toggled, colour, &QWidget::setEnabled);
        }
        // These colours stay in place when the settings hold none that storedColour accepts.
        cmbColour->SetBackColor(StartStopColour);
        cmbProfittarget->SetBackColor(StartProfitColour);
        optBMP = new QRadioButton(QStringLiteral("Save pictures as BMP format"), f);
        optBMP->setObjectName(QStringLiteral("optBMP"));
        optJPG = new QRadioButton(QStringLiteral("Save pictures as JPG format"), f);
        optJPG->setObjectName(QStringLiteral("optJPG"));
        // Both buttons have the same parent, so Qt keeps just one of them checked. JPG is the
        // choice until a portfolio row says otherwise.
        optJPG->setChecked(true);
        grid->addWidget(optBMP, row, 0);
        grid->addWidget(optJPG, row++, 1, 1, 2);
        grid->addWidget(note(f, QStringLiteral("BMP format will give you better picture quality but will have a "
                                               "larger file size")),
                        row++, 0, 1, 3);
        grid->setRowStretch(row, 1);
        grid->setColumnStretch(0, 1);
        // Takes effect in the whole program before anything is saved; storedIncludeFees_ holds the
        // value to return to.
        connect(chkBrokerage, &QCheckBox::toggled, this, [](bool on) { IncludeFees = on; });
        connect(cmbColour, &ColourBox::DropDown, this, [this] { cmbColour_DropDown(); });
        connect(cmbProfittarget, &ColourBox::DropDown, this, [this] { cmbProfittarget_DropDown(); });
        connect(txtDatabase, &Keybox::ButtonClick, this, [this] { txtDatabase_ButtonClick(); });
        connect(txtWorkingpath, &Keybox::ButtonClick, this, [this] { txtWorkingpath_ButtonClick(); });
    }
    // Money Management Rules
    {
        QWidget *f = fraSetup[2];
        auto *grid = new QGridLayout(f);
        txtTrail = entry(f, "txtTrail", 32767, 2);
        txtMaxLoss = entry(f, "txtMaxLoss", 32767, 2);
        txtTargetProfit = entry(f, "txtTargetProfit", 32767, 2);
        txtShorttarget = entry(f, "txtShorttarget", 32767, 2);
        txtTrademaxPercent = entry(f, "txtTrademaxPercent", 32767, 3);
        chkIncludeOpen = checkBox(f, "chkIncludeOpen", QStringLiteral("Include open positions"));
        int row = 0;
        // Percentages as a trader sets them; 0 is what a new portfolio holds and reads as no default. A stop
        // or a short's target of 100 % or more would put the level at nothing; a long target beyond a
        // tenfold price is a typing slip.
        const common::Bounds stop{0, 100, true, false}, longTarget{0, 1000, true, true},
            shortTarget{0, 100, true, false}, capital{0, 100, true, true};
        // The flags that end each Bounds tell whether the lowest and highest value belong to the
        // range: a stop of 99.99 passes and 100 does not, while a long target of 1000 still does.
        // The limits are enforced in SaveSetup.
        for (auto [caption, box, bounds] :
             {std::tuple{"Default Trailing Stop Loss %", txtTrail, stop},
              {"Default Stop Loss %", txtMaxLoss, stop},
              {"Default Target % for a Long Trade", txtTargetProfit, longTarget},
              {"Defualt Target % for a Short Trade", txtShorttarget, shortTarget},
              {"Default % of Your Capital to Use on a Trade", txtTrademaxPercent, capital}}) {
            grid->addWidget(new QLabel(QString::fromLatin1(caption), f), row, 0);
            // The caption is used twice, as the label on the page and as the name given to the box
            // along with its number type.
            box->SetStoredAs(zv::VarType::Double, QString::fromLatin1(caption));
            box->SetBounds(bounds);
            box->setFixedWidth(1200 / Tw);
            grid->addWidget(box, row++, 1);
        }
        // After the loop row is 5, so row - 1 puts the tick box beside the last percentage, the
        // share of capital.
        grid->addWidget(chkIncludeOpen, row - 1, 2);
        auto *rule = new QFrame(f);
        rule->setFrameShape(QFrame::HLine);
        grid->addWidget(rule, row++, 0, 1, 3);
        cmbDefaultMMM = dropDown(f, "cmbDefaultMMM");
        grid->addWidget(new QLabel(QStringLiteral("Default Money Management Model"), f), row, 0);
        grid->addWidget(cmbDefaultMMM, row++, 1, 1, 2);
        // Editable, because 0 is allowed but not offered in the list. SaveSetup therefore reads
        // the text and not the index.
        cmbDecimals = dropDown(f, "cmbDecimals", true);
        grid->addWidget(new QLabel(QStringLiteral("Number of Decimal Places for Prices"), f), row, 0);
        grid->addWidget(cmbDecimals, row++, 1);
        grid->setRowStretch(row, 1);
        grid->setColumnStretch(2, 1);
    }
    // DDE
    {
        QWidget *f = fraSetup[4];
        auto *grid = new QGridLayout(f);
        cmbDDEDefault = dropDown(f, "cmbDDEDefault");
        txtDDEProgram = entry(f, "txtDDEProgram");
        txtDDEProgram->setToolTip(
            QStringLiteral("Name of the external program which supports DDE [topic] will be replaced the link topic"));
        txtDDEItemStock = entry(f, "txtDDEItemStock");
        txtDDEItemStock->setToolTip(QStringLiteral("[code] will be replaced by the security code        [topic] will "
                                                   "be replaced by the link topic"));
        txtDDEItemOptions = entry(f, "txtDDEItemOptions");
        txtDDEItemOptions->setToolTip(QStringLiteral("[code] will be replaced by the security code  [topic] will be "
                                                     "replaced by the link topic"));
        cmbDivide = dropDown(f, "cmbDivide");
        int row = 0;
        for (auto [caption, w] : {std::pair<const char *, QWidget *>{"Auto DDE program setup", cmbDDEDefault},
                                  {"DDE Program", txtDDEProgram},
                                  {"Link Item for stocks/warrants", txtDDEItemStock},
                                  {"Link item for options", txtDDEItemOptions},
                                  {"Divide value by", cmbDivide}}) {
            grid->addWidget(new QLabel(QString::fromLatin1(caption), f), row, 0);
            grid->addWidget(w, row++, 1);
        }
        grid->addWidget(note(f, QStringLiteral("Select the string used to denominate the DDE value in your program.")),
                        0, 2);
        grdDDE = new zv::controls::Grid(f);
        grdDDE->setObjectName(QStringLiteral("grdDDE"));
        // Starts beside the second line and spans six rows, which covers the remaining four
        // inputs, the tip and the link below them.
        grid->addWidget(grdDDE, 1, 2, 6, 1);
        lblDDEHelp = note(f, QString(), "lblDDEHelp");
        grid->addWidget(lblDDEHelp, row++, 0, 1, 2);
        // A label made to look like a link. QLabel has no clicked signal, so eventFilter catches
        // the mouse release on it.
        lblBourseData = note(f, QStringLiteral("Find out more about Bourse Data"), "lblBourseData");
        QFont link = lblBourseData->font();
        link.setUnderline(true);
        lblBourseData->setFont(link);
        lblBourseData->setStyleSheet(QStringLiteral("color: blue;"));
        lblBourseData->setCursor(Qt::PointingHandCursor);
        grid->addWidget(lblBourseData, row++, 0, 1, 2);
        grid->setRowStretch(row, 1);
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(2, 1);
        // Gives the grid its shape and captions now, so it is usable even when no layout file is
        // found later.
        initDdeGrid();
        connect(cmbDDEDefault, &QComboBox::activated, this, [this] { cmbDDEDefault_Click(); });
    }
    // Notifications
    {
        QWidget *f = fraSetup[10];
        auto *box = new QVBoxLayout(f);
        lblNotifications = note(f, QString(), "lblNotifications");
        chkNotifications = checkBox(f, "chkNotifications", QStringLiteral("Enable Notifications"));
        chkAutoClose = checkBox(f, "chkAutoClose", QStringLiteral("Auto Close Notifications"));
        cmdTestNotification = button(f, "cmdTestNotification", QStringLiteral("Test Notification"));
        cmdTestNotification->setEnabled(false);
        box->addWidget(lblNotifications);
        box->addWidget(chkNotifications);
        box->addWidget(note(
            f, QStringLiteral("If you like you can set the notifications to automatically close after 5 seconds")));
        box->addWidget(chkAutoClose);
        box->addWidget(cmdTestNotification, 0, Qt::AlignLeft);
        box->addStretch(1);
        // The test button follows the tick box, which starts unticked, so the button starts
        // disabled to match.
        connect(chkNotifications, &QCheckBox::toggled, cmdTestNotification, &QWidget::setEnabled);
        connect(cmdTestNotification, &QPushButton::clicked, this, [this] { cmdTestNotification_Click(); });
    }
    // Security Codes
    {
        QWidget *f = fraSetup[12];
        auto *box = new QVBoxLayout(f);
        auto *defaults = new QGroupBox(QStringLiteral("Default Code Settings"), f);
        auto *dg = new QGridLayout(defaults);
        dg->addWidget(note(defaults, QStringLiteral("When adding a new security code Zorvane will use these settings "
                                                    "as the code defaults")),
                      0, 0, 1, 2);
        cmbDefaultExchange = dropDown(defaults, "cmbDefaultExchange");
        cmbDefaultUpdate = dropDown(defaults, "cmbDefaultUpdate");
        dg->addWidget(new QLabel(QStringLiteral("Default Exchange"), defaults), 1, 0);
        dg->addWidget(cmbDefaultExchange, 1, 1);
        dg->addWidget(new QLabel(QStringLiteral("Default Update Method"), defaults), 2, 0);
        dg->addWidget(cmbDefaultUpdate, 2, 1);
        dg->setColumnStretch(1, 1);
        box->addWidget(defaults);
        auto *global = new QGroupBox(QStringLiteral("Global Code Updates"), f);
        global->setObjectName(QStringLiteral("fraGlobalCodes"));
        auto *gg = new QGridLayout(global);
        gg->addWidget(note(global, QStringLiteral("Use these two options to update all codes on file to use the "
                                                  "following details")),
                      0, 0, 1, 3);
        cmbUpdateCodesExchange = dropDown(global, "cmbUpdateCodesExchange");
        cmbUpdateCodesUpdate = dropDown(global, "cmbUpdateCodesUpdate");
        // Despite its prefix this is a push button; the drop-down it applies is
        // cmbUpdateCodesExchange.
        cmbUpdateExchange = button(global, "cmbUpdateExchange", QStringLiteral("Apply"));
        cmdUpdateCodesUpdate = button(global, "cmdUpdateCodesUpdate", QStringLiteral("Apply"));
        gg->addWidget(new QLabel(QStringLiteral("Set all codes to this exchange"), global), 1, 0);
        gg->addWidget(cmbUpdateCodesExchange, 1, 1);
        gg->addWidget(cmbUpdateExchange, 1, 2);
        gg->addWidget(new QLabel(QStringLiteral("Set all codes to update via"), global), 2, 0);
        gg->addWidget(cmbUpdateCodesUpdate, 2, 1);
        gg->addWidget(cmdUpdateCodesUpdate, 2, 2);
        gg->setColumnStretch(1, 1);
        box->addWidget(global);
        box->addStretch(1);
        connect(cmbUpdateExchange, &QPushButton::clicked, this, [this] { cmbUpdateExchange_Click(); });
        connect(cmdUpdateCodesUpdate, &QPushButton::clicked, this, [this] { cmdUpdateCodesUpdate_Click(); });
    }
    buildReferencePages();
    // Software Password
    {
        QWidget *f = fraSetup[7];
        auto *outer = new QVBoxLayout(f);
        auto *group = new QGroupBox(QStringLiteral("Set New Password to Allow Access to Zorvane"), f);
        auto *grid = new QGridLayout(group);
        lblPassword = note(group, QString(), "lblPassword");
        grid->addWidget(lblPassword, 0, 0, 1, 2);
        txtPassword = new QLineEdit(group);
        txtPassword->setObjectName(QStringLiteral("txtPassword"));
        txtConfimPassword = new QLineEdit(group);
        txtConfimPassword->setObjectName(QStringLiteral("txtConfimPassword"));
        for (QLineEdit *e : {txtPassword, txtConfimPassword})
            e->setEchoMode(QLineEdit::Password);
        grid->addWidget(new QLabel(QStringLiteral("New Password"), group), 1, 0);
        grid->addWidget(txtPassword, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("Confim New Password"), group), 2, 0);
        grid->addWidget(txtConfimPassword, 2, 1);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        cmdApply = button(group, "cmdApply", QStringLiteral("Apply Password"));
        cmdDeletePassword = button(group, "cmdDeletePassword", QStringLiteral("Delete Password"));
        buttons->addWidget(cmdApply);
        buttons->addWidget(cmdDeletePassword);
        grid->addLayout(buttons, 3, 0, 1, 2);
        outer->addWidget(group);
        outer->addStretch(1);
        // The password has its own buttons and is handled at once; SaveSetup does not touch it, so
        // Save and Apply leave it alone.
        connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
        connect(cmdDeletePassword, &QPushButton::clicked, this, [this] { cmdDeletePassword_Click(); });
    }
}

// Shapes the grid as one heading row and eight field rows, with the captions in a fixed column so
// that only the field names can be edited. It is also called to restore this shape when the layout
// file cannot be loaded.
void frmSetup::initDdeGrid()
{
    grdDDE->SetCols(2);
    grdDDE->SetRows(9);
    grdDDE->SetFixedRows(1);
    grdDDE->SetFixedCols(1);
    grdDDE->SetTextMatrix(0, 0, QStringLiteral("Link Topic"));
    grdDDE->SetTextMatrix(0, 1, QStringLiteral("Field Name"));
    // Grid rows start at 1 below the heading while the caption array starts at 0: row 1 takes
    // caption 0 and row 8 caption 7.
    for (int r = 1; r <= 8; ++r)
        grdDDE->SetTextMatrix(r, 0, QString::fromLatin1(setup::DdeFieldCaptions[r - 1]));
    grdDDE->SetColWidth(0, 1400);
    grdDDE->SetColWidth(1, 2000);
    grdDDE->SetEditable(zv::controls::edKbdMouse);
}

void frmSetup::Form_Load()
{
    try {
        // While this is set, DeleteLayouts and cmbDDEDefault_Click return at once, so choosing
        // stored values is not taken for a change by the user.
        blnLoading = true;
        // Taken before anything is loaded, so Form_Unload has a value to restore even when no
        // portfolio row is read.
        storedIncludeFees_ = IncludeFees;
        // Adding the entries in table order makes the menu row equal to the index in kPages, which
        // ShowAtEntry and ShowBrokers depend on.
        for (const Page &p : kPages)
            lstMenu->addItem(QString::fromLatin1(p.entry));
        SetupProgram();
    } catch (const zv::Error &e) {
        Report("Form_Load", e);
    }
}

// Loads the fixed lists first, then the portfolio's row, then the per-user settings. Each list has
// to be filled before a stored value can be found in it.
void frmSetup::SetupProgram()
{
    modWindows::WaitCursor hourglass;
    try {
        // Fixed lists, each chosen from the store where it has a setting.
        fill(cmbTaxname, {QStringLiteral("GST"), QStringLiteral("VAT"), QStringLiteral("Tax")});
        QStringList dateFormats{QStringLiteral("dd MMM yyyy"), QStringLiteral("ddd MM yyyy"),
                                QStringLiteral("dd/MM/yyyy"), QStringLiteral("MM/dd/yyyy"),
                                QStringLiteral("MMM dd yyyy")};
        // The regional short date ("dd.MM.yyyy", "M/d/yyyy" ...) is what a portfolio without a format of
        // its own shows: the list offers it, so that the box can show it and keep it.
        if (const QString regional = DateFormatOr(QString()); !dateFormats.contains(regional))
            dateFormats.append(regional);
        fill(cmbDateFormat, dateFormats);
        fill(cmbCurrency, {QStringLiteral("$"), QStringLiteral("£"), QStringLiteral("€"), QStringLiteral("¥")});
        fill(cmbDecimals, {"1", "2", "3", "4", "5", "6", "7", "8"});
        QString stored = Settings().GetSetting(kSettings, QStringLiteral("Decimals"), DefaultDecimals);
        Findlistindex(cmbDecimals, stored);
        // The box takes typed text too: a stored value that is not an entry still shows.
        if (cmbDecimals->currentIndex() < 0)
            cmbDecimals->setEditText(stored);
        fill(cmbClearingHouseName,
             {QStringLiteral("OCH"), QStringLiteral("ACH"), QStringLiteral("OCC"), QStringLiteral("--")});
        fill(cmbDivide, {"0", "10", "100", "1000"});
        // These lists take their entry by text, so the wording of an entry is also the form in
        // which it is stored. Rewording one would leave older settings without a match.
        stored = Settings().GetSetting(kDde, QStringLiteral("Divide"), QStringLiteral("0"));
        Findlistindex(cmbDivide, stored);
        fill(cmbDDEDefault, setup::DdePresetEntries());
        fill(cmbDefaultMMM, {QStringLiteral("No Model"), QStringLiteral("Fixed Dollar"),
                             QStringLiteral("Fixed Dollar Risk"), QStringLiteral("Fixed Percent Risk")});
        stored = Settings().GetSetting(kSettings, QStringLiteral("MMM"), QStringLiteral("No Model"));
        Findlistindex(cmbDefaultMMM, stored);
        // A missing preset shows "Select one...", a stored "-1" nothing, one past the list "Select one...".
        const int count = cmbDDEDefault->count();
        // The two reads use different defaults. A missing ID passes the test as -1 but is then
        // read as 0, which selects the first entry, while a stored "-1" is read as -1 both times
        // and selects nothing.
        if (zv::Val(Settings().GetSetting(kDde, QStringLiteral("ID"), QStringLiteral("-1"))) < count)
            cmbDDEDefault->setCurrentIndex(
                static_cast<int>(zv::Val(Settings().GetSetting(kDde, QStringLiteral("ID"), QStringLiteral("0")))));
        else
            cmbDDEDefault->setCurrentIndex(0);
        // Each entry carries its number of days as data, because the text "5 Days" is not what
        // gets stored.
        for (int days : {1, 3, 5, 8, 10, 12, 15})
            cmbDays->addItem(days == 1 ? QStringLiteral("1 Day") : QStringLiteral("%1 Days").arg(days), days);
        cmbDays->setCurrentIndex(-1);
        // Chooses by that data and not by position: a stored "5" picks the third entry, index 2.
        SelectComboByData(static_cast<std::int32_t>(zv::Val(
                              Settings().GetSetting(kSettings, QStringLiteral("BackupDays"), QStringLiteral("5")))),
                          cmbDays);
        // saveRow stores the index of the default method, so the order of these two entries is
        // part of the data: 0 is DDE and 1 is Yahoo. New methods belong at the end.
        for (QComboBox *via : {cmbDefaultUpdate, cmbUpdateCodesUpdate})
            fill(via, {QStringLiteral("DDE Connection"), QStringLiteral("Yahoo Price Update")});

        // Without an open portfolio this part is passed over and the per-user settings below still
        // load.
        if (PortfolioConnection && PortfolioConnection->IsOpen()) {
            SqlText = QStringLiteral("SELECT tblExchanges.Exchange_ID, tblExchanges.ExchangeName From tblExchanges "
                                     "ORDER BY tblExchanges.ExchangeName;");
            for (QComboBox *list : {cmbDefaultExchange, cmbUpdateCodesExchange})
                FillList(list, SqlText, QStringLiteral("Exchange_ID"), QStringLiteral("ExchangeName"));

            zv::db::Recordset rs;
            rs.Open(QStringLiteral("tblGlobal"), *PortfolioConnection, zv::db::adOpenStatic, zv::db::adLockOptimistic,
                    zv::db::adCmdTable);
            // With no row in the table the boxes keep their starting state, and the first save
            // adds the row.
            if (!rs.Eof()) {
                txtYourname->setText(text(rs("Yourname")));
                txtCompanyName->setText(text(rs("CompanyName")));
                txtAddress->setText(text(rs("Address")));
                txtSuburb->setText(text(rs("Suburb")));
                txtPostcode->setText(text(rs("Postcode")));
                txtABN->setText(text(rs("ABN")));
                txtACN->setText(text(rs("ACN")));
                txtTrademaxPercent->setText(numberText(rs("MaxTradePercent")));
                txtMaxLoss->setText(numberText(rs("MaxLoss")));
                txtTargetProfit->setText(numberText(rs("TargetProfit")));
                chkBrokerage->setChecked(ticked(rs("IncludeFees")));
                // From here the value to go back to is the one in the row, in place of the one
                // held when the window opened.
                storedIncludeFees_ = chkBrokerage->isChecked();
                chkNotes->setChecked(ticked(rs("askNotes")));
                chkAddFess->setChecked(ticked(rs("Include_fess_in_PL")));
                (ticked(rs("Save_as_BMP")) ? optBMP : optJPG)->setChecked(true);
                txtTrail->setText(numberText(rs("trailing_stop")));
                chkRules->setChecked(ticked(rs("Enforce_rules")));
                txtShorttarget->setText(numberText(rs("ShortTarget")));
                chkIncludeOpen->setChecked(ticked(rs("IncludeOpenPositions")));
                chkNotifications->setChecked(ticked(rs("Notifications")));
                chkAutoClose->setChecked(ticked(rs("Notifications_Close")));
                // toggled is sent only when the tick changes, so the button is set once directly
                // from the loaded state.
                cmdTestNotification->setEnabled(chkNotifications->isChecked());
                // Chooses a list entry from a text column. Null stands for the given default,
                // while a stored empty text makes no choice: a Null TaxName looks for "GST", an
                // empty one for nothing.
                auto choose = [&rs](QComboBox *list, const char *column, const char *whenNull) {
                    const zv::Variant v = rs(column);
                    QString wanted = v.IsNull() ? QString::fromUtf8(whenNull) : text(v);
                    if (!wanted.isEmpty())
                        Findlistindex(list, wanted);
                };
                choose(cmbTaxname, "TaxName", "GST");
                // The format the program shows for a missing one, so that an unchanged save keeps it.
                storedDateFormat_ = text(rs("DateFormat")).trimmed();
                // storedDateFormat_ keeps what the row really held, possibly nothing, while format
                // is what the box shows. saveRow needs the difference.
                QString format = DateFormatOr(storedDateFormat_);
                Findlistindex(cmbDateFormat, format);
                choose(cmbCurrency, "CurrencyFormat", "$");
                choose(cmbClearingHouseName, "ClearingHouseName", "ACH");
                SelectComboByData(zv::CLng(FieldValue(rs("Default_Exchange"))), cmbDefaultExchange);
                const int via = zv::CInt(FieldValue(rs("Default_update")));
                // An index outside the list is passed over: with two methods only 0 and 1 are
                // taken.
                if (via >= 0 && via < cmbDefaultUpdate->count())
                    SetComboIndex(cmbDefaultUpdate, via);
            }
            rs.Close();
        }

        // Per-user settings.
        // The stored default, or the portfolio in use where none is stored: never a file that is not there.
        storedDefaultPortfolio_ = Settings().GetSetting(kSettings, QStringLiteral("DefaultPortfolio"), QString());
        txtDatabase->setText(storedDefaultPortfolio_.isEmpty() ? PortfolioPath : storedDefaultPortfolio_);
        txtWorkingpath->setText(Settings().GetSetting(kSettings, QStringLiteral("WorkingPath"), QString()));
        if (txtWorkingpath->text().isEmpty()) {
            // Without a documents folder the box stays empty rather than showing the failure's text.
            const QString documents = GetMySpecialPath(csidl::Personal);
            if (QFileInfo(documents).isDir())
                txtWorkingpath->setText(documents);
        }
        long colour = 0;
        // storedColour returns false for a missing or unusable value, and the box then keeps its
        // starting red; the profit box below keeps its green in the same way.
        if (storedColour(Settings().GetSetting(kSettings, QStringLiteral("HighLightColour")), colour))
            cmbColour->SetBackColor(colour);
        if (storedColour(Settings().GetSetting(kSettings, QStringLiteral("ProfitColour")), colour))
            cmbProfittarget->SetBackColor(colour);
        // Any number other than 0 ticks the box, so the "1" and "0" written by flag() read back as
        // they were saved.
        auto tick = [](QCheckBox *box, const char *key) {
            box->setChecked(zv::Val(Settings().GetSetting(kSettings, QString::fromLatin1(key), QStringLiteral("0"))) !=
                            0);
        };
        tick(chkHighLightProfit, "ProfitTargets");
        tick(chkHighLightStops, "Stops");
        tick(chkIncludeInsurance, "Insurance");
        txtDDEProgram->setText(Settings().GetSetting(kDde, QStringLiteral("DDEProgram")));
        txtDDEItemStock->setText(Settings().GetSetting(kDde, QStringLiteral("DDEItemStock")));
        txtDDEItemOptions->setText(Settings().GetSetting(kDde, QStringLiteral("DDEItemOptions")));
        tick(chkDualMode, "Dual");

        lblDDEHelp->setText(QStringLiteral("Tip: Make sure you have selected DDE as the method to update via in \r\n"
                                           "Trading > Security codes window.\r\n\r\n"
                                           "Refer to help(F1) for further information."));
        // The field names come back from this file. Their copies in the DDE settings are written
        // by SaveSetup but not read here.
        if (FileExists(setup::DdeGridFile())) {
            try {
                grdDDE->LoadGrid(setup::DdeGridFile());
            } catch (const zv::Error &e) {
                // A damaged layout file costs the field names only, never the rest of the load.
                initDdeGrid();
                Report("SetupProgram", e);
            }
        }
        // Comes after the load, when the grid has its final shape from either the file or
        // initDdeGrid. The list offers the field names in column 1.
        grdDDE->SetColComboList(1, QString::fromLatin1(setup::DdeFieldList));
        // From here on a choice in the lists counts as the user's own.
        blnLoading = false;
    } catch (const zv::Error &e) {
        // 3021 is the ADO error for having no current record, which here means the portfolio has
        // no global data. The user is told instead of the error being logged.
        if (e.Number() == 3021) {
            showOk(QStringLiteral("There was no data found for the global portfolio setup."));
            return;
        }
        Report("SetupProgram", e);
    }
}

// Writes the tblGlobal row from the controls and then refreshes the program's own copies from it.
// It catches nothing, so an error goes up to SaveSetup and ends the save there.
bool frmSetup::saveRow()
{
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("tblGlobal"), Globals::Portfolio(), zv::db::adOpenStatic, zv::db::adLockOptimistic,
            zv::db::adCmdTable);
    // The table is used as a single row: the first save creates it and later ones change it.
    if (rs.Eof())
        rs.AddNew();
    const std::pair<const char *, const Keybox *> texts[] = {{"Yourname", txtYourname},
                                                             {"CompanyName", txtCompanyName},
                                                             {"Address", txtAddress},
                                                             {"Suburb", txtSuburb},
                                                             {"Postcode", txtPostcode},
                                                             {"ABN", txtABN},
                                                             {"ACN", txtACN}};
    for (const auto &[column, box] : texts)
        rs.SetValue(column, NullIt(box->text(), false));
    // A percentage is stored as its box reads it ("2,5" with a decimal comma is 2.5, never 2); empty is 0.
    const auto percent = [](const Keybox *box) { return zv::Variant(common::BoxValue(box->text())); };
    rs.SetValue("MaxTradePercent", percent(txtTrademaxPercent));
    rs.SetValue("MaxLoss", percent(txtMaxLoss));
    rs.SetValue("TargetProfit", percent(txtTargetProfit));
    rs.SetValue("IncludeFees", chkBrokerage->isChecked());
    rs.SetValue("askNotes", chkNotes->isChecked());
    rs.SetValue("Save_as_BMP", optBMP->isChecked());
    rs.SetValue("Include_fess_in_PL", chkAddFess->isChecked());
    rs.SetValue("trailing_stop", percent(txtTrail));
    rs.SetValue("Enforce_rules", chkRules->isChecked());
    rs.SetValue("ShortTarget", percent(txtShorttarget));
    rs.SetValue("IncludeOpenPositions", chkIncludeOpen->isChecked());
    rs.SetValue("TaxName", cmbTaxname->currentText());
    rs.SetValue("CurrencyFormat", cmbCurrency->currentText());
    rs.SetValue("ClearingHouseName", cmbClearingHouseName->currentText());
    // A portfolio that follows the user's regional date keeps following it when the box is left at it,
    // so the file shows the next user's own form.
    const QString dateFormat = cmbDateFormat->currentText();
    // With nothing stored and the box still at the regional format, an empty value is written.
    // Picking another entry writes that entry's text, and from then on the portfolio has its own
    // format.
    if (storedDateFormat_.isEmpty() && dateFormat == DateFormatOr(QString()))
        rs.SetValue("DateFormat", zv::Variant());
    else
        rs.SetValue("DateFormat", dateFormat);
    rs.SetValue("Notifications", chkNotifications->isChecked());
    rs.SetValue("Notifications_Close", chkAutoClose->isChecked());
    // Without a choice the column keeps what it has; writing the index would store -1.
    if (cmbDefaultExchange->currentIndex() >= 0)
        rs.SetValue("Default_Exchange", ChosenId(cmbDefaultExchange));
    if (cmbDefaultUpdate->currentIndex() >= 0)
        rs.SetValue("Default_update", cmbDefaultUpdate->currentIndex());
    // If this throws, the assignments below are not reached and the program goes on with its old
    // values.
    rs.Update();

    // The program's copies follow only a row that was stored.
    IncludeFees = ticked(rs("IncludeFees"));
    // Moves the restore point to the stored value, so closing the window after an Apply keeps the
    // new fee setting.
    storedIncludeFees_ = IncludeFees;
    askNotes = ticked(rs("askNotes"));
    Save_as_BMP = ticked(rs("Save_as_BMP"));
    Include_fess_in_PL = ticked(rs("Include_fess_in_PL"));
    Enforce_rules = ticked(rs("Enforce_rules"));
    // Read from the record and not from the lists, because the column is skipped above when
    // nothing is chosen and may hold an earlier value.
    Default_Exchange = zv::CLng(FieldValue(rs("Default_Exchange")));
    Default_update = zv::CInt(FieldValue(rs("Default_update")));
    Yourname = text(rs("Yourname"));
    IncludeOpenPositions = ticked(rs("IncludeOpenPositions"));
    TaxName = text(rs("TaxName"));
    ClearingHouseName = text(rs("ClearingHouseName"));
    MaxLoss = zv::CDbl(FieldValue(rs("MaxLoss")));
    trailing_stop = zv::CDbl(FieldValue(rs("trailing_stop")));
    TargetProfit = zv::CDbl(FieldValue(rs("TargetProfit")));
    ShortTarget = zv::CDbl(FieldValue(rs("ShortTarget")));
    Notifications = ticked(rs("Notifications"));
    Notifications_Close = ticked(rs("Notifications_Close"));
    rs.Close();
    return true;
}

// All checks come before the first write, so refused input leaves both the row and the settings as
// they were. After that the row, the settings, the grid file and the date format follow in this
// order, and any early return keeps the window open.
void frmSetup::SaveSetup()
{
    try {
        int places = 0;
        // The text is checked because the box can be typed in. places is used further down, once
        // the row has been written.
        if (!setup::ReadDecimals(cmbDecimals->currentText(), places)) {
            showOk(QStringLiteral("The number of decimal places for prices must be a whole number from 0 to 8."));
            cmbDecimals->setFocus();
            return;
        }
        // The same five boxes were given their bounds in buildPages; a new percentage box must be
        // added in both places.
        if (RefuseOutOfRange({txtTrail, txtMaxLoss, txtTargetProfit, txtShorttarget, txtTrademaxPercent}))
            return;
        // Which portfolio opens next changes only when the box names one other than the stored default (where
        // none is stored, the portfolio in use it shows), and only to a file that is there.
        const QString defaultPortfolio = txtDatabase->text().trimmed();
        // Where no default is stored, the portfolio in use shown in the box differs from it and is
        // stored by the first save. Clearing the box when a default is stored also counts as a
        // change, and the file test then refuses it.
        const bool newDefault = defaultPortfolio != storedDefaultPortfolio_;
        if (newDefault && !QFileInfo(defaultPortfolio).isFile()) {
            showOk(QStringLiteral("The Default Portfolio \"%1\" could not be found. Please choose a portfolio that "
                                  "exists; the default portfolio has not been changed.")
                       .arg(defaultPortfolio));
            txtDatabase->setFocus();
            return;
        }
        // Goes before the settings: if it throws, the handler ends the save with no setting
        // written and Decimals unchanged.
        saveRow();
        Decimals = static_cast<std::int16_t>(places);

        // A value that cannot be written is told at once; the window stays open with the edits.
        auto store = [](const QString &section, const char *key, const QString &value) {
            if (Settings().SaveSetting(section, QString::fromLatin1(key), value))
                return true;
            showOk(QStringLiteral("Your settings could not be saved: the setting \"%1\" could not be written.")
                       .arg(QString::fromLatin1(key)));
            return false;
        };
        // Falls back to the 5 days that loading also assumes when no number is stored.
        const int days = cmbDays->currentIndex() >= 0 ? ChosenId(cmbDays) : 5;
        if (newDefault) {
            if (!store(kSettings, "DefaultPortfolio", defaultPortfolio))
                return;
            // Remembered at once, so the next Apply with the same text is no change and does not
            // test the file again.
            storedDefaultPortfolio_ = defaultPortfolio;
        }
        const std::pair<const char *, QString> settings[] = {
            {"Stops", flag(chkHighLightStops)},
            {"Insurance", flag(chkIncludeInsurance)},
            {"HighLightColour", QString::number(cmbColour->BackColor())},
            {"MMM", cmbDefaultMMM->currentText()},
            {"Decimals", cmbDecimals->currentText()},
            {"WorkingPath", txtWorkingpath->text()},
            {"BackupDays", QString::number(days)},
            {"ProfitColour", QString::number(cmbProfittarget->BackColor())},
            {"ProfitTargets", flag(chkHighLightProfit)},
        };
        // Stops at the first setting that cannot be written. store has already told the user which
        // one, so nothing more is said here.
        for (const auto &[key, value] : settings)
            if (!store(kSettings, key, value))
                return;

        // A vector, because the eight names from the grid and the two list values are added to the
        // three texts below.
        std::vector<std::pair<const char *, QString>> dde = {
            {"DDEProgram", txtDDEProgram->text()},
            {"DDEItemStock", txtDDEItemStock->text()},
            {"DDEItemOptions", txtDDEItemOptions->text()},
        };
        // Row r belongs to entry r - 1 of DdeFieldSettings, the same shift that initDdeGrid uses
        // for the captions.
        for (int r = 1; r <= 8; ++r)
            dde.emplace_back(setup::DdeFieldSettings[r - 1], grdDDE->TextMatrix(r, 1));
        dde.emplace_back("Divide", cmbDivide->currentText());
        // The position in the preset list is stored, with -1 for no choice; SetupProgram reads
        // both back. Changing the order of the presets would make a stored number point to another
        // one.
        dde.emplace_back("ID", QString::number(cmbDDEDefault->currentIndex()));
        for (const auto &[key, value] : dde)
            if (!store(kDde, key, value))
                return;
        // The portfolio open makes the folder; one removed since must not stop the save.
        QDir().mkpath(setup::SharedLayoutsFolder());
        grdDDE->SaveGrid(setup::DdeGridFile());

        if (!store(kSettings, "Dual", flag(chkDualMode)))
            return;
        // The program's date format changes only now, after all the settings have been written.
        DateFormat = DateFormatOr(cmbDateFormat->currentText());
        mdiMainFace::ShowOwnerAndFees();
        // Reached only when every write went through, so Save never closes the window over a
        // setting that was not stored.
        if (!blnApply)
            Forms::Unload(this);
    } catch (const zv::Error &e) {
        Report("SaveSetup", e);
    }
}

// Brings the window up at a menu row, counted from 0 as in kPages.
void frmSetup::ShowAtEntry(int entry)
{
    modWindows::ShowInFront(this);
    // Setting the row that is already current sends no signal, so the page is loaded by a direct
    // call in that case.
    if (lstMenu->currentRow() == entry)
        lstMenu_Click();
    else
        lstMenu->setCurrentRow(entry);
}

void frmSetup::ShowBrokers()
{
    modWindows::ShowInFront(this);
    lstMenu->setCurrentRow(Brokers);
    // Shown and filled directly, since setCurrentRow does nothing when Brokers is already the
    // current row. When the row does change, lstMenu_Click has called AddBrokers too, so that
    // method must stand being run twice.
    fraSetup[kPages[Brokers].frame]->setVisible(true);
    Forms::CallByName(this, "AddBrokers");
}

// Shows the first page with no menu entry selected. HelpTopic takes the missing selection to mean
// this page.
void frmSetup::ShowPersonalDetails()
{
    modWindows::ShowInFront(this);
    if (lstMenu->currentItem()) {
        // Clearing the current item sends currentRowChanged, and lstMenu_Click then hides every
        // frame. The page is therefore shown only after this.
        lstMenu->setCurrentItem(nullptr);
        lstMenu->clearSelection();
    }
    showPage(kPages[PersonalDetails].frame);
}

// Hides all frames and then shows the one asked for. A number outside the array, such as the -1
// passed by lstMenu_Click, or the empty slot 9 leaves nothing visible.
void frmSetup::showPage(int frame)
{
    for (QGroupBox *f : fraSetup)
        if (f)
            f->setVisible(false);
    if (frame >= 0 && frame < FrameCount && fraSetup[frame])
        fraSetup[frame]->setVisible(true);
}

void frmSetup::lstMenu_Click()
{
    try {
        // Hides the old page first, so that when no item is current the page area is left empty.
        showPage(-1);
        const QString chosen = lstMenu->currentItem() ? lstMenu->currentItem()->text() : QString();
        for (int i = 0; i < PageCount; ++i) {
            if (chosen != QLatin1String(kPages[i].entry))
                continue;
            showPage(kPages[i].frame);
            switch (i) {
            // The four cases that call a method by name fill their page on each visit, so it shows
            // the data as it is now. The name is a plain string, so renaming such a method needs a
            // change here that the compiler will not ask for.
            case Accounts: Forms::CallByName(this, "AddAccounts"); break;
            case FinancingCosts: Forms::CallByName(this, "AddFinance"); break;
            case Brokers: Forms::CallByName(this, "AddBrokers"); break;
            case Instruments: Forms::CallByName(this, "FillInstruments"); break;
            case Notices:
                lblNotifications->setText(QStringLiteral("Notifications are used to alert you to trades that have hit "
                                                         "their stop losses after your complete a price update."));
                break;
            case Password:
                lblPassword->setText(QStringLiteral("By setting a password you can lock Zorvane from other users. The "
                                                    "password will deny all access to Zorvane until you log in.\r\n"
                                                    "\r\nThe password will be active for each portfolio."));
                break;
            default: break;
            }
            // Ends the search through the table; the breaks above only leave the switch.
            break;
        }
    } catch (const zv::Error &e) {
        Report("lstMenu_Click", e);
    }
}

// Without a selection the topic is that of Personal Details, 23, to match ShowPersonalDetails. The
// Password page has 0, for which ctlTopBar_HelpClick opens nothing.
int frmSetup::HelpTopic() const
{
    const QString chosen = lstMenu->currentItem() ? lstMenu->currentItem()->text() : QString();
    if (chosen.isEmpty())
        return kPages[PersonalDetails].help;
    for (const Page &p : kPages)
        if (chosen == QLatin1String(p.entry))
            return p.help;
    return 0;
}

void frmSetup::ctlTopBar_HelpClick()
{
    const int topic = HelpTopic();
    if (!AppHelp || topic == 0)
        return;
    // Topic and window name are set on the shared help object first, because the display call that
    // follows takes neither.
    AppHelp->SetHHTopicID(topic);
    AppHelp->SetHHWindow(QStringLiteral("Main"));
    AppHelp->HHDisplayTopicID(nullptr);
}

// blnApply is set before the call because SaveSetup reads it at its end to decide whether to
// close.
void frmSetup::btnSave_Click()
{
    blnApply = false;
    SaveSetup();
}

void frmSetup::cmdApplyMain_Click()
{
    blnApply = true;
    SaveSetup();
}

// Closes without storing and without a question: edits that were not applied are dropped.
void frmSetup::cmdClose_Click()
{
    Forms::Unload(this);
}

void frmSetup::cmdApply_Click()
{
    try {
        if (txtPassword->text().isEmpty()) {
            showOk(QStringLiteral("You must enter a password before you can save it."));
            return;
        }
        // The comparison is exact, so "Abc" and "abc" do not match. Both boxes keep their text
        // after a refusal.
        if (txtPassword->text() != txtConfimPassword->text()) {
            showOk(QStringLiteral("Your passwords do not match. Please re-enter them to ensure they are correct."));
            return;
        }
        if (!modPassword::SetPassword(txtPassword->text())) {
            showOk(QStringLiteral("Your password could not be saved. Your settings could not be written."));
            return;
        }
        showOk(QStringLiteral("Your password has been saved!"));
    } catch (const zv::Error &e) {
        Report("cmdApply_Click", e);
    }
}

void frmSetup::cmdDeletePassword_Click()
{
    MessageText = QStringLiteral("This will deleet your password. Do you wish to contine?");
    // Only a clear Yes goes on; any other result leaves the password as it is.
    if (ShowMessage(MessageText, zv::ui::buttons::YesNo, zv::ui::icon::Information) != zv::ui::result::Yes)
        return;
    if (!modPassword::ClearPassword()) {
        showOk(QStringLiteral("Your password could not be deleted. Your settings could not be written."));
        return;
    }
    showOk(QStringLiteral("Your password has been deleted!"));
}

// Shows a sample alert using the auto-close tick as it stands on the page, saved or not. The 5000
// matches the 5 seconds the page speaks of, and 0 is passed when the box is not ticked.
void frmSetup::cmdTestNotification_Click()
{
    try {
        QWidget *alert = frmAlertFace::NewAlert();
        frmAlertFace::DisplayAlert(alert, QStringLiteral("Your trade for 1,000 XYZ Shares has hit your stop loss"),
                                   QStringLiteral("A Stop Loss Was Triggered"), -1,
                                   static_cast<std::int16_t>(chkAutoClose->isChecked() ? 5000 : 0), 1);
    } catch (const zv::Error &e) {
        Report("cmdTestNotification_Click", e);
    }
}

void frmSetup::btnReset_Click()
{
    try {
        const QString messages = QStringLiteral("Messages");
        // The names to delete come from the store itself, so a newly added message needs no entry
        // here to be reset.
        for (const auto &value : Settings().GetAllSettings(messages))
            Settings().DeleteSetting(messages, value.first);
        showOk(QStringLiteral("Your messages have been reset."));
    } catch (const zv::Error &e) {
        Report("btnReset_Click", e);
    }
}

// Runs as soon as another tax or clearing house name is picked, without waiting for a save.
void frmSetup::DeleteLayouts()
{
    if (blnLoading)
        return;
    try {
        setup::DeleteStaleLayoutFiles();
    } catch (const zv::Error &e) {
        Report("DeleteLayouts", e);
    }
}

// Copies a preset into the DDE boxes and the grid after asking. Only the controls change; the
// values are stored with the next Save or Apply.
void frmSetup::cmbDDEDefault_Click()
{
    if (blnLoading)
        return;
    const int index = cmbDDEDefault->currentIndex();
    // Entry 0 is the "Select one..." line and -1 means no choice, so presets start at 1: entry 1
    // is preset 0. The upper test keeps index - 1 inside the preset list.
    if (index < 1 || index > static_cast<int>(setup::DdePresets().size()))
        return;
    try {
        const setup::DdePreset &preset = setup::DdePresets()[static_cast<std::size_t>(index - 1)];
        MessageText = QStringLiteral("This will setup Zorvane to use ") + QString::fromLatin1(preset.questionName) +
                      QStringLiteral(" as your DDE server.\r\n\r\nDo you want to change your settings?");
        if (ShowMessage(MessageText, zv::ui::buttons::YesNo, zv::ui::icon::Information, App::Title()) !=
            zv::ui::result::Yes)
            return;
        // The first preset is Bourse Data, and only this one gets the extra notice about having
        // DDE activated.
        if (index == 1) {
            MessageText = QStringLiteral("If Zorvane is unable to connect to Bourse Data DDE please contact Bourse and "
                                         "request DDE to be activated for your account.");
            ShowMessage(MessageText, zv::ui::buttons::OK, zv::ui::icon::Information, QString(),
                        QStringLiteral("BourseDDE"));
        }
        txtDDEProgram->setText(QString::fromLatin1(preset.program));
        txtDDEItemStock->setText(QString::fromLatin1(preset.itemStock));
        txtDDEItemOptions->setText(QString::fromLatin1(preset.itemOptions));
        QString divide = QString::fromLatin1(preset.divide);
        Findlistindex(cmbDivide, divide);
        // Fills the field name column: preset fields 0 to 7 go to rows 1 to 8, below the heading.
        for (int r = 1; r <= 8; ++r)
            grdDDE->SetTextMatrix(r, 1, QString::fromLatin1(preset.fields[static_cast<std::size_t>(r - 1)]));
    } catch (const zv::Error &e) {
        Report("cmbDDEDefault_Click", e);
    }
}

void frmSetup::lblBourseData_Click()
{
    try {
        const QString page = setup::BourseDataPage();
        zv::ui::TellWhenNotOpened(zv::ui::OpenUrl(page), page);
    } catch (const zv::Error &e) {
        Report("lblBourseData_Click", e);
    }
}

void frmSetup::txtDatabase_ButtonClick()
{
    try {
        zv::ui::FileRequest request;
        request.filter = QStringLiteral("Database Files|*.zvd");
        request.initialDir = WorkingPath;
        request.owner = this;
        const zv::ui::FileResult chosen = zv::ui::ShowOpen(request);
        // An empty name means that no file was chosen, and the box keeps its text. Whether the
        // file exists is checked in SaveSetup, since a path can also be typed.
        if (!chosen.fileName.isEmpty())
            txtDatabase->setText(chosen.fileName);
    } catch (const zv::Error &e) {
        Report("txtDatabase_ButtonClick", e);
    }
}

void frmSetup::txtWorkingpath_ButtonClick()
{
    const QString chosen = BrowseForFolder(this, QStringLiteral("Choose a working path:"), 1, csidl::Desktop);
    // As with the portfolio, an empty result leaves the earlier path in the box.
    if (!chosen.isEmpty())
        txtWorkingpath->setText(chosen);
}

// Opens the colour dialog for either box. dialogColour_ is shared by the two, so the dialog starts
// with the colour last seen in it, not with the colour of the box, and with black the first time.
void frmSetup::pickColour(ColourBox *box, QCheckBox *next)
{
    zv::ui::ColorRequest request;
    request.initial = dialogColour_.isValid() ? dialogColour_ : QColor(Qt::black);
    request.owner = this;
    const zv::ui::ColorResult result = zv::ui::ShowColor(request);
    // The dialog keeps its last colour between uses, also when cancelled.
    dialogColour_ = result.color;
    const long value = zv::ui::ToColorValue(result.color);
    // Black has the value 0, which storedColour reads as no colour at all. It is ignored here so
    // that a box cannot show a colour that would be lost on the next load.
    if (result.accepted && value != 0)
        box->SetBackColor(value);
    // Moves the focus from the colour box to its tick box, whether or not a colour was chosen.
    next->setFocus();
}

void frmSetup::cmbColour_DropDown()
{
    try {
        pickColour(cmbColour, chkHighLightStops);
    } catch (const zv::Error &e) {
        Report("cmbColour_DropDown", e);
    }
}

void frmSetup::cmbProfittarget_DropDown()
{
    try {
        pickColour(cmbProfittarget, chkHighLightProfit);
    } catch (const zv::Error &e) {
        Report("cmbProfittarget_DropDown", e);
    }
}

void frmSetup::Form_Unload()
{
    // Both closeEvent and the destructor come here. Without the guard the later call could
    // overwrite an IncludeFees that had been changed in the meantime.
    if (unloaded_)
        return;
    unloaded_ = true;
    // The fee box acts at once; a close without a store puts the stored setting back.
    IncludeFees = storedIncludeFees_;
}

void frmSetup::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    QWidget::closeEvent(event);
    // The unload is requested only for a close that was accepted and does not already carry
    // zvUnloaded, so one that comes with the mark does not start another.
    if (event->isAccepted() && !property("zvUnloaded").toBool())
        Forms::Unload(this);
}

// Receives the events of the window and of the controls present when it was built. Returning true
// ends an event here, and everything else goes on to its control.
bool frmSetup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Escape closes from any control, with the same effect as the Close button.
        if (key == Qt::Key_Escape) {
            cmdClose_Click();
            return true;
        }
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Enter leads through the password page: from the first box to the second, and from there
        // to the same check as the Apply Password button.
        if (enter && watched == txtPassword) {
            txtConfimPassword->setFocus();
            return true;
        }
        if (enter && watched == txtConfimPassword) {
            cmdApply_Click();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease && watched == lblBourseData) {
        // Acts on the release of any mouse button over the label, as the button itself is not
        // looked at.
        lblBourseData_Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The shared end of the handlers' catch blocks. The routine name is passed by hand, so a handler
// copied from another needs its own name here for the log to be of use.
void frmSetup::Report(const char *routine, const zv::Error &e) const
{
    LogToAppLog(capplog::Form, kModule, QString::fromLatin1(routine), e);
}
