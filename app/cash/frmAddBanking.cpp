/*
 * Takes one bank account entry, new or stored, from a small form and saves it. The constructor
 * builds the controls and Form_Load fills them for a new entry; a caller may then use ForAccount
 * to preselect an account or Edit to load a stored entry. The hidden lblBank_ID holds the entry's
 * id and is empty for a new one, and opened_ holds what was read of the stored row. Entry()
 * gathers the boxes into one record, which the save checks, stores and follows with a refresh of
 * the banking window before closing.
 */
#include "cash/frmAddBanking.h"

#include "cash/BankEntry.h"
#include "cash/HelpTopic.h"
#include "cash/frmAddBankingFace.h"
#include "common/DateBoxes.h"
#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmBankingFace.h"
#include "common/modForms.h"
#include "common/modFunctions.h"
#include "common/modLists.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "controls/datepicker/DatePicker.h"
#include "runtime/Clock.h"
#include "runtime/Error.h"
#include "ui/Ui.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The names the face promises its callers.
ZV_FACE_CHECK(frmAddBanking, frmAddBankingFace, Edit);
ZV_FACE_CHECK(frmAddBanking, frmAddBankingFace, ForAccount);
ZV_FACE_CHECK(frmAddBanking, frmAddBankingFace, lblBank_ID);

namespace {

const QString kModule = frmAddBankingFace::Name;
// Sizes in twips, 1440 to the inch: at 96 dots to the inch, 6210 by 4620 is 414 by 308 pixels.
constexpr long kWidth = 6210;
constexpr long kHeight = 4620;

} // namespace

