/*
 * Builds the form for one finance provider, fills it from a stored row on request and writes it
 * back after checking it. The constructor leaves the defaults of a new provider in the boxes, and
 * EditFinance replaces them when its row exists. The hidden lblFinance_ID carries the row's id
 * from EditFinance to cmdSave_Click, so it decides which provider a save is for. A successful save
 * passes the news on to the rest of the program and then unloads the window; a refused or failed
 * one leaves the typing in place. Closing and destruction both end in Form_Unload, which does its
 * work once.
 */
#include "setup/frmAddFinance.h"

#include "cash/HelpTopic.h"
#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmSetupFace.h"
#include "common/modForms.h"
#include "common/modFunctions.h"
#include "common/modLists.h"
#include "common/modWindows.h"
#include "runtime/Error.h"
#include "runtime/Format.h"
#include "setup/EditorSupport.h"
#include "setup/References.h"
#include "setup/frmAddFinanceFace.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The face header calls EditFinance by its name at run time, so the method must stay Q_INVOKABLE
// and keep the name the face uses.
ZV_FACE_CHECK(frmAddFinance, frmAddFinanceFace, EditFinance);

namespace {

// The provider editor's log entries bear this name, not the window's.
const QString kModule = QStringLiteral("frmFinance");
// Design size in twips, turned into pixels where it is used: at 15 twips to the pixel, 7515 by
// 5280 makes 501 by 352.
constexpr long kWidth = 7515;
constexpr long kHeight = 5280;
// Enough places for any rate typed; only binary noise goes.
constexpr std::int16_t kRatePlaces = 7;

// The order matters: index 0 is read and written as "credit" by EditFinance and cmdSave_Click, so
// swapping the two texts would turn the meaning of stored rows around.
const QStringList kSides{QStringLiteral("Credit"), QStringLiteral("Debit")};

} // namespace

