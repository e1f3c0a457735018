/*
 * Shows the portfolio's trading rules in a list where they can be added, edited, reordered and
 * deleted. LoadRules fills the list, and each item carries its rule's id under Qt::UserRole, which
 * is how a delete or a new order names its rule. The rule being edited lives in txtRule and the
 * hidden lblRuleID, and txtRule_ButtonClick saves from these two and then reloads. Saves and
 * deletes reach the store at once, while moves change only the list until Form_QueryUnload writes
 * the order. The Close button and the window's own close both go through that check first.
 */
#include "setup/frmRules.h"

#include "cash/HelpTopic.h"
#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/Look.h"
#include "common/QueryUnload.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmRulesFace.h"
#include "common/modForms.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "runtime/Error.h"
#include "setup/EditorSupport.h"
#include "setup/TradingRules.h"
#include "ui/Ui.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kModule = frmRulesFace::Name;
// Design size in twips: resize needs it converted to pixels, while StartupWindowpos is given the
// twips as they stand.
constexpr long kWidth = 10215;
constexpr long kHeight = 6345;

} // namespace

frmRules::frmRules(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, frmRulesFace::Name);
    TopBar = setup::TitleStrip(this, QStringLiteral("Trading Rules"));

    lblmsg = new QLabel(this);
    lblmsg->setObjectName(QStringLiteral("lblmsg"));
    lblmsg->setWordWrap(true);
    lstRules = new QListWidget(this);
    lstRules->setObjectName(QStringLiteral("lstRules"));
    lblStatus = new QLabel(QStringLiteral("New Rule:"), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    txtRule = setup::TextBox(this, "txtRule", 32767);
    txtRule->SetShowButton(true);
    if (txtRule->Button()) {
        txtRule->Button()->setToolTip(QStringLiteral("Click to enter new rule"));
        txtRule->Button()->setIcon(QIcon(Look::Picture(QStringLiteral("wizard-arrow.svg"), QSize(16, 16))));
    }
    // Holds the id of the rule being edited as text, with "0" for a new one. It is never shown and
    // serves only as memory between lstRules_DblClick and the save.
    lblRuleID = new QLabel(this);
    lblRuleID->setObjectName(QStringLiteral("lblRuleID"));
    lblRuleID->hide();
    btnUp = setup::Button(this, "btnUp", QStringLiteral("Move Up"));
    btnDown = setup::Button(this, "btnDown", QStringLiteral("Move Down"));
    btnDelete = setup::Button(this, "btnDelete", QStringLiteral("&Delete"));
    btnCancel = setup::Button(this, "btnCancel", QStringLiteral("&Close"));

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnUp, btnDown, btnDelete})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 6, 10, 8);
    body->addWidget(lblmsg);
    body->addWidget(lblStatus);
    body->addWidget(txtRule);
    body->addWidget(new QLabel(QStringLiteral("Current Rules:"), this));
    body->addWidget(lstRules, 1);
    body->addLayout(buttons);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(TopBar);
    main->addLayout(body, 1);

    connect(lstRules, &QListWidget::itemDoubleClicked, this, [this] { lstRules_DblClick(); });
    // Qt sends textEdited for typing only, not for setText, so putting a rule into the box does
    // not mark it as changed.
    connect(txtRule, &QLineEdit::textEdited, this, [this] { txtRule->SetDataChanged(true); });
    connect(txtRule, &Keybox::ButtonClick, this, [this] { txtRule_ButtonClick(); });
    connect(btnUp, &QPushButton::clicked, this, [this] { btnUp_Click(); });
    connect(btnDown, &QPushButton::clicked, this, [this] { btnDown_Click(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDelete_Click(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Click(); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [] { cash::ShowHelpTopic(34); });
    txtRule->installEventFilter(this);

    resize(Twips::ToPixels(kWidth), Twips::ToPixels(kHeight));
    modWindows::Dock(this);
    StartupWindowpos(this, false, true, true, true, true, kWidth, kHeight);
    MessageText =
        QString(13, QLatin1Char(' ')) +
        QStringLiteral("To ensure you follow your trading plan succesfully you can specify rules you need to "
                       "check before placing a trade.   Rules should be worded in a way so the answer is yes "
                       "or no.\r\n\r\nTo turn the rules on/off go to Edit > Preferences & Setup > Default Settings and "
                       "select Enforce Trading Rules.\r\n\r\nTo edit a rule, double click the rule in the "
                       "list and then click the blue arrow to save your changes.");
    // MessageText is shared by every message, so the label takes its copy before the notice below
    // overwrites it.
    lblmsg->setText(MessageText);
    if (!Enforce_rules) {
        modWindows::ShowWindow(this);
        MessageText = QStringLiteral("To turn on your trading rules you will need to go to program setup (default "
                                     "settings tab) and select enforce trading rules.");
        ShowMessage(MessageText, zv::ui::buttons::OK, zv::ui::icon::Information, QString(),
                    QStringLiteral("Tradingrules"));
    }
    LoadRules();
}

// Covers a window destroyed without a close event; after a normal close unloaded_ is already set
// and the call returns at once.
frmRules::~frmRules()
{
    Form_Unload();
}

void frmRules::LoadRules()
{
    try {
        lstRules->clear();
        for (const setup::TradingRule &r : setup::TradingRules(Globals::Portfolio())) {
            // Giving the list as parent appends the item and hands it over to the list, which
            // deletes it on clear().
            auto *item = new QListWidgetItem(r.text, lstRules);
            item->setData(Qt::UserRole, r.id);
        }
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("LoadRules"), e);
    }
}

void frmRules::lstRules_DblClick()
{
    const QListWidgetItem *item = lstRules->currentItem();
    if (!item)
        return;
    txtRule->setText(item->text());
    lblRuleID->setText(QString::number(item->data(Qt::UserRole).toInt()));
    lblStatus->setText(QStringLiteral("Editing Rule:"));
    // The box now shows the rule as it stands in the list, so closing asks nothing until the user
    // types.
    txtRule->SetDataChanged(false);
    txtRule->setFocus();
}

// Saves the box under the id in lblRuleID. A failed save returns before the reset, so text and id
// stay in place for another try.
void frmRules::txtRule_ButtonClick()
{
    if (txtRule->text().isEmpty())
        return setup::Refuse(QStringLiteral("Please specify a rule before saving."), txtRule);
    try {
        setup::SaveTradingRule(Globals::Portfolio(), static_cast<std::int32_t>(zv::Val(lblRuleID->text())),
                               txtRule->text());
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("txtRule_ButtonClick"), e);
        return;
    }
    lblRuleID->setText(QStringLiteral("0"));
    txtRule->clear();
    txtRule->SetDataChanged(false);
    lblStatus->setText(QStringLiteral("New Rule:"));
    LoadRules();
}

