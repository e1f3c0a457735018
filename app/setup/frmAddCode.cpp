/*
 * Builds the editor for one security code: its name, dividend, contract size, group, exchange and
 * price source. Three pieces of state belong together: the hidden lblCode_ID with the row's key,
 * storedCode_ with the code as loaded, and opened_ with the row as it was read. EditCode sets all
 * three, clearAll resets them, and an empty label means the editor holds a new code. Record turns
 * the boxes into a record, both for the save and for the snapshot EditCode takes. A save checks
 * the boxes, stores that record, then empties the editor before other windows are told.
 */
#include "setup/frmAddCode.h"

#include "cash/HelpTopic.h"
#include "common/CodeEditor.h"
#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/LotState.h"
#include "common/NumberRange.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmAddCodeFace.h"
#include "common/faces/frmCodesFace.h"
#include "common/modForms.h"
#include "common/modFunctions.h"
#include "common/modLists.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "runtime/Error.h"
#include "runtime/Format.h"
#include "setup/EditorSupport.h"
#include "setup/SecurityCodes.h"
#include "ui/Desktop.h"
#include "ui/Ui.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

ZV_FACE_CHECK(frmAddCode, frmAddCodeFace, EditCode);
ZV_FACE_CHECK(frmAddCode, frmAddCodeFace, HoldsNewCode);
ZV_FACE_CHECK(frmAddCode, frmAddCodeFace, StartAfresh);
ZV_FACE_CHECK(frmAddCode, frmAddCodeFace, txtCode);
ZV_FACE_CHECK(frmAddCode, frmAddCodeFace, txtCompanyName);
ZV_FACE_CHECK(frmAddCode, frmAddCodeFace, cmbExchange);
ZV_FACE_CHECK(frmAddCode, frmAddCodeFace, cmbUpdateVia);

namespace {

const QString kModule = frmAddCodeFace::Name;
// Twips: at 96 pixels per inch, 15 to the pixel, 5445 by 5805 comes to 363 by 387 pixels.
constexpr long kWidth = 5445;
constexpr long kHeight = 5805;

} // namespace

