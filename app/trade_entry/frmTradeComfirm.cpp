/*
 * Builds the last dialog of a trade's opening side and writes the trade when the user saves.
 * Form_Load fills the account, system and finance lists and preselects them from what the loaded
 * entry window holds. On save, the choices are checked, the entries are read afresh from that
 * window, any fills window adds its rows, and SaveOpenTrade gets them together. The entry window
 * must therefore stay loaded until the save is over. After a good save it takes the stored id,
 * notes may be opened, the views are refreshed and both windows are unloaded.
 */
#include "trade_entry/frmTradeComfirm.h"

#include "common/FigureLabels.h"
#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmBankingFace.h"
#include "common/faces/frmNotesFace.h"
#include "common/faces/frmViewTradeFace.h"
#include "common/modForms.h"
#include "common/modFunctions.h"
#include "common/modLists.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "trade_entry/OpenTradeSave.h"
#include "trade_entry/Rounding.h"
#include "trade_entry/frmMultiple.h"
#include "trade_entry/frmTrade.h"

#include "controls/tabstrip/TabStrip.h"

#include "runtime/Error.h"
#include "runtime/Value.h"
#include "trade_entry/frmMultipleFace.h"
#include "trade_entry/frmTradeComfirmFace.h"
#include "trade_entry/frmTradeFace.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// The names the face promises its callers.
ZV_FACE_CHECK(frmTradeComfirm, frmTradeComfirmFace, lblTradeDetails);

using Forms::CallByName;

namespace {

// Identifies this window to Forms::Enter, in the log entries and to the notes windows opened from
// here.
const QString kModule = frmTradeComfirmFace::Name;

// Zero or a negative stored id counts as none, and the default takes its place: stored 7 with
// fallback 2 selects 7, stored 0 selects 2.
void Preselect(QComboBox *list, std::int32_t stored, std::int32_t fallback)
{
    SelectComboByData(stored > 0 ? stored : fallback, list);
}

} // namespace