// Exchanges text and id together, so each id stays with its own rule. The items themselves do not
// move, which is why the callers set the current row afterwards. Both rows must exist: item()
// gives null outside the list and is not tested here.
void frmRules::swap(int a, int b)
{
    QListWidgetItem *first = lstRules->item(a);
    QListWidgetItem *second = lstRules->item(b);
    const QString text = first->text();
    const QVariant id = first->data(Qt::UserRole);
    first->setText(second->text());
    first->setData(Qt::UserRole, second->data(Qt::UserRole));
    second->setText(text);
    second->setData(Qt::UserRole, id);
}

void frmRules::btnUp_Click()
{
    const int i = lstRules->currentRow();
    // Refuses the top row, an empty list (row -1) and a row that is current but not selected. From
    // row 2 the rule swaps with row 1 and row 1 becomes current, so repeated clicks carry the same
    // rule upwards.
    if (i <= 0 || i >= lstRules->count() || !lstRules->currentItem()->isSelected())
        return;
    swap(i - 1, i);
    lstRules->setCurrentRow(i - 1);
}

void frmRules::btnDown_Click()
{
    const int i = lstRules->currentRow();
    // The last row has nothing below it: with four rows, row 3 fails the test 3 >= 3 and stays
    // where it is.
    if (i < 0 || i >= lstRules->count() - 1 || !lstRules->currentItem()->isSelected())
        return;
    swap(i, i + 1);
    lstRules->setCurrentRow(i + 1);
}

void frmRules::btnDelete_Click()
{
    const QListWidgetItem *item = lstRules->currentItem();
    if (!item || !item->isSelected())
        return;
    MessageText = QStringLiteral("Do you wish to DELETE this rule.\r\n\r\nThis action can not be undone.");
    if (ShowMessage(MessageText, zv::ui::buttons::YesNo, zv::ui::icon::Deletion) != zv::ui::result::Yes)
        return;
    try {
        // The id is read from the item before LoadRules clears the list, since that deletes the
        // item.
        setup::DeleteTradingRule(Globals::Portfolio(), item->data(Qt::UserRole).toInt());
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("btnDelete_Click"), e);
        return;
    }
    LoadRules();
    if (lstRules->count() > 1)
        lstRules->setCurrentRow(0);
}

// Collects the ids from top to bottom, so a rule's place in the vector is its place in the order.
// True means the order was stored.
bool frmRules::writeOrder()
{
    std::vector<std::int32_t> ids;
    for (int i = 0; i < lstRules->count(); ++i)
        ids.push_back(lstRules->item(i)->data(Qt::UserRole).toInt());
    try {
        setup::WriteRuleOrder(Globals::Portfolio(), ids);
        return true;
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("btnCancel_Click"), e);
        return false;
    }
}

bool frmRules::Form_QueryUnload(int)
{
    if (txtRule->DataChanged()) {
        MessageText =
            QStringLiteral("The current rule has changed.\r\n\r\nDo you want to save changes before exiting?");
        if (ShowMessage(MessageText, zv::ui::buttons::YesNo, zv::ui::icon::Information) == zv::ui::result::Yes)
            txtRule_ButtonClick();
        // Cleared after either answer, so a close tried again after a failed order write does not
        // repeat the question.
        txtRule->SetDataChanged(false);
    }
    // The order made with Move Up and Move Down is kept on every way of closing.
    return !writeOrder();
}

// Form_QueryUnload returns true to keep the window, hence the negation before the unload.
void frmRules::btnCancel_Click()
{
    if (!Form_QueryUnload(QueryUnload::Code))
        Forms::Unload(this);
}

bool frmRules::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtRule && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Marked as changed before the save, so that closing still asks about the text if the
            // save is refused or fails.
            txtRule->SetDataChanged(true);
            txtRule_ButtonClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmRules::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    StartupWindowpos(this, true, true, true, true, true, kWidth, kHeight);
}

void frmRules::closeEvent(QCloseEvent *event)
{
    // A close that arrives with zvUnloaded set skips the check, so the question is not put and the
    // order is not written a second time. In the other case a true result cancels the close.
    if (!property("zvUnloaded").toBool() && Form_QueryUnload(QueryUnload::ControlMenu)) {
        event->ignore();
        return;
    }
    Form_Unload();
    QWidget::closeEvent(event);
    setup::UnloadOnClose(this, event);
}
