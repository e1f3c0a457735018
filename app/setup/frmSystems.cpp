/*
 * Shows the portfolio's trading systems in a list and edits one of them at a time. A click reads
 * the chosen system afresh from the portfolio into the fields; saving checks the fields, stores
 * them, empties the editor and reloads the list. The hidden label lblCat_ID carries the id of the
 * system being edited from the click to the save. Three change marks, one for each field, decide
 * whether closing asks about saving, and both the Close button and the window's own close put that
 * question through Form_QueryUnload.
 */
#include "setup/frmSystems.h"

#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/Look.h"
#include "common/QueryUnload.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmSystemsFace.h"
#include "common/modForms.h"
#include "common/modLists.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "runtime/Error.h"
#include "setup/EditorSupport.h"
#include "setup/TradingRules.h"
#include "ui/Ui.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The systems editor logs under this name.
const QString kModule = QStringLiteral("frmSystem");
// The size is in twips and is converted for resize; at 15 twips to the pixel, 9450 by 6090 becomes
// 630 by 406 pixels.
constexpr long kWidth = 9450;
constexpr long kHeight = 6090;

} // namespace

frmSystems::frmSystems(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, frmSystemsFace::Name);
    TopBar = setup::TitleStrip(this, QStringLiteral("Trading Systems"));
    // No help topic belongs to this window.
    TopBar->setEnableHelp(false);

    auto *frame = new QGroupBox(QStringLiteral("Trading Systems"), this);
    frame->setObjectName(QStringLiteral("fraSystems"));
    lstSystem = new QListWidget(frame);
    lstSystem->setObjectName(QStringLiteral("lstSystem"));
    // Never shown: it only stores the id as text. The save turns it back into a number, and
    // resetEditor empties it so that the next save is not taken for the system edited before.
    lblCat_ID = new QLabel(frame);
    lblCat_ID->setObjectName(QStringLiteral("lblCat_ID"));
    lblCat_ID->hide();
    lblAddEditCat = new QLabel(QStringLiteral("System Name"), frame);
    lblAddEditCat->setObjectName(QStringLiteral("lblAddEditCat"));
    txtSystem = setup::TextBox(frame, "txtSystem", 100);
    // The order of the entries matters, because the code tests the index and not the text: 0 is
    // Active or Yes, 1 is Inactive or No. lstSystem_Click, btnSave_Click and its check for an
    // inactive default all rely on this.
    cmbStatus = setup::DropDownList(frame, "cmbStatus", {QStringLiteral("Active"), QStringLiteral("Inactive")});
    cmbDefault = setup::DropDownList(frame, "cmbDefault", {QStringLiteral("Yes"), QStringLiteral("No")});
    lblSystemMSG = new QLabel(frame);
    lblSystemMSG->setObjectName(QStringLiteral("lblSystemMSG"));
    lblSystemMSG->setWordWrap(true);
    lblSystemMSG->setText(QStringLiteral("Systems are used for grouping investments or trading styles. The purpose of "
                                         "trading systems is to allow you to view your trading performance for certain "
                                         "types of trading strategies.\r\n\r\nThe systems can be as simple or complex "
                                         "as you like.\r\nFor example you could have an option trading system and a "
                                         "share trading system which utilize different entry and exit methods."));
    btnSave = setup::Button(frame, "btnSave", QStringLiteral("&Save"));
    btnCancel = setup::Button(frame, "btnCancel", QStringLiteral("&Close"));

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Click Trading System to Edit"), frame));
    left->addWidget(lstSystem, 1);
    auto *details = new QGridLayout;
    auto *heading = new QLabel(QStringLiteral("System Details"), frame);
    heading->setFont(Look::ProgramFont(9, true));
    details->addWidget(heading, 0, 0, 1, 2);
    details->addWidget(lblAddEditCat, 1, 0);
    details->addWidget(txtSystem, 1, 1);
    details->addWidget(new QLabel(QStringLiteral("System Status"), frame), 2, 0);
    details->addWidget(cmbStatus, 2, 1);
    details->addWidget(new QLabel(QStringLiteral("Default"), frame), 3, 0);
    details->addWidget(cmbDefault, 3, 1);
    details->addWidget(lblSystemMSG, 4, 0, 1, 2);
    details->setRowStretch(5, 1);
    details->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    details->addLayout(buttons, 6, 0, 1, 2);
    auto *columns = new QHBoxLayout(frame);
    columns->addLayout(left, 1);
    columns->addLayout(details, 1);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(TopBar);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 6, 8, 8);
    body->addWidget(frame, 1);
    main->addLayout(body, 1);

    connect(lstSystem, &QListWidget::itemClicked, this, [this] { lstSystem_Click(); });
    // textEdited and activated fire only for the user's own input, so filling the fields from code
    // does not set a change mark through these connections.
    connect(txtSystem, &QLineEdit::textEdited, this, [this] { txtSystem->SetDataChanged(true); });
    connect(cmbStatus, &QComboBox::activated, this, [this] { statusChanged_ = true; });
    connect(cmbDefault, &QComboBox::activated, this, [this] { defaultChanged_ = true; });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSave_Click(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Click(); });
    // A key press goes to the child that has the focus, so the filter is put on the window and on
    // every child, nested ones included. This has to follow the building of the controls: a child
    // created later would not be covered.
    installEventFilter(this);
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);

    resize(Twips::ToPixels(kWidth), Twips::ToPixels(kHeight));
    modWindows::Dock(this);
    StartupWindowpos(this, false, true, true, true, true, kWidth, kHeight);
    LoadSystems();
}