frmAddCode::frmAddCode(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, frmAddCodeFace::Name);
    TopBar = setup::TitleStrip(this, QStringLiteral("Security Codes"));

    // The names taken from frmAddCodeFace are the ones the face checks above cover, so the
    // widget's object name and the constant stay the same text.
    txtCode = setup::TextBox(this, frmAddCodeFace::names::txtCode, CodeLength);
    txtCode->SetUpperCase(true);
    txtCompanyName = setup::TextBox(this, frmAddCodeFace::names::txtCompanyName, 50);
    txtExDate = setup::TextBox(this, "txtExDate", 32767);
    txtExDate->SetShowButton(true);
    // Button may give null, so the tooltip is set only when there is a button to carry it.
    if (txtExDate->Button())
        txtExDate->Button()->setToolTip(QStringLiteral("Click to retrieve ASX dividend date"));
    txtDividendAmount = setup::TextBox(this, "txtDividendAmount", 32767, 4);
    txtContractsize = setup::TextBox(this, "txtContractsize", 32767, 2);
    txtDividendAmount->SetStoredAs(zv::VarType::Currency, QStringLiteral("Amount Payable"));
    txtContractsize->SetStoredAs(zv::VarType::Long, QStringLiteral("Contract Size"));
    cmbSector = setup::DropDownList(this, "cmbSector", {});
    cmbExchange = setup::DropDownList(this, frmAddCodeFace::names::cmbExchange, {});
    // The row index is the stored contract type, 0 or 1, so the order is part of the data. The
    // same holds for the two rows of cmbUpdateVia.
    cmbContractType =
        setup::DropDownList(this, "cmbContractType", {QStringLiteral("American"), QStringLiteral("European")});
    cmbUpdateVia = setup::DropDownList(this, frmAddCodeFace::names::cmbUpdateVia,
                                       {QStringLiteral("DDE Connection"), QStringLiteral("Yahoo Price Update")});
    lblCode_ID = new QLabel(this);
    lblCode_ID->setObjectName(QStringLiteral("lblCode_ID"));
    lblCode_ID->hide();
    btnSave = setup::Button(this, "btnSave", QStringLiteral("&Save"));
    btnCancel = setup::Button(this, "btnCancel", QStringLiteral("&Cancel"));

    auto *form = new QFormLayout;
    form->setContentsMargins(10, 8, 10, 0);
    form->addRow(QStringLiteral("Security Code"), txtCode);
    form->addRow(QStringLiteral("Security Name"), txtCompanyName);
    form->addRow(QStringLiteral("Ex Dividend Date"), txtExDate);
    form->addRow(QStringLiteral("Amount Payable"), txtDividendAmount);
    form->addRow(QStringLiteral("Contract Size"), txtContractsize);
    form->addRow(QStringLiteral("GICS Group"), cmbSector);
    form->addRow(QStringLiteral("Exchange"), cmbExchange);
    form->addRow(QStringLiteral("Option Type"), cmbContractType);
    form->addRow(QStringLiteral("Update Via"), cmbUpdateVia);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 0, 10, 8);
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(TopBar);
    main->addLayout(form);
    main->addStretch(1);
    main->addLayout(buttons);

    connect(btnSave, &QPushButton::clicked, this, [this] { btnSave_Click(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Forms::Unload(this); });
    connect(txtExDate, &Keybox::ButtonClick, this, [this] { txtExDate_ButtonClick(); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [] { cash::ShowHelpTopic(33); });

    resize(Twips::ToPixels(kWidth), Twips::ToPixels(kHeight));
    modWindows::Dock(this);
    StartupWindowpos(this, false, true, true, true, true, kWidth, kHeight);
    try {
        setup::AddExchanges(cmbExchange);
        // A blank group with key 0 lets the user choose no group; StartAfresh finds this row again
        // by that key.
        cmbSector->addItem(QString(), 0);
        setup::AddSectors(cmbSector);
        // Needs the filled lists, since it picks rows in them.
        SelectNewCodeDefaults(cmbExchange, cmbUpdateVia);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Form_Load"), e);
    }
}

frmAddCode::~frmAddCode()
{
    Form_Unload();
}

// Brings the editor back to holding no code at all. The key, the stored code and the opened state
// must go together with the boxes: a key left behind would aim the next save at the previous row.
void frmAddCode::clearAll()
{
    for (Keybox *box : {txtCode, txtCompanyName, txtExDate, txtDividendAmount, txtContractsize})
        box->clear();
    for (QComboBox *list : {cmbSector, cmbExchange, cmbContractType, cmbUpdateVia})
        list->setCurrentIndex(-1);
    lblCode_ID->clear();
    storedCode_.clear();
    opened_ = lot_state::Opened();
}

// Tells whether this editor holds the given code as one not yet loaded from a row. With an empty
// key label and "ABC" typed, asking for "abc" gives true; once a key is set it gives false. An
// empty code matches nothing, so a blank editor is not mistaken for a match.
bool frmAddCode::HoldsNewCode(const QString &code) const
{
    return lblCode_ID->text().isEmpty() && !code.isEmpty() && txtCode->text().compare(code, Qt::CaseInsensitive) == 0;
}

// Only the group gets a starting row. The exchange stays unselected, and btnSave_Click refuses
// until one is chosen.
void frmAddCode::StartAfresh()
{
    clearAll();
    // As a new editor opens: the blank group, stored as none.
    cmbSector->setCurrentIndex(cmbSector->findData(0));
}

// Loads a code over whatever the editor held, unless that same code is already open. An id without
// a row returns before clearAll, so the present contents stay.
void frmAddCode::EditCode(qint32 Code_ID)
{
    // Asked again for the code it shows: the trader's typing stays.
    if (opened_.Remembers() && zv::Val(lblCode_ID->text()) == Code_ID)
        return;
    modWindows::WaitCursor hourglass;
    try {
        const std::optional<setup::CodeRecord> c = setup::ReadCode(Globals::Portfolio(), Code_ID);
        if (!c)
            return;
        // Nothing of the code shown before may reach this one's save.
        clearAll();
        txtCode->setText(c->code);
        txtCompanyName->setText(c->company);
        txtExDate->setText(c->dividendDate.IsNull() || c->dividendDate.IsEmpty()
                               ? QString()
                               : zv::FormatPicture(c->dividendDate, DateFormat));
        txtDividendAmount->setText(zv::CStr(zv::Variant(c->dividendAmount)));
        // 0 is the code without a contract size: an empty box, as a new code is saved.
        txtContractsize->setText(c->contractSize != 0 ? QString::number(c->contractSize) : QString());
        // Only 0 and 1 have a row. Any other stored value, say 5, shows as no choice instead of
        // picking a wrong one; the update source below is treated alike.
        cmbContractType->setCurrentIndex(c->contractType >= 0 && c->contractType < 2 ? c->contractType : -1);
        // Without a group above 0 nothing is selected here, and the list stays at the -1 that
        // clearAll gave it.
        if (zv::CLng(c->sectorId) > 0)
            SelectComboByData(zv::CLng(c->sectorId), cmbSector);
        cmbUpdateVia->setCurrentIndex(c->updateVia >= 0 && c->updateVia < 2 ? c->updateVia : -1);
        lblCode_ID->setText(QString::number(c->id));
        SelectComboByData(c->exchangeId, cmbExchange);
        // Lets the save see whether the user has changed the code itself.
        storedCode_ = c->code;
        opened_ = lot_state::Opened::Read(Globals::Portfolio(), lot_state::Row::Code, c->id);
        // Must come after every box is filled, because Record reads the boxes and not c. A stored
        // contract type of 5 is shown as no choice, so it enters this snapshot as -1, just as a
        // later save of the untouched boxes would give it.
        opened_.SetUntouched(setup::CodeColumns(Record()));
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("EditCode"), e);
    }
}