frmTradeComfirm::frmTradeComfirm(QWidget *parent) : QDialog(parent)
{
    Forms::Enter(this, kModule);
    setWindowTitle(QStringLiteral("Confirm Trade"));
    // CustomizeWindowHint switches off the platform's default title bar hints, so only the title
    // and the close button asked for here are shown.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setModal(true);

    TopBar = new ctlTopBar(this);
    TopBar->setObjectName(QStringLiteral("ctlTopBar"));
    TopBar->setCaption(QStringLiteral("Confirm Trade"));
    TopBar->setEnableHelp(false);
    TopBar->setEnablePrint(false);

    auto makeList = [this](const char *name) {
        auto *list = new QComboBox(this);
        list->setObjectName(QString::fromLatin1(name));
        list->setEditable(false);
        list->setMinimumWidth(220);
        return list;
    };
    cmbAccount = makeList("cmbAccount");
    cmbSystem = makeList("cmbSystem");
    cmbFinance = makeList("cmbFinance");
    lblAccount = new QLabel(QStringLiteral("Assign Trade to Account"), this);
    lblAccount->setObjectName(QStringLiteral("lblAccount"));
    lblSystem = new QLabel(QStringLiteral("Assign Trade to System"), this);
    lblSystem->setObjectName(QStringLiteral("lblSystem"));
    lblFinance = new QLabel(QStringLiteral("Finance Provider"), this);
    lblFinance->setObjectName(QStringLiteral("lblFinance"));
    chkInsurance = new QCheckBox(QStringLiteral("Option is Insurance"), this);
    chkInsurance->setObjectName(QStringLiteral("chkInsurance"));

    fraDetails = new QGroupBox(QStringLiteral("Trade Details"), this);
    fraDetails->setObjectName(QStringLiteral("fraDetails"));
    lblTradeDetails = new SentenceLabel(fraDetails);
    lblTradeDetails->setObjectName(QStringLiteral("lblTradeDetails"));
    lblTradeDetails->setMinimumHeight(40);
    lblTradeDetails->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *details = new QVBoxLayout(fraDetails);
    details->addWidget(lblTradeDetails);

    // A single & marks the shortcut letter and a double one shows a real ampersand, so the button
    // reads "Save & Close".
    btnSave = new QPushButton(QStringLiteral("&Save && Close"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    // Push buttons in a QDialog are auto-default unless told otherwise; with that off on both,
    // Enter pressed in a list does not trigger a save or a close.
    btnSave->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("&Close"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    btnSave->setMinimumWidth(110);
    btnCancel->setMinimumWidth(110);

    // Kept as a member because Form_Load shows and hides whole rows through it, which takes the
    // label along with its list.
    form_ = new QFormLayout;
    QFormLayout *form = form_;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(6);
    form->addRow(lblAccount, cmbAccount);
    form->addRow(lblSystem, cmbSystem);
    form->addRow(lblFinance, cmbFinance);
    form->addRow(nullptr, chkInsurance);
    // Hidden until Form_Load finds an option trade; the save reads a hidden box as no insurance.
    form->setRowVisible(chkInsurance, false);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 12, 12, 12);
    body->setSpacing(10);
    body->addLayout(form);
    body->addWidget(fraDetails);
    body->addLayout(buttons);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(TopBar);
    main->addLayout(body);
    setMinimumWidth(460);

    connect(btnSave, &QPushButton::clicked, this, &frmTradeComfirm::btnSave_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmTradeComfirm::btnCancel_Click);
    // Connected before Form_Load runs, so restoring a stored tick also reaches chkInsurance_Click,
    // where blnLoading keeps it silent.
    connect(chkInsurance, &QCheckBox::toggled, this, &frmTradeComfirm::chkInsurance_Click);

    // Must come last: it fills the lists and changes rows of the form built above.
    Form_Load();
}

void frmTradeComfirm::Form_Load()
{
    blnLoading = true;
    // LoadedForm is read straight after a successful IsFormLoaded, which leaves the window it
    // found there. With no entry window loaded, a default-constructed entry is used.
    try {
        // The trade's stored ids and its call/put, as the entry window holds them.
        const auto *trade =
            IsFormLoaded(frmTradeFace::Name) ? qobject_cast<const frmTrade *>(LoadedForm.data()) : nullptr;
        const trade_entry::OpenTradeEntry entry = trade ? trade->Entry() : trade_entry::OpenTradeEntry();
        auto stored = [](const QString &label) { return static_cast<std::int32_t>(zv::Val(label)); };

        FillList(cmbAccount,
                 QStringLiteral("SELECT Active, Accountname, Account_ID FROM tblAccount WHERE Active = True"),
                 QStringLiteral("Account_ID"), QStringLiteral("Accountname"));
        Preselect(cmbAccount, stored(entry.accountId), DefaultAccountId);

        FillList(cmbSystem, QStringLiteral("SELECT System_ID, SystemName, Active FROM tblSystem WHERE Active = True"),
                 QStringLiteral("System_ID"), QStringLiteral("SystemName"));
        // With no active system there is nothing to choose, so the row is hidden. The save passes
        // this flag to ConfirmRefusal, which can then tell a missing choice from a list that was
        // never offered.
        systemShown_ = cmbSystem->count() > 0;
        form_->setRowVisible(cmbSystem, systemShown_);
        Preselect(cmbSystem, stored(entry.systemId), DefaultSystemId);

        FillList(cmbFinance,
                 QStringLiteral("SELECT Finance_ID, FinancerName, Active FROM tblFinance WHERE Active = True"),
                 QStringLiteral("Finance_ID"), QStringLiteral("FinancerName"));
        Preselect(cmbFinance, stored(entry.financeId), DefaultFinanceId);

        // A call/put of 0 or more marks an option; a negative one leaves the row hidden. Only a
        // stored value of exactly 1 ticks the box.
        if (entry.callPut >= 0) {
            form_->setRowVisible(chkInsurance, true);
            chkInsurance->setChecked(stored(entry.insurance) == 1);
        }
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Form_Load"), e);
    }
    // Placed after the catch so that a failed load also ends the loading state; otherwise later
    // ticks by the user would show no message.
    blnLoading = false;
}

void frmTradeComfirm::chkInsurance_Click(bool ticked)
{
    // The explanation is for a tick made by the user, not for clearing the box or for the stored
    // tick set during loading.
    if (!ticked || blnLoading)
        return;
    ShowMessage(QStringLiteral("If this option trade is insurance for a stock holding position then select insurance. "
                               "You can view a report of positions held for insurance by going to Portfolio > "
                               "Reports."),
                zv::ui::buttons::OK, zv::ui::icon::Information, QString(), QStringLiteral("Insurance"));
}

void frmTradeComfirm::btnSave_Click()
{
    // A second click waiting in the queue would run the save again from the yield below.
    if (saving_)
        return;
    saving_ = true;
    // Clears saving_ on the early returns too, so a refused or failed save can be tried again.
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } release{saving_};
    try {
        trade_entry::ConfirmChoice choice;
        choice.accountId = ChosenId(cmbAccount);
        choice.systemId = ChosenId(cmbSystem);
        choice.financeId = ChosenId(cmbFinance);
        // isHidden asks whether the box itself was hidden, while isVisible would also depend on
        // the window being on screen.
        choice.insurance = !chkInsurance->isHidden() && chkInsurance->isChecked();
        // The refusal is itself the text shown to the user; an empty one lets the save go on.
        // Nothing has been written yet, and the window stays open for another choice.
        const QString refusal = trade_entry::ConfirmRefusal(choice, systemShown_);
        if (!refusal.isEmpty()) {
            ShowMessage(refusal, zv::ui::buttons::OK, zv::ui::icon::Information);
            return;
        }

        modWindows::WaitCursor hourglass;
        // A QPointer goes null if the entry window is destroyed while events run below, where a
        // plain pointer would dangle.
        QPointer<frmTrade> trade =
            IsFormLoaded(frmTradeFace::Name) ? qobject_cast<frmTrade *>(LoadedForm.data()) : nullptr;
        if (!trade)
            zv::Raise(zv::err::ObjectNotSet, QStringLiteral("The trade entry window is not open."));
        const trade_entry::OpenTradeEntry entry = trade->Entry();
        // Taken before the save, because the label gets the stored id afterwards. It still tells
        // an edit from a new trade when the notes are opened.
        const std::int32_t editedId = static_cast<std::int32_t>(zv::Val(entry.tradeId));

        auto *fillsWindow =
            IsFormLoaded(frmMultipleFace::Name) ? qobject_cast<frmMultiple *>(LoadedForm.data()) : nullptr;
        std::vector<trade_entry::FillText> fills;
        // A null pointer tells the save that no fills window is loaded; an empty list means that
        // one is loaded but gave no rows.
        if (fillsWindow)
            fills = fillsWindow->FillRows();

        const trade_entry::SaveOutcome saved = trade_entry::SaveOpenTrade(entry, choice, fillsWindow ? &fills : nullptr,
                                                                          lblTradeDetails->text(), Decimals);
        if (saved.refused) {
            // The lot is closed or gone: no save of this can go on. The entry window keeps what was typed.
            Forms::Unload(this);
            return;
        }
        if (!saved.saved)
            return; // reported by the save; both windows stay as they are

        // From here the entry window holds the stored trade: a further save overwrites it.
        trade->lblTrade_ID->setText(QString::number(saved.buyId));
        // The price is now stored, so its box no longer counts as changed.
        if (trade->txtPrice)
            trade->txtPrice->SetDataChanged(false);
        // Reached only after a good save; a refused or failed one returns earlier, without this
        // routine touching the fills window.
        if (fillsWindow)
            Forms::Unload(fillsWindow);
        // Copied before events are processed, so the notes question and caption do not depend on
        // the entry window's box afterwards.
        const QString code = trade->txtSecurityCode ? trade->txtSecurityCode->text() : entry.securityCode;

        QCoreApplication::processEvents();
        if (askNotes && ShowMessage(QStringLiteral("Would you like to save some notes about this trade?"),
                                    zv::ui::buttons::YesNo, zv::ui::icon::Information) == zv::ui::result::Yes) {
            const QString caption = QStringLiteral("Trade notes for ") + code;
            const QString routine = QStringLiteral("btnSave_Click");
            // An edited trade opens notes by its own id; a new one, with editedId 0, starts them
            // from the code and buy ids the save has just returned.
            QWidget *notes = editedId > 0
                                 ? frmNotesFace::OpenForTrade(int(editedId), code, caption, kModule, routine)
                                 : frmNotesFace::OpenNew(saved.codeId, saved.buyId, code, caption, kModule, routine);
            if (notes) {
                // This dialog is modal and would block input to the notes window while shown, so
                // it is hidden first.
                hide();
                modWindows::ShowWindow(notes);
            }
        }

        // Done after the write, so a trade view that is open can pick up the stored trade.
        if (IsFormLoaded(frmViewTradeFace::Name))
            RefreshTradeView(LoadedForm);
        frmBankingFace::Refresh();

        Forms::Unload(trade);
        Forms::Unload(this);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("btnSave_Click"), e);
    }
}

void frmTradeComfirm::btnCancel_Click()
{
    Forms::Unload(this);
}

// The first call goes to Forms::Unload; once zvUnloaded is set, a call passes on to
// QDialog::reject, which ends the dialog. Without that test, an unload that closes the window
// would come back here and start another.
void frmTradeComfirm::reject()
{
    // Closed any way, the window is unloaded, so that the next save of the entry window loads a fresh one.
    if (!property("zvUnloaded").toBool()) {
        Forms::Unload(this);
        return;
    }
    QDialog::reject();
}

// Sizes and centres the window on its first showing only, so a later one leaves it where the user
// moved it. This waits for the show because the description is written after construction and
// affects the height.
void frmTradeComfirm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (centred_)
        return;
    centred_ = true;
    adjustSize();
    if (const QScreen *screen = this->screen()) {
        // Uses the frame, title bar included, and the screen area left free by taskbars. A 460 by
        // 400 frame on a free area of 1920 by 1040 starting at 0,0 lands at 730,320.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}