// Covers a window destroyed without a close event; after a normal close, unloaded_ turns this call
// into a no-op.
frmSystems::~frmSystems()
{
    Form_Unload();
}

// Used at start-up and after each save. The list is emptied before the read, so a failed read
// leaves it empty and is only logged. The "(default)" ending is for display: the id kept with each
// item identifies the system, and the editor takes the plain name from the record.
void frmSystems::LoadSystems()
{
    try {
        lstSystem->clear();
        for (const setup::TradingSystem &s : setup::TradingSystems(Globals::Portfolio())) {
            auto *item =
                new QListWidgetItem(s.name + (s.isDefault ? QStringLiteral(" (default)") : QString()), lstSystem);
            item->setData(Qt::UserRole, s.id);
        }
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("LoadSystems"), e);
    }
}

bool frmSystems::Changed() const
{
    return txtSystem->DataChanged() || statusChanged_ || defaultChanged_;
}

void frmSystems::lstSystem_Click()
{
    const QListWidgetItem *item = lstSystem->currentItem();
    if (!item)
        return;
    try {
        const std::optional<setup::TradingSystem> s =
            setup::ReadTradingSystem(Globals::Portfolio(), item->data(Qt::UserRole).toInt());
        // A system that can no longer be found leaves the editor as it was.
        if (!s)
            return;
        txtSystem->setText(s->name);
        lblCat_ID->setText(QString::number(s->id));
        lblAddEditCat->setText(QStringLiteral("Editing System"));
        cmbStatus->setCurrentIndex(s->active ? 0 : 1);
        cmbDefault->setCurrentIndex(s->isDefault ? 0 : 1);
        // The marks are cleared after the fields are filled, so that a system just loaded counts
        // as unchanged and the window can close without a question.
        txtSystem->SetDataChanged(false);
        statusChanged_ = defaultChanged_ = false;
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("lstSystem_Click"), e);
    }
}

// Index -1 leaves both drop-downs without a choice, and btnSave_Click refuses that, so the status
// and default of a new system have to be picked on purpose.
void frmSystems::resetEditor()
{
    txtSystem->clear();
    lblCat_ID->clear();
    lblAddEditCat->setText(QStringLiteral("System Name"));
    cmbStatus->setCurrentIndex(-1);
    cmbDefault->setCurrentIndex(-1);
    txtSystem->SetDataChanged(false);
    statusChanged_ = defaultChanged_ = false;
}

