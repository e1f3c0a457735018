/*
 * Builds the window that sizes a trade and carries its input to the arithmetic and back. The
 * constructor makes the controls, wires them and then runs Form_Load, which fills in the model
 * list, the percentage and the capital from the settings and the portfolio database.
 * cmdCalculate_Click copies the boxes into an options::SizeInputs, has options::CalculateSize work
 * on it, and puts the text into lblResult and the units into the hidden lblQty. cmdNext_Click
 * reads lblQty back to fill the trade window. A changed box or a newly picked model empties both
 * labels, so units never outlive the input they came from.
 */
#include "options/frmCalculator.h"

#include "cash/HelpTopic.h"
#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/Look.h"
#include "common/NumberRange.h"
#include "common/SettingsStore.h"
#include "common/Twips.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/modForms.h"
#include "common/modLists.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "options/CalculatorWidgets.h"
#include "options/PositionSize.h"
#include "options/Worksheet.h"
#include "trade_entry/frmTradeFace.h"

#include "runtime/Error.h"
#include "ui/Ui.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

namespace {

const QString kModule = QStringLiteral("frmCalculator");
// Both sizes are in twips: resize gets them through Twips::ToPixels, StartupWindowpos as they
// stand. At 96 dots an inch 15 twips make a pixel, so 6810 by 6870 comes to 454 by 458 pixels.
constexpr long kDefaultWidth = 6810;
constexpr long kDefaultHeight = 6870;

void Report(const char *routine, const zv::Error &e)
{
    LogToAppLog(capplog::Form, kModule, QString::fromLatin1(routine), e);
}

} // namespace