// Every check returns before SaveCode, and the window unloads only after the save has gone
// through.
void frmAddCode::btnSave_Click()
{
    try {
        if (txtCode->text().isEmpty())
            return setup::Refuse(QStringLiteral("You must supply a security code before saving."), txtCode);
        if (cmbExchange->currentIndex() < 0)
            return setup::Refuse(QStringLiteral("Please select what exchange this security code is from."));
        const std::int32_t id = static_cast<std::int32_t>(zv::Val(lblCode_ID->text()));
        const QString code = txtCode->text();
        // Every look-up by code must find one row; an edit that keeps its code is left alone.
        const bool sameCode = id != 0 && code.compare(storedCode_, Qt::CaseInsensitive) == 0;
        // A new code, id 0, is always looked up. Case does not count as a change: a row stored as
        // "abc" and saved as "ABC" skips the look-up.
        if (!sameCode && setup::CodeTaken(Globals::Portfolio(), code, id))
            return setup::Refuse(QStringLiteral("The security code ") + code +
                                     QStringLiteral(" is already on file. Please edit that code instead."),
                                 txtCode);
        // Trimmed as in Record, so a box with only spaces counts as empty in both places and is
        // stored as no date.
        const QString dateText = txtExDate->text().trimmed();
        if (!dateText.isEmpty() && !zv::IsDate(zv::Variant(dateText)))
            return setup::Refuse(QStringLiteral("The ex dividend date is not a date. Please enter a date or leave "
                                                "the box empty."),
                                 txtExDate);
        if (RefuseOutOfRange({txtDividendAmount, txtContractsize}))
            return;
        // Trade entry proposes the size as the units a contract holds.
        if (const QString size = common::OutsideBounds(QStringLiteral("Contract Size"), txtContractsize->text(),
                                                       {.low = 0, .lowIncluded = false});
            !size.isEmpty())
            return setup::Refuse(size, txtContractsize);
        // Taken before clearAll empties the boxes; the copy is still needed afterwards for the
        // code passed to CodeEditorSaved.
        const setup::CodeRecord c = Record();
        setup::SaveCode(Globals::Portfolio(), c);
        ReferenceSaved(QStringLiteral("tblCodes"));
        // Emptied before the others are told, so HoldsNewCode already answers false if it is asked
        // while they react.
        clearAll();
        frmCodesFace::RefreshAll();
        CodeEditorSaved(this, c.code);
        Forms::Unload(this);
    } catch (const zv::Error &e) {
        // A refusal has stored nothing and keeps the window as typed.
        if (lot_state::IsRefusal(e))
            ShowMessage(e.Description(), zv::ui::buttons::OK, zv::ui::icon::Information);
        else
            LogToAppLog(capplog::Form, kModule, QStringLiteral("btnSave_Click"), e);
    }
}

// Reads the boxes without refusing anything, since EditCode calls it too, outside the checks of
// btnSave_Click. An unreadable or empty date therefore becomes Null here, and an unselected list
// gives -1 for the contract type and the update source.
setup::CodeRecord frmAddCode::Record() const
{
    setup::CodeRecord c;
    c.id = static_cast<std::int32_t>(zv::Val(lblCode_ID->text()));
    c.code = txtCode->text();
    const QString dateText = txtExDate->text().trimmed();
    c.dividendDate = dateText.isEmpty() || !zv::IsDate(zv::Variant(dateText))
                         ? zv::Variant::Null()
                         : zv::Variant(zv::CDate(zv::Variant(dateText)));
    c.company = txtCompanyName->text();
    // PercentValue is handed a local copy, so the box keeps its text whatever is done to it; the
    // same goes for the size below.
    QString amount = txtDividendAmount->text();
    c.dividendAmount = PercentValue(amount, Decimals);
    QString size = txtContractsize->text();
    // The cast drops a fraction, so a value of 100.5 would be kept as 100.
    c.contractSize = static_cast<std::int32_t>(PercentValue(size, Decimals));
    c.exchangeId = ChosenId(cmbExchange);
    c.contractType = cmbContractType->currentIndex();
    // With no row selected the record keeps its own starting value for the group; the blank row
    // instead gives its key, 0.
    if (cmbSector->currentIndex() >= 0)
        c.sectorId = zv::Variant(ChosenId(cmbSector));
    c.updateVia = cmbUpdateVia->currentIndex();
    // Sends the state read at loading along with the present values, so SaveCode has both in one
    // record.
    c.opened = opened_;
    return c;
}

void frmAddCode::txtExDate_ButtonClick()
{
    if (txtCode->text().isEmpty())
        return setup::Refuse(QStringLiteral("You Need to supply the code to look up."), txtCode);
    zv::ui::OpenUrl(setup::DividendPage(txtCode->text()));
}

// Escape leaves without saving, as Cancel does. The event is not passed on after the unload; other
// keys go to the base class.
void frmAddCode::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        Forms::Unload(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Shared by the close event and the destructor; the flag keeps the second call from handling the
// placement again.
void frmAddCode::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    StartupWindowpos(this, true, true, true, true, true, kWidth, kHeight);
}

// Keeps the same order as the other editors: placement, base class, then UnloadOnClose with the
// event's final state.
void frmAddCode::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    QWidget::closeEvent(event);
    setup::UnloadOnClose(this, event);
}
