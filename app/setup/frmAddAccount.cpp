/*
 * Builds the window that adds or changes one trading account and stores it through the setup
 * functions. The hidden lblAccount_ID carries the row's key between calls: EditAccount writes it
 * there after filling the fields, and cmdSave_Click reads it back to say which row the fields
 * belong to. A save checks the fields, stores the record, tells the rest of the program and
 * unloads the window. Closing by any route ends in Form_Unload, which handles the placement a
 * single time.
 */
#include "setup/frmAddAccount.h"

#include "cash/HelpTopic.h"
#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmSetupFace.h"
#include "common/modForms.h"
#include "common/modLists.h"
#include "common/modWindows.h"
#include "runtime/Error.h"
#include "setup/EditorSupport.h"
#include "setup/References.h"
#include "setup/frmAddAccountFace.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ZV_FACE_CHECK(frmAddAccount, frmAddAccountFace, EditAccount);

namespace {

// The account editor's log entries bear this name, not the window's.
const QString kModule = QStringLiteral("frmAccount");
// Twips, 1440 to the inch: at 96 pixels per inch 15 twips make a pixel, so 4635 by 4410 comes to
// 309 by 294 pixels.
constexpr long kWidth = 4635;
constexpr long kHeight = 4410;

} // namespace

frmAddAccount::frmAddAccount(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, frmAddAccountFace::Name);
    TopBar = setup::TitleStrip(this, QStringLiteral("Account Settings"));

    txtAccountname = setup::TextBox(this, "txtAccountname", 50);
    txtAccount_Number = setup::TextBox(this, "txtAccount_Number", 50);
    cmbType = setup::DropDownList(this, "cmbType", {});
    // Row order carries meaning here and in cmbDefault: loading and saving both take row 0 as
    // Active or Yes, so swapping the texts would flip what is stored.
    cmbStatus = setup::DropDownList(this, "cmbStatus", {QStringLiteral("Active"), QStringLiteral("Inactive")});
    cmbDefault = setup::DropDownList(this, "cmbDefault", {QStringLiteral("Yes"), QStringLiteral("No")});
    lblAccount_ID = new QLabel(this);
    lblAccount_ID->setObjectName(QStringLiteral("lblAccount_ID"));
    lblAccount_ID->hide();
    cmdSave = setup::Button(this, "cmdSave", QStringLiteral("&Save"));
    cmdClose = setup::Button(this, "cmdClose", QStringLiteral("&Close"));

    auto *form = new QFormLayout;
    form->setContentsMargins(10, 8, 10, 0);
    form->addRow(QStringLiteral("Account Name"), txtAccountname);
    form->addRow(QStringLiteral("Account Number"), txtAccount_Number);
    form->addRow(QStringLiteral("Account Type"), cmbType);
    form->addRow(QStringLiteral("Status"), cmbStatus);
    form->addRow(QStringLiteral("Default Account"), cmbDefault);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 0, 10, 8);
    buttons->addStretch(1);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdClose);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(TopBar);
    main->addLayout(form);
    main->addStretch(1);
    main->addLayout(buttons);

    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { Forms::Unload(this); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [] { cash::ShowHelpTopic(27); });

    setFixedSize(Twips::ToPixels(kWidth), Twips::ToPixels(kHeight));
    modWindows::Dock(this, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // An error raised while the types load is logged and the window still opens. With no type to
    // choose, cmdSave_Click then refuses to store anything.
    try {
        setup::KeepPlacement(this, false, false, kWidth, kHeight);
        FillList(cmbType,
                 QStringLiteral("SELECT Account_Type, Tax_Rate, Account_Type_ID FROM tblType_Account ORDER BY "
                                "Account_Type"),
                 QStringLiteral("Account_Type_ID"), QStringLiteral("Account_Type"));
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Form_Load"), e);
    }
}

// Covers a window destroyed without a close event; after a normal close the unloaded_ flag makes
// this call do nothing.
frmAddAccount::~frmAddAccount()
{
    Form_Unload();
}

void frmAddAccount::EditAccount(qint32 Account_ID)
{
    try {
        const std::optional<setup::AccountRecord> a = setup::ReadAccount(Globals::Portfolio(), Account_ID);
        if (!a)
            return;
        txtAccountname->setText(a->name);
        txtAccount_Number->setText(a->number);
        cmbStatus->setCurrentIndex(a->active ? 0 : 1);
        // findData gives -1 for a type the list does not hold, and the current choice then stays
        // as it was.
        const int type = cmbType->findData(a->typeId);
        if (type >= 0)
            cmbType->setCurrentIndex(type);
        // From here on a save is aimed at this row.
        lblAccount_ID->setText(QString::number(a->id));
        cmbDefault->setCurrentIndex(a->isDefault ? 0 : 1);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("EditAccount"), e);
    }
}

// Each refusal returns before SaveAccount is reached, so the row is written only from fields that
// passed every check.
void frmAddAccount::cmdSave_Click()
{
    try {
        if (txtAccountname->text().isEmpty())
            return setup::Refuse(QStringLiteral("Please enter the name of this account"), txtAccountname);
        if (cmbType->currentIndex() < 0)
            return setup::Refuse(QStringLiteral("Please select what type of account this is."), cmbType);
        if (cmbStatus->currentIndex() < 0)
            return setup::Refuse(QStringLiteral("Please select the status of this account."), cmbStatus);
        setup::AccountRecord a;
        a.id = static_cast<std::int32_t>(zv::Val(lblAccount_ID->text()));
        a.active = cmbStatus->currentIndex() == 0;
        // With nothing chosen the index is -1, so an unanswered default counts as No; type and
        // status, by contrast, must be chosen.
        a.isDefault = cmbDefault->currentIndex() == 0;
        if (!a.active && a.isDefault)
            return setup::Refuse(QStringLiteral("You can not have an account that is the defualt and inactive. "
                                                "Please change one of the settings"));
        // The trades are looked up only when the account is being made inactive; an active account
        // skips the query.
        if (!a.active && setup::AccountHasOpenTrades(Globals::Portfolio(), a.id))
            return setup::Refuse(QStringLiteral("You can not set this account to inactive because there are trades "
                                                "open linked to this account.\r\nPlease close the trade(s) before "
                                                "setting this account to inactive"));
        a.name = txtAccountname->text();
        a.number = txtAccount_Number->text();
        a.typeId = ChosenId(cmbType);
        const std::int32_t saved = setup::SaveAccount(Globals::Portfolio(), a);
        ReferenceSaved(QStringLiteral("tblAccount"));
        // Runs after the save because a new account has no key until SaveAccount returns one.
        if (a.isDefault)
            DefaultAccountId = saved;
        lblAccount_ID->setText(QString::number(saved));
        frmSetupFace::Refill(frmSetupFace::names::AddAccounts);
        Forms::Unload(this);
    } catch (const zv::Error &e) {
        // An error skips the unload above, so the window stays open with what was typed.
        LogToAppLog(capplog::Form, kModule, QStringLiteral("cmdSave_Click"), e);
    }
}

void frmAddAccount::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    setup::KeepPlacement(this, true, false, kWidth, kHeight);
}

// The placement is dealt with first, while the window still stands; UnloadOnClose comes last and
// sees the event as the base class left it.
void frmAddAccount::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    QWidget::closeEvent(event);
    setup::UnloadOnClose(this, event);
}
