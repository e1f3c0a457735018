/*
 * Builds the split dialog and drives it from lot lookup to save. The constructor creates the
 * controls, lays them out and wires the signals; GetDetails then fills in one security, and
 * CalcSplit reworks the displayed total whenever an input to it changes. The labels and boxes are
 * the form's state: CalcSplit and cmdSave_Click read values back from their text, not from
 * separate data members. A save passes through the date check, the entry check and a confirmation
 * before the database work starts, and the window closes after a successful save.
 */
#include "closing/frmSplit.h"

#include "closing/CorporateActions.h"
#include "common/DateBoxes.h"
#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmBankingFace.h"
#include "common/faces/frmSplitFace.h"
#include "common/faces/frmViewTradeFace.h"
#include "common/modForms.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "controls/datepicker/DatePicker.h"
#include "runtime/Clock.h"
#include "runtime/Error.h"
#include "ui/Ui.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ZV_FACE_CHECK(frmSplit, frmSplitFace, GetDetails);

using zv::controls::DatePicker;

namespace {

const QString kModule = frmSplitFace::Name;

// The object name is what Qt's findChild looks a widget up by, so it repeats the member's name.
// Labels created without text stay blank until GetDetails fills them.
QLabel *Named(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Both sides of the ratio come from here, so that they share the same decimals setting and look.
Keybox *RatioBox(QWidget *parent, const char *name)
{
    auto *box = new Keybox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->SetDecimals(5);
    box->setAlignment(Qt::AlignCenter);
    box->setMaximumWidth(90);
    return box;
}

} // namespace

// The controls must exist before the connect calls below, because those need live senders.
// Controls and layouts belong to their Qt parents and go with the form, so there is no destructor
// to keep in step.
frmSplit::frmSplit(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, kModule);
    setWindowTitle(QStringLiteral("Split / Consolidation"));
    TopBar = new ctlTopBar(this);
    TopBar->setObjectName(QStringLiteral("ctlTopBar"));
    TopBar->setCaption(QStringLiteral("Split / Consolidation"));
    TopBar->setEnablePrint(false);

    lblSplitInfo = Named(this, "lblSplitInfo");
    lblSplitInfo->setWordWrap(true);

    // This title stands until GetDetails puts the instrument's name in front of it.
    fraMain = new QGroupBox(QStringLiteral("Split / Consolidation"), this);
    fraMain->setObjectName(QStringLiteral("fraMain"));
    lblSymbol = Named(fraMain, "lblSymbol");
    lblCompany = Named(fraMain, "lblCompany");
    lblQtyOwned = Named(fraMain, "lblQtyOwned", QStringLiteral("Shares Owned"));
    lblShares = Named(fraMain, "lblShares");
    auto *main = new QGridLayout(fraMain);
    main->addWidget(new QLabel(QStringLiteral("Symbol"), fraMain), 0, 0);
    main->addWidget(lblSymbol, 0, 1);
    main->addWidget(new QLabel(QStringLiteral("Company"), fraMain), 1, 0);
    main->addWidget(lblCompany, 1, 1);
    main->addWidget(lblQtyOwned, 2, 0);
    main->addWidget(lblShares, 2, 1);
    main->setColumnStretch(1, 1);

    fraSplit = new QGroupBox(QStringLiteral("Details"), this);
    fraSplit->setObjectName(QStringLiteral("fraSplit"));
    dtSplitDate = new DatePicker(fraSplit);
    dtSplitDate->setObjectName(QStringLiteral("dtSplitDate"));
    DateBoxes::RefuseNonDates(dtSplitDate, QStringLiteral("Date of Adjustment"));
    txtHeld = RatioBox(fraSplit, "txtHeld");
    txtNow = RatioBox(fraSplit, "txtNow");
    txtTotal = new QLineEdit(fraSplit);
    txtTotal->setObjectName(QStringLiteral("txtTotal"));
    // Read-only because the total is derived: CalcSplit overwrites it, and cmdSave_Click does not
    // pass it on.
    txtTotal->setReadOnly(true);
    txtTotal->setAlignment(Qt::AlignCenter);
    txtTotal->setMaximumWidth(110);
    lblType = Named(fraSplit, "lblType");
    auto *details = new QGridLayout(fraSplit);
    details->addWidget(new QLabel(QStringLiteral("Date of Adjustment:"), fraSplit), 0, 0);
    details->addWidget(dtSplitDate, 0, 1, 1, 5);
    // The row reads as a sentence: held "for" now "=" total, followed by the instrument. A ratio
    // of 2 for 1 therefore has 2 in txtHeld and 1 in txtNow.
    details->addWidget(txtHeld, 1, 0);
    details->addWidget(new QLabel(QStringLiteral("for"), fraSplit), 1, 1, Qt::AlignCenter);
    details->addWidget(txtNow, 1, 2);
    details->addWidget(new QLabel(QStringLiteral("="), fraSplit), 1, 3, Qt::AlignCenter);
    details->addWidget(txtTotal, 1, 4);
    details->addWidget(lblType, 1, 5);

    // These two labels are never shown. They carry the ids from GetDetails to cmdSave_Click as
    // text, so removing them as unused would leave the save without its security.
    lblcode_ID = Named(this, "lblcode_ID");
    lblInstrument_ID = Named(this, "lblInstrument_ID");
    lblcode_ID->hide();
    lblInstrument_ID->hide();