frmAddFinance::frmAddFinance(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, frmAddFinanceFace::Name);
    TopBar = setup::TitleStrip(this, QStringLiteral("Finance Settings"));

    auto *frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("fraFinance"));
    txtFinancename = setup::TextBox(frame, "txtFinancename", 100);
    txtLong = setup::TextBox(frame, "txtLong", 32767, 3);
    txtShort = setup::TextBox(frame, "txtShort", 32767, 3);
    txtDaysinYear = setup::TextBox(frame, "txtDaysinYear", 32767, 2);
    cmbLong = setup::DropDownList(frame, "cmbLong", kSides);
    cmbShort = setup::DropDownList(frame, "cmbShort", kSides);
    cmbStatus = setup::DropDownList(frame, "cmbStatus", {QStringLiteral("Active"), QStringLiteral("Inactive")});
    cmbDefault = setup::DropDownList(frame, "cmbDefault", {QStringLiteral("Yes"), QStringLiteral("No")});
    lblFinance_ID = new QLabel(this);
    lblFinance_ID->setObjectName(QStringLiteral("lblFinance_ID"));
    lblFinance_ID->hide();

    auto *grid = new QGridLayout(frame);
    grid->addWidget(new QLabel(QStringLiteral("Finance Name"), frame), 0, 0);
    grid->addWidget(txtFinancename, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("% Rate for Long Positions"), frame), 1, 0);
    grid->addWidget(txtLong, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Credit/Debit"), frame), 1, 2);
    grid->addWidget(cmbLong, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("% Rate for Short Positions"), frame), 2, 0);
    grid->addWidget(txtShort, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Credit/Debit"), frame), 2, 2);
    grid->addWidget(cmbShort, 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("Days in Year"), frame), 3, 0);
    grid->addWidget(txtDaysinYear, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Status"), frame), 4, 0);
    grid->addWidget(cmbStatus, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Default Financer"), frame), 5, 0);
    grid->addWidget(cmbDefault, 5, 1);
    // The example figures are written as the rate boxes read them ("6,25" with a decimal comma).
    const QString rate = zv::FormatNumber(zv::Variant(6.25), 2);
    // arg fills the numbered markers and leaves the bare percent signs alone, so with a decimal
    // point "%1% as %1" reads "6.25% as 6.25".
    auto *tip = new QLabel(QStringLiteral("Tip: Enter the finance % as the actual rate. E.g. enter %1% as %1.     "
                                          "       Entering %2 will result in wrong interest calculations")
                               .arg(rate, zv::FormatNumber(zv::Variant(0.0625), 4)),
                           frame);
    tip->setObjectName(QStringLiteral("lblTip"));
    tip->setWordWrap(true);
    grid->addWidget(tip, 6, 0, 1, 4);
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(3, 1);

    cmdSave = setup::Button(this, "cmdSave", QStringLiteral("&Save"));
    cmdClose = setup::Button(this, "cmdClose", QStringLiteral("&Close"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdClose);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 6, 10, 8);
    body->addWidget(frame, 1);
    body->addLayout(buttons);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(TopBar);
    main->addLayout(body, 1);

    // This check runs as the trader leaves a box. The save doesn't rely on it and puts the same
    // three boxes through RefuseNotNumber again.
    for (Keybox *box : {txtLong, txtShort, txtDaysinYear})
        setup::CheckNumberOnLeave(box);
    txtLong->SetStoredAs(zv::VarType::Double, QStringLiteral("% Rate for Long Positions"));
    txtShort->SetStoredAs(zv::VarType::Double, QStringLiteral("% Rate for Short Positions"));
    txtDaysinYear->SetStoredAs(zv::VarType::Double, QStringLiteral("Days in Year"));
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    // Close unloads at once and asks nothing; what was typed and not saved is dropped.
    connect(cmdClose, &QPushButton::clicked, this, [this] { Forms::Unload(this); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [] { cash::ShowHelpTopic(28); });

    resize(Twips::ToPixels(kWidth), Twips::ToPixels(kHeight));
    modWindows::Dock(this);
    setup::KeepPlacement(this, false, true, kWidth, kHeight);
    // Defaults of a new provider: 365 days, active, long positions credit, short positions debit,
    // not the default financer. They are set here so that EditFinance, called after construction,
    // can overwrite them, and so that they stand when it finds no row.
    txtDaysinYear->setText(QStringLiteral("365"));
    cmbStatus->setCurrentIndex(0);
    cmbLong->setCurrentIndex(0);
    cmbShort->setCurrentIndex(1);
    cmbDefault->setCurrentIndex(1);
}

frmAddFinance::~frmAddFinance()
{
    // A window destroyed without a close event still gets its unload step here. The child widgets
    // still exist at this point, since QWidget's own destructor deletes them later.
    Form_Unload();
}

void frmAddFinance::EditFinance(qint32 Finance_ID)
{
    try {
        // The row is read completely before a box is touched, so a missing row or a failed read
        // leaves the form as it was.
        const std::optional<setup::FinanceRecord> f = setup::ReadFinance(Globals::Portfolio(), Finance_ID);
        if (!f)
            return;
        lblFinance_ID->setText(QString::number(f->id));
        txtFinancename->setText(f->name);
        // No number of places is given, so a rate such as 7.125 isn't cut to two places on its way
        // into the box.
        txtLong->setText(zv::CStr(zv::Variant(f->longPercent)));
        txtShort->setText(zv::CStr(zv::Variant(f->shortPercent)));
        txtDaysinYear->setText(zv::CStr(zv::Variant(f->daysInYear)));
        // In these four lists index 0 is the true side (Yes, Active, Credit) and 1 the false one;
        // cmdSave_Click turns them back with == 0.
        cmbDefault->setCurrentIndex(f->isDefault ? 0 : 1);
        cmbStatus->setCurrentIndex(f->active ? 0 : 1);
        cmbLong->setCurrentIndex(f->longCredit ? 0 : 1);
        cmbShort->setCurrentIndex(f->shortCredit ? 0 : 1);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("EditFinance"), e);
    }
}

// Checks the boxes from top to bottom and stops at the first one refused, before anything is
// written. An error thrown while saving is logged and the window stays open, since the unload is
// the last step of the try block.
void frmAddFinance::cmdSave_Click()
{
    try {
        if (txtFinancename->text().isEmpty())
            return setup::Refuse(QStringLiteral("Please enter the name of the finance company"), txtFinancename);
        if (txtLong->text().isEmpty())
            return setup::Refuse(QStringLiteral("Please enter the rate for long positions."), txtLong);
        if (txtShort->text().isEmpty())
            return setup::Refuse(QStringLiteral("Please enter the rate for short positions."), txtShort);
        if (txtDaysinYear->text().isEmpty())
            return setup::Refuse(QStringLiteral("Please enter the number of days in a year."), txtDaysinYear);
        // Stored as read: a text the number reader refuses would be stored as a rate of 0.
        if (setup::RefuseNotNumber(txtLong) || setup::RefuseNotNumber(txtShort) ||
            setup::RefuseNotNumber(txtDaysinYear))
            return;
        // PercentValue works on a local copy, so the box keeps the text as typed whatever happens
        // to the string.
        QString days = txtDaysinYear->text();
        setup::FinanceRecord f;
        // Days are taken to two places, so 365.25 keeps its fraction. The test below looks at the
        // converted number, not the text: 0.004 becomes 0 and is refused.
        f.daysInYear = PercentValue(days, 2);
        // The daily interest divides by it.
        if (f.daysInYear <= 0)
            return setup::Refuse(QStringLiteral("The number of days in a year must be more than 0."), txtDaysinYear);
        // A list without a choice has index -1, which the == 0 tests further down would store as
        // Inactive or Debit without a word. Hence the three checks.
        if (cmbStatus->currentIndex() < 0)
            return setup::Refuse(QStringLiteral("Please seelct if this finance companies status."), cmbStatus);
        if (cmbLong->currentIndex() < 0)
            return setup::Refuse(
                QStringLiteral("Please select if long positions credit or debit your account with interest."), cmbLong);
        if (cmbShort->currentIndex() < 0)
            return setup::Refuse(
                QStringLiteral("Please select if short positions credit or debit your account with interest."),
                cmbShort);

        // The label is filled by EditFinance or by an earlier save in this window; for a new
        // provider nothing has been put in it yet.
        f.id = static_cast<std::int32_t>(zv::Val(lblFinance_ID->text()));
        f.name = txtFinancename->text();
        // A rate is kept as typed (7.125 %): the column has room for it and the interest is worked
        // out from it, so cutting it to cents would change what every trade is charged.
        QString rate = txtLong->text();
        f.longPercent = PercentValue(rate, kRatePlaces);
        rate = txtShort->text();
        f.shortPercent = PercentValue(rate, kRatePlaces);
        f.isDefault = cmbDefault->currentIndex() == 0;
        f.active = cmbStatus->currentIndex() == 0;
        f.longCredit = cmbLong->currentIndex() == 0;
        f.shortCredit = cmbShort->currentIndex() == 0;
        // The returned id, not f.id, is used from here on, because f.id only repeats what the
        // label held before the save.
        const std::int32_t saved = setup::SaveFinance(Globals::Portfolio(), f);
        ReferenceSaved(QStringLiteral("tblFinance"));
        if (f.isDefault)
            DefaultFinanceId = saved;
        // Set before the refill: if that throws, the window stays open, and a second save goes out
        // with the stored row's id instead of as another new provider.
        lblFinance_ID->setText(QString::number(saved));
        frmSetupFace::Refill(frmSetupFace::names::AddFinance);
        // Must stay last, as nothing may use the window once it is being unloaded.
        Forms::Unload(this);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("cmdSave_Click"), e);
    }
}

// Reached from both closeEvent and the destructor. The flag is set before the work, so a second
// call, even one made during the first, returns at once.
void frmAddFinance::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    setup::KeepPlacement(this, true, true, kWidth, kHeight);
}

void frmAddFinance::closeEvent(QCloseEvent *event)
{
    // Runs before the base class handles the event, while the window still has the place and size
    // it is being closed with.
    Form_Unload();
    QWidget::closeEvent(event);
    setup::UnloadOnClose(this, event);
}