frmAddBanking::frmAddBanking(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, kModule);
    setWindowTitle(QStringLiteral("Account Entry"));

    TopBar = new ctlTopBar(this);
    TopBar->setObjectName(QStringLiteral("ctlTopBar"));
    TopBar->setCaption(QStringLiteral("Account Entry"));
    TopBar->setEnablePrint(false);

    fraMain = new QFrame(this);
    fraMain->setObjectName(QStringLiteral("fraMain"));
    fraMain->setFrameShape(QFrame::StyledPanel);

    txtAmount = new Keybox(fraMain);
    txtAmount->setObjectName(QStringLiteral("txtAmount"));
    txtAmount->SetDecimals(3);
    txtAmount->SetStoredAs(zv::VarType::Currency, QStringLiteral("Amount"));
    cmbType = new QComboBox(fraMain);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    dtpBankDate = new zv::controls::DatePicker(fraMain);
    dtpBankDate->setObjectName(QStringLiteral("dtpBankDate"));
    DateBoxes::RefuseNonDates(dtpBankDate, QStringLiteral("Transaction Date"));
    cmbAccount = new QComboBox(fraMain);
    cmbAccount->setObjectName(QStringLiteral("cmbAccount"));
    txtMemo = new QPlainTextEdit(fraMain);
    txtMemo->setObjectName(QStringLiteral("txtMemo"));
    // Tab moves on to the buttons instead of typing a tab into the memo.
    txtMemo->setTabChangesFocus(true);
    txtMemo->setMaximumHeight(80);
    // Never shown: it carries the entry's id between Edit, ForAccount, Entry and the save.
    lblBank_ID = new QLabel(this);
    lblBank_ID->setObjectName(QStringLiteral("lblBank_ID"));
    lblBank_ID->hide();

    auto *form = new QFormLayout(fraMain);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("Amount"), txtAmount);
    form->addRow(QStringLiteral("Transaction Type"), cmbType);
    form->addRow(QStringLiteral("Transaction Date"), dtpBankDate);
    form->addRow(QStringLiteral("Account"), cmbAccount);
    form->addRow(QStringLiteral("Extra Infomation"), txtMemo);

    btnSave = new QPushButton(QStringLiteral("&Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    cmdCancel = new QPushButton(QStringLiteral("&Close"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(cmdCancel);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 6, 10, 8);
    body->setSpacing(6);
    body->addWidget(fraMain, 1);
    body->addLayout(buttons);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(TopBar);
    main->addLayout(body);

    connect(btnSave, &QPushButton::clicked, this, [this] { btnSave_Click(); });
    // Closes without saving or asking, so anything typed is dropped.
    connect(cmdCancel, &QPushButton::clicked, this, [this] { Forms::Unload(this); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [] { cash::ShowHelpTopic(46); });

    setFixedSize(Twips::ToPixels(kWidth), Twips::ToPixels(kHeight));
    modWindows::Dock(this, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Comes last because it fills controls that must already exist.
    Form_Load();
}

// Covers a window destroyed without a close event; after a normal close saveState has already run
// and does nothing here.
frmAddBanking::~frmAddBanking()
{
    saveState();
}

void frmAddBanking::Form_Load()
{
    try {
        StartupWindowpos(this, false, false, false, true, true, kWidth, kHeight);
        dtpBankDate->SetFormat(zv::controls::DatePicker::dtpCustom);
        dtpBankDate->SetCustomFormat(DateFormat);
        dtpBankDate->SetValue(zv::Clock::Today());
        // Items are added in order of kind, so an item's index is its kind number. Edit and
        // Entry() rely on this, and sorting the list or putting an item in between would store
        // wrong kinds.
        for (int kind = 0; kind < cash::KindCount; ++kind)
            cmbType->addItem(cash::KindText(kind));
        cmbType->setCurrentIndex(0);
        // Every account, inactive ones too: an old entry may belong to one.
        FillList(cmbAccount, QStringLiteral("SELECT Account_ID, Accountname FROM tblAccount ORDER BY Accountname"),
                 QStringLiteral("Account_ID"), QStringLiteral("Accountname"));
        // Only a starting choice, which ForAccount or Edit may replace afterwards.
        SelectComboByData(DefaultAccountId, cmbAccount);
    } catch (const zv::Error &e) {
        // An error is logged and goes no further, so the window still opens with whatever was
        // filled before it.
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Form_Load"), e);
    }
}

void frmAddBanking::ForAccount(qint32 accountId)
{
    // Applies to a new entry only; once Edit has loaded one, its own account stays selected.
    if (lblBank_ID->text().isEmpty())
        SelectComboByData(accountId, cmbAccount);
}

void frmAddBanking::Edit(qint32 Bank_ID)
{
    // Asking again for the entry already open returns before anything is read, so what the user
    // has typed into it is kept.
    if (opened_.Remembers() && zv::Val(lblBank_ID->text()) == Bank_ID)
        return;
    try {
        const std::optional<cash::BankEntry> entry = cash::ReadBankEntry(Bank_ID);
        if (!entry) {
            ShowMessage(QStringLiteral("This entry has been deleted in another window."), zv::ui::buttons::OK,
                        zv::ui::icon::Information);
            // Nothing has been changed at this point: the id label is not set and the boxes keep
            // what they held.
            return;
        }
        lblBank_ID->setText(QString::number(Bank_ID));
        // A stored kind outside the list leaves the present choice, as setting an index out of
        // range would clear it.
        if (entry->kind >= 0 && entry->kind < cmbType->count())
            cmbType->setCurrentIndex(entry->kind);
        // For kind 0 the amount box is left as it is, although the kind itself is selected above.
        if (entry->kind >= 1 && entry->kind < cash::KindCount)
            txtAmount->setText(zv::CStr(zv::Variant(entry->amount)));
        dtpBankDate->SetValue(entry->date);
        txtMemo->setPlainText(entry->notes);
        SelectComboByData(entry->accountId, cmbAccount);
        // Read after the boxes are filled, because the untouched state is taken from Entry(), as
        // the boxes give the values back. Taken earlier, it would describe the form before
        // loading, and an entry nobody changed would look edited.
        opened_ = lot_state::Opened::Read(Globals::Portfolio(), lot_state::Row::BankEntry, Bank_ID);
        opened_.SetUntouched(cash::BankColumns(Entry()));
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Edit"), e);
    }
}

void frmAddBanking::btnSave_Click()
{
    // A second click queued behind the save would write the entry again.
    if (saving_)
        return;
    saving_ = true;
    // Clears the flag on every way out, including the early returns and an exception; a flag left
    // set would make the button dead.
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } release{saving_};

    // Must come before Entry(), which turns the boxes into values without telling the user about
    // any it cannot use.
    if (DateBoxes::RefuseUnreadDates({dtpBankDate}) || RefuseOutOfRange({txtAmount}))
        return;
    // Read once, so the values checked are exactly the values saved.
    const cash::BankEntry entry = Entry();

    const cash::EntryCheck check = cash::CheckBankEntry(entry, zv::Clock::Today());
    if (check != cash::EntryCheck::Ok) {
        ShowMessage(cash::CheckMessage(check), zv::ui::buttons::OK, zv::ui::icon::Information);
        // Puts the user in the box the message is about; a result not named here goes to the
        // account box.
        QWidget *focus = check == cash::EntryCheck::Amount || check == cash::EntryCheck::NegativeDeposit ||
                                 check == cash::EntryCheck::NegativeWithdrawal
                             ? static_cast<QWidget *>(txtAmount)
                         : check == cash::EntryCheck::Kind       ? static_cast<QWidget *>(cmbType)
                         : check == cash::EntryCheck::FutureDate ? static_cast<QWidget *>(dtpBankDate)
                                                                 : static_cast<QWidget *>(cmbAccount);
        focus->setFocus();
        return;
    }

    std::int32_t bankId = 0;
    {
        // The inner block ends the wait cursor as soon as the save returns, before the refresh and
        // the closing.
        modWindows::WaitCursor hourglass;
        bankId = cash::SaveBankEntry(entry, kModule, QStringLiteral("btnSave_Click"));
    }
    if (bankId == 0)
        return; // told by the save; the window keeps the user's input
    lblBank_ID->setText(QString::number(bankId));
    // Reached only after a successful save, so the banking window reads the stored entry.
    frmBankingFace::Refresh();
    Forms::Unload(this);
}

cash::BankEntry frmAddBanking::Entry() const
{
    cash::BankEntry entry;
    QString amountText = txtAmount->text();
    entry.amount = PercentValue(amountText, 2);
    entry.kind = cmbType->currentIndex();
    entry.date = dtpBankDate->DateValue();
    // With no account chosen the id is 0 instead of being asked from an empty selection.
    entry.accountId = cmbAccount->currentIndex() >= 0 ? ChosenId(cmbAccount) : 0;
    entry.notes = txtMemo->toPlainText();
    // Val reads an empty label as 0, so a new entry carries the id 0.
    entry.bankId = static_cast<std::int32_t>(zv::Val(lblBank_ID->text()));
    entry.opened = opened_;
    return entry;
}

// Called from both the close event and the destructor; the flag is set first so that the window's
// position is stored once.
void frmAddBanking::saveState()
{
    if (saved_)
        return;
    saved_ = true;
    StartupWindowpos(this, true, true, true, true, true, kWidth, kHeight);
}

void frmAddBanking::closeEvent(QCloseEvent *event)
{
    // Stored before the base class handles the close, while the window still has its place on the
    // screen.
    saveState();
    QWidget::closeEvent(event);
}