    cmdSave = new QPushButton(QStringLiteral("&Save"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdClose);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 6, 10, 8);
    body->addWidget(lblSplitInfo);
    body->addWidget(fraMain);
    body->addWidget(fraSplit);
    body->addStretch(1);
    body->addLayout(buttons);
    // The outer layout has no margins, so the top bar reaches the window's edges; the body layout
    // inside it brings its own.
    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->setSpacing(0);
    all->addWidget(TopBar);
    all->addLayout(body, 1);

    // Passing the form as context makes Qt drop these connections when the form is destroyed, so a
    // lambda cannot run on a deleted form.
    connect(txtHeld, &Keybox::Change, this, [this] { CalcSplit(); });
    connect(txtNow, &Keybox::Change, this, [this] { CalcSplit(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { Forms::Unload(this); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [] {
        // Without a help object the click does nothing.
        if (!AppHelp)
            return;
        AppHelp->SetHHTopicID(55);
        AppHelp->SetHHWindow(QStringLiteral("Main"));
        AppHelp->HHDisplayTopicID(nullptr);
    });

    // A fixed-size child without minimise and maximise; it keeps no placement.
    setFixedSize(440, 330);
    modWindows::Dock(this, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    dtSplitDate->SetFormat(DatePicker::dtpCustom);
    dtSplitDate->SetCustomFormat(DateFormat);
    // The adjustment date starts at today, as the program's clock gives it, and the user may
    // change it before saving.
    dtSplitDate->SetValue(zv::Clock::Today());
    lblSplitInfo->setText(QStringLiteral("Use this form to make an adjustment to your holdings. This "
                                         "split/consolidation will affect all open positions over all accounts."));
}

// Reads the security once and spreads it over the labels that CalcSplit and cmdSave_Click read
// later. An error is logged here and does not reach the caller.
void frmSplit::GetDetails(qint32 lngTradeID)
{
    try {
        const closing::SplitSecurity s = closing::ReadSplitSecurity(Globals::Portfolio(), lngTradeID);
        // Without an open lot nothing of an earlier security may stay for the save to rescale.
        lblCompany->setText(s.found ? s.company : QString());
        lblSymbol->setText(s.found ? s.code : QString());
        lblShares->setText(s.found ? zv::CStr(zv::Variant(s.owned)) : QString());
        lblcode_ID->setText(s.found ? QString::number(s.codeId) : QString());
        // The instrument's id and name are written whether or not a lot was found, unlike the
        // code, company and quantity above, which are blanked.
        lblInstrument_ID->setText(QString::number(s.instrumentId));
        fraMain->setTitle(s.instrument + QStringLiteral(" Split / Consolidation"));
        lblType->setText(s.instrument);
        lblQtyOwned->setText(s.instrument + QStringLiteral(" owned"));
        // Called directly because a new quantity owned does not raise Change on the ratio boxes;
        // without it the total would still belong to the previous security.
        CalcSplit();
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("GetDetails"), e);
    }
}

// Takes the quantity owned and both ratio sides from their text, so it can run at any moment,
// including halfway through typing. The arithmetic is left to closing::SplitTotal.
void frmSplit::CalcSplit()
{
    txtTotal->setText(zv::CStr(zv::Variant(closing::SplitTotal(
        closing::BoxValue(lblShares->text()), closing::BoxValue(txtHeld->text()), closing::BoxValue(txtNow->text())))));
}

// Each check that fails returns early and leaves the window open with its entries, so the user can
// correct them and press Save again.
void frmSplit::cmdSave_Click()
{
    // This has to come before DateValue is read below, so that an unread date does not get into
    // the entry.
    if (DateBoxes::RefuseUnreadDates({dtSplitDate}))
        return;
    closing::SplitEntry e;
    e.codeId = static_cast<std::int32_t>(closing::BoxValue(lblcode_ID->text()));
    e.instrumentId = static_cast<std::int32_t>(closing::BoxValue(lblInstrument_ID->text()));
    e.company = lblCompany->text();
    e.code = lblSymbol->text();
    // The ratio goes over as typed text, not as numbers, so CheckSplit judges what the user
    // entered.
    e.held = txtHeld->text();
    e.now = txtNow->text();
    e.date = dtSplitDate->DateValue();
    const QString refusal = closing::CheckSplit(e);
    if (!refusal.isEmpty()) {
        ShowMessage(refusal, zv::ui::buttons::OK, zv::ui::icon::Information);
        return;
    }
    // Any answer other than Yes, including closing the message box, leaves the data untouched.
    if (ShowMessage(QStringLiteral("Continue with this split?"), zv::ui::buttons::YesNo, zv::ui::icon::Information) !=
        zv::ui::result::Yes)
        return;
    // Declared outside the block so the result outlives the wait cursor, whose life ends before
    // the refreshes below.
    bool saved = false;
    {
        modWindows::WaitCursor hourglass;
        saved = closing::SaveSplit(e, Decimals);
    }
    if (!saved)
        return; // logged; the window keeps the entries
    // LoadedForm is read straight after IsFormLoaded has run for the trade view; keep the two
    // together, with no other form lookup between them.
    if (IsFormLoaded(frmViewTradeFace::Name))
        RefreshTradeView(LoadedForm);
    frmBankingFace::Refresh();
    // Unloading comes last, so that nothing here touches the form afterwards.
    Forms::Unload(this);
}