frmCalculator::frmCalculator(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, kModule);
    setWindowTitle(QStringLiteral("Position Size Calculator"));
    setFont(Look::ProgramFont(9));

    // Hands back the pointer with its own type, so a control can be made, named and stored in its
    // member in one expression.
    auto named = [](auto *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto box = [](QWidget *parent, const char *name, bool currency) {
        return options::widgets::Box(parent, name, 2, currency);
    };

    TopBar = named(new ctlTopBar(this), "ctlTopBar");
    TopBar->setCaption(QStringLiteral("Position Size Calculator"));
    TopBar->setEnablePrint(false);

    fraMoney = named(new QGroupBox(QStringLiteral("Money Management"), this), "fraMoney");
    lblAvailable = options::widgets::Figure(fraMoney, "lblAvailable");
    lblOpen = options::widgets::Figure(fraMoney, "lblOpen");
    cmbMMModel = named(new QComboBox(fraMoney), "cmbMMModel");
    txtMMMQty = box(fraMoney, "txtMMMQty", false);
    txtMMMPrice = box(fraMoney, "txtMMMPrice", true);
    txtStopLoss = box(fraMoney, "txtStopLoss", true);
    txtTarget = box(fraMoney, "txtTarget", true);
    txtLeverage = box(fraMoney, "txtLeverage", false);
    txtPercent = box(fraMoney, "txtPercent", false);
    txtDollartoRisk = box(fraMoney, "txtDollartoRisk", true);
    txtCapitalAvailable = box(fraMoney, "txtCapitalAvailable", true);

    auto *grid = new QGridLayout(fraMoney);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setVerticalSpacing(1);
    const std::pair<const char *, QWidget *> rows[] = {{"Total Capital Available", lblAvailable},
                                                       {"Open Long Positions", lblOpen},
                                                       {"Money Management Model", cmbMMModel},
                                                       {"Quantity", txtMMMQty},
                                                       {"Price", txtMMMPrice},
                                                       {"Stop Loss", txtStopLoss},
                                                       {"Target", txtTarget},
                                                       {"Leverage", txtLeverage},
                                                       {"% Account to Risk", txtPercent},
                                                       {"Dollar Risk", txtDollartoRisk},
                                                       {"Capital Available", txtCapitalAvailable}};
    int r = 0;
    // Both cells of a line use the same r, which goes up only after the second one is placed. The
    // array's order is therefore the order on screen: "Quantity", the fourth entry, lands in grid
    // row 3.
    for (const auto &[text, control] : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(text), fraMoney), r, 0);
        grid->addWidget(control, r++, 1);
    }
    grid->addWidget(new QLabel(QStringLiteral("(all acounts)"), fraMoney), 0, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(2, 80);

    auto *heading = new QLabel(QStringLiteral("Result"), this);
    heading->setFont(Look::ProgramFont(9, true));
    lblResult = named(new QLabel(this), "lblResult");
    lblResult->setFrameShape(QFrame::Panel);
    lblResult->setFrameShadow(QFrame::Sunken);
    lblResult->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The margin is read back in the height below, so set it first. With a line spacing of 15
    // pixels the height is 5 * 15 + 2 * 4 + 2 = 85.
    lblResult->setMargin(4);
    // Room for the longest result: five lines.
    lblResult->setMinimumHeight(5 * lblResult->fontMetrics().lineSpacing() + 2 * lblResult->margin() + 2);
    lblQty = named(new QLabel(this), "lblQty");
    lblQty->setVisible(false);

    cmdNext = named(new QPushButton(QStringLiteral("Submit Trade"), this), "cmdNext");
    cmdCalculate = named(new QPushButton(QStringLiteral("Calc&ulate"), this), "cmdCalculate");
    cmdClose = named(new QPushButton(QStringLiteral("&Close"), this), "cmdClose");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdNext);
    buttons->addStretch();
    buttons->addWidget(cmdCalculate);
    buttons->addWidget(cmdClose);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 6, 8, 8);
    body->setSpacing(4);
    body->addWidget(fraMoney);
    body->addWidget(heading);
    body->addWidget(lblResult, 1);
    body->addLayout(buttons);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(TopBar);
    outer->addLayout(body, 1);

    // QComboBox::activated comes from a user's pick, also when the same entry is picked again, and
    // not from setCurrentIndex. Picking the current model once more therefore also clears the
    // result.
    connect(cmbMMModel, &QComboBox::activated, this, [this] {
        ClearResult();
        cmbMMModel_Click();
    });
    // The result was worked out from what the boxes held: a change takes it away.
    for (Keybox *k : {txtMMMQty, txtMMMPrice, txtStopLoss, txtTarget, txtLeverage, txtPercent, txtDollartoRisk,
                      txtCapitalAvailable})
        connect(k, &Keybox::Change, this, [this] { ClearResult(); });
    connect(cmdCalculate, &QPushButton::clicked, this, [this] { cmdCalculate_Click(); });
    connect(cmdNext, &QPushButton::clicked, this, [this] { cmdNext_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { Forms::Unload(this); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [] { cash::ShowHelpTopic(10); });

    resize(Twips::ToPixels(kDefaultWidth), Twips::ToPixels(kDefaultHeight));
    modWindows::Dock(this);
    // Runs last because it writes into the controls made above. The Change handlers are already
    // connected, and ClearResult, which they call, needs lblResult and lblQty to exist.
    Form_Load();
}

frmCalculator::~frmCalculator()
{
    Form_Unload();
}

// Fills the window step by step inside one try. A zv::Error is logged and skips the steps after
// it, and the window stays open with whatever was filled in before: if TotalCapital throws, the
// model and the percentage stand while both capital figures stay empty.
void frmCalculator::Form_Load()
{
    try {
        StartupWindowpos(this, false, true, true, true, true, kDefaultWidth, kDefaultHeight);

        cmbMMModel->addItems(options::MoneyModelNames());
        // Adding items to an empty combo box makes the first one current. Going back to -1 leaves
        // no model chosen until Findlistindex looks for the stored name.
        cmbMMModel->setCurrentIndex(-1);
        // "No Model" is the name looked for both when there is no settings store and when the
        // store has no MMM entry.
        QString model = AppRegistry ? AppRegistry->GetSetting(QStringLiteral("Settings"), QStringLiteral("MMM"),
                                                              QStringLiteral("No Model"))
                                    : QStringLiteral("No Model");
        Findlistindex(cmbMMModel, model);

        zv::db::Connection &db = Globals::Portfolio();
        txtPercent->setText(options::MaxTradePercentText(db));

        const double capital = options::TotalCapital(db);
        // The label shows currency text, so the plain number is kept beside it in a property and
        // need not be parsed back out of the formatted figure.
        lblAvailable->setProperty("Tag", options::PlainNumber(capital));
        lblAvailable->setText(options::Money(capital, -1));
        lblOpen->setText(options::Money(options::OpenLongPositions(db, IncludeOpenPositions), -1));

        lblResult->clear();
        // The total is only a starting value here. The calculation reads this box and not
        // lblAvailable, so a smaller amount typed over it is what the trade is sized against.
        txtCapitalAvailable->setText(options::PlainNumber(capital));
    } catch (const zv::Error &e) {
        Report("Form_Load", e);
    }
}

// Reached from closeEvent and again from the destructor, so that a window deleted without a close
// event gets the same treatment. unloaded_ lets only the first call through.
void frmCalculator::Form_Unload()
{
    if (unloaded_)
        return;
    // Set before the work and not after it: if StartupWindowpos throws, the destructor does not
    // try a second time.
    unloaded_ = true;
    try {
        StartupWindowpos(this, true, true, true, true, true, kDefaultWidth, kDefaultHeight);
    } catch (const zv::Error &e) {
        Report("Form_Unload", e);
    }
}

void frmCalculator::closeEvent(QCloseEvent *event)
{
    // Goes before the base class and Forms::Unload, while the window still has the position and
    // size it was closed with.
    Form_Unload();
    QWidget::closeEvent(event);
    // A property that was never set reads as false, so an ordinary close goes on to Forms::Unload.
    // When zvUnloaded is already true the window is not unloaded a second time.
    if (event->isAccepted() && !property("zvUnloaded").toBool())
        Forms::Unload(this);
}

void frmCalculator::cmbMMModel_Click()
{
    // The index is -1 when no model is chosen, so options::EnabledBoxes has to accept that too.
    // Price, stop loss, target and leverage do not depend on the model and are left alone.
    const options::ModelBoxes on = options::EnabledBoxes(cmbMMModel->currentIndex());
    txtMMMQty->setEnabled(on.quantity);
    txtPercent->setEnabled(on.percent);
    txtCapitalAvailable->setEnabled(on.capital);
    txtDollartoRisk->setEnabled(on.dollarRisk);
}

// Both labels go together: were lblQty kept, cmdNext_Click would still hand over units worked out
// from the old input.
void frmCalculator::ClearResult()
{
    lblResult->clear();
    lblQty->clear();
}

// Works in three stages: refuse text that is no number, collect the boxes into SizeInputs, then
// show what options::CalculateSize returns. Nothing is computed here, and an error from any stage
// is logged without a message from this handler.
void frmCalculator::cmdCalculate_Click()
{
    try {
        // A box is read whole or named: "12abc" is no 12. A number too large is left to the arithmetic.
        if (RefuseNonNumbers({{QStringLiteral("Quantity"), txtMMMQty},
                              {QStringLiteral("Price"), txtMMMPrice},
                              {QStringLiteral("Stop Loss"), txtStopLoss},
                              {QStringLiteral("Target"), txtTarget},
                              {QStringLiteral("Leverage"), txtLeverage},
                              {QStringLiteral("% Account to Risk"), txtPercent},
                              {QStringLiteral("Dollar Risk"), txtDollartoRisk},
                              {QStringLiteral("Capital Available"), txtCapitalAvailable}}))
            return;
        options::SizeInputs in;
        in.stopLoss = options::ReadBox(txtStopLoss->text());
        in.target = options::ReadBox(txtTarget->text());
        in.qty = options::ReadBox(txtMMMQty->text());
        in.price = options::ReadBox(txtMMMPrice->text());
        in.percent = options::ReadBox(txtPercent->text());
        in.leverage = options::ReadBox(txtLeverage->text());
        in.capital = options::ReadBox(txtCapitalAvailable->text());
        in.dollarRisk = options::ReadBox(txtDollartoRisk->text());
        in.model = cmbMMModel->currentIndex();
        in.decimals = Decimals;
        // An empty box is no 0: the price and the boxes the model works from must each hold a number.
        const options::ModelBoxes on = options::EnabledBoxes(in.model);
        // Each bracket reads "if the model uses this box, it must hold a number". For a model with
        // only on.quantity set, the price and the quantity must be filled, while an empty
        // percentage does not matter. Boxes that are switched off are still copied into the inputs
        // above, so `complete` says nothing about them.
        in.complete = common::HoldsNumber(txtMMMPrice->text()) &&
                      (!on.quantity || common::HoldsNumber(txtMMMQty->text())) &&
                      (!on.percent || common::HoldsNumber(txtPercent->text())) &&
                      (!on.capital || common::HoldsNumber(txtCapitalAvailable->text())) &&
                      (!on.dollarRisk || common::HoldsNumber(txtDollartoRisk->text()));

        const options::SizeOutcome out = options::CalculateSize(in);
        // Checked before anything is shown, since a refused leverage ends the calculation. The box
        // is emptied and given the focus, ready for another figure.
        if (out.leverageRefused) {
            MessageText = options::kLeverageTooHigh;
            ShowMessage(MessageText, zv::ui::buttons::OK, zv::ui::icon::Information);
            txtLeverage->clear();
            txtLeverage->setFocus();
            return;
        }
        // The text is optional and the units are not: without a text lblResult is left as it
        // stands, while lblQty is written on each calculation that gets this far.
        if (out.result)
            lblResult->setText(*out.result);
        lblQty->setText(out.units);
    } catch (const zv::Error &e) {
        Report("cmdCalculate_Click", e);
    }
}

void frmCalculator::cmdNext_Click()
{
    try {
        // The trade window may fail to load, in which case LoadForm gives null and the click ends
        // quietly.
        QWidget *trade = Forms::LoadForm(frmTradeFace::Name);
        if (!trade)
            return;
        // Leverage and units go through ReadBox and PlainNumber, so they arrive as plain number
        // text. Stop loss, target and price are passed just as the boxes show them. The trade
        // window is filled first and brought to the front afterwards.
        frmTradeFace::SetSizedTrade(trade, options::PlainNumber(options::ReadBox(txtLeverage->text())),
                                    options::PlainNumber(options::ReadBox(lblQty->text())), txtStopLoss->text(),
                                    txtTarget->text(), txtMMMPrice->text());
        modWindows::ShowInFront(trade);
    } catch (const zv::Error &e) {
        Report("cmdNext_Click", e);
    }
}
