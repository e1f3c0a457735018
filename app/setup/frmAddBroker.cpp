/*
 * Builds the window that adds or changes a broker with its fees, tax rate and rounding choices,
 * and stores it as one record. The brokerage system chosen decides which fee boxes can be used, so
 * loading a broker sets the system first and fills the amounts afterwards. The hidden lblBroker_ID
 * carries the row's key from EditBroker to btnSaveBroker_Click. A save runs its checks, builds the
 * record, stores it, passes the news on and unloads the window; a refusal or an error leaves the
 * window open.
 */
#include "setup/frmAddBroker.h"

#include "cash/HelpTopic.h"
#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/Look.h"
#include "common/NumberRange.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmSetupFace.h"
#include "common/modForms.h"
#include "common/modFunctions.h"
#include "common/modLists.h"
#include "common/modWindows.h"
#include "runtime/Error.h"
#include "setup/EditorSupport.h"
#include "setup/References.h"
#include "setup/frmAddBrokerFace.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ZV_FACE_CHECK(frmAddBroker, frmAddBrokerFace, EditBroker);

namespace {

const QString kModule = frmAddBrokerFace::Name;

QCheckBox *Check(QWidget *parent, const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QLabel *Caption(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Turns a Null or Empty value into an empty box instead of handing it to CStr. For the percentage
// this makes a round trip: Null shows as an empty box, and an empty box is saved as Null again.
QString Shown(const zv::Variant &v)
{
    return v.IsNull() || v.IsEmpty() ? QString() : zv::CStr(v);
}

} // namespace

frmAddBroker::frmAddBroker(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, frmAddBrokerFace::Name);
    TopBar = setup::TitleStrip(this, QStringLiteral("Brokers"));

    // The chosen row's index is itself the stored value: 0 for the percentage system, 1 for the
    // per-contract one. Reordering these texts would change the meaning of brokers already saved.
    cmbBrokerSystem = setup::DropDownList(
        this, "cmbBrokerSystem",
        {QStringLiteral("AUS: Min fee then percentage"), QStringLiteral("US  : Min fee then multiply by # contracts")});
    txtBrokerCompanyName = setup::TextBox(this, "txtBrokerCompanyName", 50);
    txtContact = setup::TextBox(this, "txtContact", 50);
    // The column holds 100 characters.
    txtWebSite = setup::TextBox(this, "txtWebSite", 100);
    txtFee = setup::TextBox(this, "txtFee", 32767, 3);
    txtFee->SetCurrencyLook(true);
    txtPercent = setup::TextBox(this, "txtPercent", 32767, 3);
    txtBrokeragePerContract = setup::TextBox(this, "txtBrokeragePerContract", 32767, 3);
    txtBrokeragePerContract->SetCurrencyLook(true);
    txtClearingHouseFee = setup::TextBox(this, "txtClearingHouseFee", 32767, 7);
    txtTaxRate = setup::TextBox(this, "txtTaxRate", 32767, 2);
    cmbStatus = setup::DropDownList(this, "cmbStatus", {QStringLiteral("Active"), QStringLiteral("Inactive")});
    lblPercent = Caption(this, "lblPercent", QStringLiteral("% of Trade"));
    lblBrokeragePerContract = Caption(this, "lblBrokeragePerContract", QStringLiteral("Brokerage Per Contract"));
    lblClearingFees = Caption(this, "lblClearingFees", QStringLiteral("Clearing House Fees"));
    // Starts empty because its text depends on the brokerage system; cmbBrokerSystem_Click fills
    // it in. It is the hint below the clearing fee box, not that box's own caption, which is
    // lblClearingFees.
    lblClearingHouseFees = Caption(this, "lblClearingHouseFees", QString());
    lblClearingHouseFees->setFont(Look::ProgramFont(7));
    lblTaxRate = Caption(this, "lblTaxRate", TaxName + QStringLiteral(" rate %"));
    lblBroker_ID = Caption(this, "lblBroker_ID", QString());
    lblBroker_ID->hide();

    auto *settings = new QGroupBox(QStringLiteral("Broker settings"), this);
    settings->setObjectName(QStringLiteral("fraSettings"));
    chkDefaultBroker = Check(settings, "chkDefaultBroker", QStringLiteral("This is my default broker"));
    chk_Min_Inc_GST = Check(settings, "chk_Min_Inc_GST", QStringLiteral("Minimum brokerage includes ") + TaxName);
    chkPercent_Inc_Gst =
        Check(settings, "chkPercent_Inc_Gst", QStringLiteral("Percentage brokerage includes ") + TaxName);
    chkOCHGST = Check(settings, "chkOCHGST", QStringLiteral("Clearing house fees include ") + TaxName);
    chkRoundBrokerageGST = Check(settings, "chkRoundBrokerageGST", QStringLiteral("Round brokerage ") + TaxName);
    chkRoundOCHGST =
        Check(settings, "chkRoundOCHGST", QStringLiteral("Round ") + ClearingHouseName + QStringLiteral(" ") + TaxName);
    chkRounding = Check(settings, "chkRounding", QStringLiteral("Round option contract pricing"));
    auto *checks = new QVBoxLayout(settings);
    auto heading = [settings](const char *text) {
        auto *l = new QLabel(QString::fromLatin1(text), settings);
        l->setFont(Look::ProgramFont(8, true));
        return l;
    };
    checks->addWidget(chkDefaultBroker);
    checks->addWidget(heading("Tax Settings"));
    for (QCheckBox *c : {chk_Min_Inc_GST, chkPercent_Inc_Gst, chkOCHGST})
        checks->addWidget(c);
    checks->addWidget(heading("Rounding"));
    for (QCheckBox *c : {chkRoundBrokerageGST, chkRoundOCHGST, chkRounding})
        checks->addWidget(c);
    checks->addStretch(1);

    auto *fields = new QGridLayout;
    int row = 0;
    // Puts a label and its box on the current row and then moves to the next one; row is captured
    // by reference, so the count carries over between calls.
    auto add = [&](QWidget *label, QWidget *box) {
        fields->addWidget(label, row, 0);
        fields->addWidget(box, row++, 1);
    };
    add(new QLabel(QStringLiteral("Brokerage system"), this), cmbBrokerSystem);
    add(new QLabel(QStringLiteral("Company Name"), this), txtBrokerCompanyName);
    add(new QLabel(QStringLiteral("Contact"), this), txtContact);
    add(new QLabel(QStringLiteral("Web Site"), this), txtWebSite);
    add(new QLabel(QStringLiteral("Minimum Fee"), this), txtFee);
    add(lblPercent, txtPercent);
    add(lblBrokeragePerContract, txtBrokeragePerContract);
    add(lblClearingFees, txtClearingHouseFee);
    // The hint has no box beside it, so it is placed directly and has to advance the row itself,
    // or the tax rate would land on top of it.
    fields->addWidget(lblClearingHouseFees, row++, 0);
    add(lblTaxRate, txtTaxRate);
    add(new QLabel(QStringLiteral("Broker Status"), this), cmbStatus);
    // By now row is one past the last used: eleven rows, 0 to 10, leave it at 11. The stretch goes
    // to that empty row, so spare height gathers below the fields instead of spreading between
    // them.
    fields->setRowStretch(row, 1);
    fields->setColumnMinimumWidth(1, Twips::ToPixels(3200));

    btnSaveBroker = setup::Button(this, "btnSaveBroker", QStringLiteral("&Save"));
    cmdClose = setup::Button(this, "cmdClose", QStringLiteral("&Close"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSaveBroker);
    buttons->addWidget(cmdClose);

    auto *columns = new QHBoxLayout;
    columns->addLayout(fields, 1);
    columns->addWidget(settings);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 6, 10, 8);
    body->addLayout(columns, 1);
    body->addLayout(buttons);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(TopBar);
    main->addLayout(body, 1);

    for (Keybox *box : {txtFee, txtPercent, txtBrokeragePerContract, txtClearingHouseFee, txtTaxRate})
        setup::CheckNumberOnLeave(box);
    // Refused below 0 on Save, so they tell their range from 0.
    constexpr common::Sign none = common::Sign::NotNegative;
    txtFee->SetStoredAs(zv::VarType::Currency, QStringLiteral("Minimum Fee"), none);
    // The label's own text serves as the box's name, so the labels must exist before these calls,
    // and a caption that contains the tax's name needs no second copy.
    txtPercent->SetStoredAs(zv::VarType::Double, lblPercent->text(), none);
    // No lower limit is given here, in step with btnSaveBroker_Click, which has no below-zero
    // refusal for this box.
    txtBrokeragePerContract->SetStoredAs(zv::VarType::Currency, lblBrokeragePerContract->text());
    txtClearingHouseFee->SetStoredAs(zv::VarType::Double, lblClearingFees->text(), none);
    txtTaxRate->SetStoredAs(zv::VarType::Double, lblTaxRate->text(), none);
    // Qt emits activated only when the user picks a row, not when code calls setCurrentIndex. That
    // is why EditBroker calls cmbBrokerSystem_Click itself.
    connect(cmbBrokerSystem, &QComboBox::activated, this, [this] { cmbBrokerSystem_Click(); });
    connect(btnSaveBroker, &QPushButton::clicked, this, [this] { btnSaveBroker_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { Forms::Unload(this); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [] { cash::ShowHelpTopic(30); });

    // The size comes from the finished layout, so this must follow the last widget added.
    // KeepPlacement below is then given the width and height fixed here.
    setFixedSize(sizeHint());
    modWindows::Dock(this, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setup::KeepPlacement(this, false, false, width(), height());
}

// Catches a window destroyed without a close event; otherwise Form_Unload has already run and
// returns at once.
frmAddBroker::~frmAddBroker()
{
    Form_Unload();
}

// Fits the hint and the enabled boxes to the chosen system. Row 0 opens the percentage box and
// shuts the per-contract box; row 1 does the reverse. With nothing chosen the boxes stay as they
// are.
void frmAddBroker::cmbBrokerSystem_Click()
{
    const int system = cmbBrokerSystem->currentIndex();
    if (system < 0)
        return;
    const bool percentage = system == 0;
    lblClearingHouseFees->setText(percentage ? QStringLiteral("Fee per contract")
                                             : QStringLiteral("Multiply total proceeds by"));
    txtBrokeragePerContract->setEnabled(!percentage);
    lblBrokeragePerContract->setEnabled(!percentage);
    // A percentage broker has no per-contract fee, so an amount typed earlier is dropped instead
    // of being saved from a disabled box. The percentage box is only disabled in the opposite case
    // and keeps its text, which the save still reads.
    if (percentage)
        txtBrokeragePerContract->clear();
    txtPercent->setEnabled(percentage);
    lblPercent->setEnabled(percentage);
}

// Loads one broker into the boxes. The order matters at the start: the system has to be set and
// its switch run before the amounts are filled in.
void frmAddBroker::EditBroker(qint32 Broker_ID)
{
    try {
        const std::optional<setup::BrokerRecord> b = setup::ReadBroker(Globals::Portfolio(), Broker_ID);
        if (!b)
            return;
        // A Null system shows as no choice. The switch below then returns early, and a save is
        // refused until the user picks a system.
        cmbBrokerSystem->setCurrentIndex(b->system.IsNull() ? -1 : zv::CInt(b->system));
        // Must come before the per-contract fee is filled further down, because for a percentage
        // broker this call clears that box.
        cmbBrokerSystem_Click();
        txtBrokerCompanyName->setText(b->name);
        txtContact->setText(b->contact);
        txtFee->setText(zv::CStr(FieldValue(b->fee)));
        txtPercent->setText(Shown(b->percentFee));
        chkDefaultBroker->setChecked(b->isDefault);
        chkRoundBrokerageGST->setChecked(b->roundBrokerageTax);
        chkRoundOCHGST->setChecked(b->roundClearingTax);
        chkRounding->setChecked(b->roundOptionPrice);
        txtClearingHouseFee->setText(zv::CStr(zv::Variant(b->clearingHouseFees)));
        chkOCHGST->setChecked(b->clearingIncTax);
        chkPercent_Inc_Gst->setChecked(b->percentIncTax);
        chk_Min_Inc_GST->setChecked(b->minIncTax);
        cmbStatus->setCurrentIndex(b->active ? 0 : 1);
        txtTaxRate->setText(Shown(b->taxRate));
        txtBrokeragePerContract->setText(zv::CStr(zv::Variant(b->contractFee)));
        txtWebSite->setText(b->webAddress);
        // Ties the window to this row, so the next save passes its key on instead of that of a new
        // broker.
        lblBroker_ID->setText(QString::number(Broker_ID));
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("EditBroker"), e);
    }
}

// Checks run from the system and the name, through number size and sign, to the default rule and
// the number format. Each refusal returns before the record is built, so nothing is stored from a
// window that fails one.
void frmAddBroker::btnSaveBroker_Click()
{
    try {
        if (cmbBrokerSystem->currentIndex() < 0)
            return setup::Refuse(QStringLiteral("Please select what type of brokerage system this broker uses. For "
                                                "more information about brokerage systems refer to the help manual "
                                                "by pressing F1."));
        if (txtBrokerCompanyName->text().isEmpty())
            return setup::Refuse(QStringLiteral("Please supply the name of the brokerage company"),
                                 txtBrokerCompanyName);
        // First, so that no later reading of a box meets a number too big for it.
        if (RefuseOutOfRange({txtFee, txtPercent, txtBrokeragePerContract, txtClearingHouseFee, txtTaxRate}))
            return;
        // Only an amount below 0 is turned away here. An empty box passes this test and is stored
        // as Null further down; -5 is refused and 0 is accepted.
        if (common::BoxValue(txtFee->text()) < 0)
            return setup::Refuse(QStringLiteral("Please suplpy the minimum brokerage rate for this broker."), txtFee);
        if (common::BoxValue(txtPercent->text()) < 0)
            return setup::Refuse(QStringLiteral("What is the percentage charge for this broker?"), txtPercent);
        if (common::BoxValue(txtClearingHouseFee->text()) < 0)
            return setup::Refuse(QStringLiteral("What is the stock OCH charge form this broker?"), txtClearingHouseFee);
        // A negative rate would turn the tax on every later fee into a refund; an empty box stores 0.
        if (common::BoxValue(txtTaxRate->text()) < 0)
            return setup::Refuse(QStringLiteral("The ") + TaxName + QStringLiteral(" rate cannot be negative."),
                                 txtTaxRate);
        // Row 1 is Inactive. The user has to give up one of the two settings; neither is changed
        // for them.
        if (cmbStatus->currentIndex() == 1 && chkDefaultBroker->isChecked())
            return setup::Refuse(QStringLiteral("You can not set an inactive broker to the default. Please change one "
                                                "of the settings."));
        // The two amounts are stored as read, so a text the number reader refuses never reaches the row.
        if (setup::RefuseNotNumber(txtFee) || setup::RefuseNotNumber(txtPercent))
            return;

        setup::BrokerRecord b;
        b.id = static_cast<std::int32_t>(zv::Val(lblBroker_ID->text()));
        b.system = zv::Variant(cmbBrokerSystem->currentIndex());
        b.name = txtBrokerCompanyName->text();
        b.contact = txtContact->text();
        b.webAddress = txtWebSite->text();
        // An empty box is kept apart from a typed 0: empty is stored as Null, while 0 is stored as
        // an amount of 0. The percentage below follows the same rule.
        b.fee = txtFee->text().isEmpty() ? zv::Variant::Null()
                                         : zv::Variant(zv::CCur(zv::Variant(common::BoxValue(txtFee->text()))));
        b.percentFee =
            txtPercent->text().isEmpty() ? zv::Variant::Null() : zv::Variant(common::BoxValue(txtPercent->text()));
        // This fee, the tax rate and the per-contract fee have no Null branch: they are stored as
        // plain numbers, so an emptied box comes back as a number the next time the broker is
        // opened.
        b.clearingHouseFees = common::BoxValue(txtClearingHouseFee->text());
        b.taxRate = zv::Variant(common::BoxValue(txtTaxRate->text()));
        b.contractFee = common::BoxValue(txtBrokeragePerContract->text());
        b.isDefault = chkDefaultBroker->isChecked();
        b.roundBrokerageTax = chkRoundBrokerageGST->isChecked();
        b.roundClearingTax = chkRoundOCHGST->isChecked();
        b.percentIncTax = chkPercent_Inc_Gst->isChecked();
        b.minIncTax = chk_Min_Inc_GST->isChecked();
        b.roundOptionPrice = chkRounding->isChecked();
        b.clearingIncTax = chkOCHGST->isChecked();
        // Anything but Inactive counts as active, so a status list with nothing chosen, index -1,
        // saves an active broker.
        b.active = cmbStatus->currentIndex() != 1;
        const std::int32_t saved = setup::SaveBroker(Globals::Portfolio(), b);
        // Reached only when SaveBroker has returned; an error there jumps to the handler, and
        // neither the lists nor the default broker are touched.
        ReferenceSaved(QStringLiteral("tblBroker"));
        // Uses the key SaveBroker returned, since a new broker has none in the record.
        if (b.isDefault)
            DefaultBrokerId = saved;
        lblBroker_ID->setText(QString::number(saved));
        frmSetupFace::Refill(frmSetupFace::names::AddBrokers);
        Forms::Unload(this);
    } catch (const zv::Error &e) {
        // The error skips the unload, so the window keeps what was typed and the user can try
        // again.
        LogToAppLog(capplog::Form, kModule, QStringLiteral("btnSaveBroker_Click"), e);
    }
}

// Both the close event and the destructor come here; the flag lets only the first of them handle
// the placement.
void frmAddBroker::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    setup::KeepPlacement(this, true, false, width(), height());
}

// Placement goes first, while the window is still whole, and UnloadOnClose last, once the base
// class has dealt with the event.
void frmAddBroker::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    QWidget::closeEvent(event);
    setup::UnloadOnClose(this, event);
}