// Returns true only when the system was stored. The checks run in the order of the fields and stop
// at the first one that fails, passing the control concerned to Refuse.
bool frmSystems::btnSave_Click()
{
    auto refuse = [](const QString &message, QWidget *focus) {
        setup::Refuse(message, focus);
        return false;
    };
    if (txtSystem->text().isEmpty())
        return refuse(QStringLiteral("You have not entered a system name to save."), txtSystem);
    if (cmbStatus->currentIndex() < 0)
        return refuse(QStringLiteral("Is this system active or inactive?"), cmbStatus);
    if (cmbDefault->currentIndex() < 0)
        return refuse(QStringLiteral("Is this the defualt trading system?"), cmbDefault);
    // Index 1 is Inactive and index 0 is Yes, so Inactive with Yes is refused, while Inactive with
    // No goes through.
    if (cmbStatus->currentIndex() == 1 && cmbDefault->currentIndex() == 0)
        return refuse(QStringLiteral("You can not mark a system as inactive and the default. Please modify one of "
                                     "the settings."),
                      cmbStatus);
    try {
        setup::TradingSystem s;
        s.id = static_cast<std::int32_t>(zv::Val(lblCat_ID->text()));
        s.name = txtSystem->text();
        s.active = cmbStatus->currentIndex() == 0;
        s.isDefault = cmbDefault->currentIndex() == 0;
        // The id returned by the store is used for DefaultSystemId below, since a system being
        // added has no id of its own in the label yet.
        const std::int32_t saved = setup::SaveTradingSystem(Globals::Portfolio(), s);
        ReferenceSaved(QStringLiteral("tblSystem"));
        if (s.isDefault)
            DefaultSystemId = saved;
    } catch (const zv::Error &e) {
        // The log entry carries the name btnSaveCat_Click, so search the log for that and not for
        // this method's name. After a failure the fields and their marks stay, so the user can try
        // again.
        LogToAppLog(capplog::Form, kModule, QStringLiteral("btnSaveCat_Click"), e);
        return false;
    }
    resetEditor();
    LoadSystems();
    return true;
}

// Returns true to stop the close. Without changes, or when the answer is not Yes, it returns false
// and the edits are dropped. After Yes, a successful save has cleared the marks, so the next close
// goes through unasked; a refused or failed save leaves them set, and the next close asks again.
bool frmSystems::Form_QueryUnload(int)
{
    if (!Changed())
        return false;
    MessageText = QStringLiteral("Save changes before exiting?");
    if (ShowMessage(MessageText, zv::ui::buttons::YesNo, zv::ui::icon::Information) != zv::ui::result::Yes)
        return false;
    // Yes saves and keeps the window open.
    btnSave_Click();
    return true;
}

void frmSystems::btnCancel_Click()
{
    if (!Form_QueryUnload(QueryUnload::Code))
        Forms::Unload(this);
}

// Escape does the same as the Close button, question included, whichever control has the focus.
// Returning true keeps the key from reaching that control as well.
bool frmSystems::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape) {
            btnCancel_Click();
            return true;
        }
        if (watched == txtSystem && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            // Enter in the name box moves the focus to the button and straight back, so the box
            // goes through losing and regaining it; the system is not saved by this.
            btnSave->setFocus();
            txtSystem->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Both closeEvent and the destructor come here, and the flag lets the StartupWindowpos call run
// only once per window.
void frmSystems::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    StartupWindowpos(this, true, true, true, true, true, kWidth, kHeight);
}

void frmSystems::closeEvent(QCloseEvent *event)
{
    // An unload the program started was asked already.
    if (!property("zvUnloaded").toBool() && Form_QueryUnload(QueryUnload::ControlMenu)) {
        // Ignoring the event keeps the window open, and returning here skips the unload steps
        // below, so the window stays fully usable.
        event->ignore();
        return;
    }
    Form_Unload();
    QWidget::closeEvent(event);
    setup::UnloadOnClose(this, event);
}
