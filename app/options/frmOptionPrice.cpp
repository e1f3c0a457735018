/*
 * Builds the pricing window in code and carries text between its boxes and the pricing routine.
 * The constructor creates the controls, wires their signals, docks the window and ends with
 * Form_Load, which restores the placement and fills the style list. A press on Calculate runs
 * CalcOptions: it refuses boxes that hold no number, copies the texts into one input struct, and
 * puts the returned figures on the labels by position. The method buttons enable or disable the
 * binomial boxes but do not change what is read from them. The placement is saved once, by
 * closeEvent or by the destructor, whichever comes first.
 */
#include "options/frmOptionPrice.h"

#include "cash/HelpTopic.h"
#include "common/Keybox.h"
#include "common/Look.h"
#include "common/Twips.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/modForms.h"
#include "common/modWindows.h"
#include "options/CalculatorWidgets.h"

#include "runtime/Error.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using options::widgets::Box;
using options::widgets::Figure;
using options::widgets::FrameGrid;

namespace {

const QString kModule = QStringLiteral("frmOptionPrice");
// Both sizes are in twips. The constructor converts them for resize, while StartupWindowpos takes
// them unconverted on load and on save, so they must stay in twips here.
constexpr long kWidth = 8550;
constexpr long kHeight = 5895;
constexpr int kFigureWidth = 78;

} // namespace

frmOptionPrice::frmOptionPrice(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, kModule);
    setWindowTitle(QStringLiteral("Option Pricing"));
    setFont(Look::ProgramFont(9));

    TopBar = new ctlTopBar(this);
    TopBar->setObjectName(QStringLiteral("ctlTopBar"));
    TopBar->setCaption(QStringLiteral("Option Pricing"));
    TopBar->setEnablePrint(false);

    fraInputs = new QGroupBox(QStringLiteral("Inputs"), this);
    fraInputs->setObjectName(QStringLiteral("fraInputs"));
    txtStockPrice = Box(fraInputs, "txtStockPrice", 3);
    txtExercisePrice = Box(fraInputs, "txtExercisePrice", 3, true);
    txtInterestRate = Box(fraInputs, "txtInterestRate", 4);
    txtTimeToMaturity = Box(fraInputs, "txtTimeToMaturity", 0);
    txtVolatility = Box(fraInputs, "txtVolatility", 4);
    txtDividend = Box(fraInputs, "txtDividend", 3);
    auto *inputs = FrameGrid(fraInputs, 6);
    int r = 0;
    // The first entry spells out its pair type and the braced entries after it take that type, so
    // an entry put in front of it has to spell the type out too.
    for (const auto &[text, box] : {std::pair<const char *, Keybox *>{"Current security price", txtStockPrice},
                                    {"Exercise price", txtExercisePrice},
                                    {"Interest rate %", txtInterestRate},
                                    {"Days till expiry", txtTimeToMaturity},
                                    {"Security volatility", txtVolatility},
                                    {"Dividend rate", txtDividend}}) {
        inputs->addWidget(new QLabel(QString::fromLatin1(text), fraInputs), r, 0);
        // The row number moves on in this second call, so a caption and its box share a row: the
        // exercise price, second in the list, has both on row 1.
        inputs->addWidget(box, r++, 1);
    }
    inputs->setColumnStretch(1, 1);

    fraModel = new QGroupBox(QStringLiteral("Option Pricing Model"), this);
    fraModel->setObjectName(QStringLiteral("fraModel"));
    optMethod[0] = new QRadioButton(QStringLiteral("Black-Scholes"), fraModel);
    optMethod[1] = new QRadioButton(QStringLiteral("Binomial"), fraModel);
    // The group makes the two buttons exclusive and gives them the ids 0 and 1. Those ids reach
    // optMethod_Click and match the positions in optMethod.
    auto *methods = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        optMethod[i]->setObjectName(QStringLiteral("optMethod_%1").arg(i));
        methods->addButton(optMethod[i], i);
    }
    cmbEurAm = new QComboBox(fraModel);
    cmbEurAm->setObjectName(QStringLiteral("cmbEurAm"));
    txtSteps = Box(fraModel, "txtSteps", 0);
    // CalcOptions reads this box even while Black-Scholes has it disabled, so it starts with a
    // number.
    txtSteps->setText(QStringLiteral("50"));
    lblSteps = new QLabel(QStringLiteral("steps"), fraModel);
    lblSteps->setObjectName(QStringLiteral("lblSteps"));
    auto *model = FrameGrid(fraModel, 6);
    model->addWidget(optMethod[0], 0, 0);
    model->addWidget(optMethod[1], 0, 1, 1, 2);
    model->addWidget(cmbEurAm, 1, 0);
    model->addWidget(txtSteps, 1, 1);
    model->addWidget(lblSteps, 1, 2);
    model->setColumnStretch(0, 1);

    fraImplied = new QGroupBox(QStringLiteral("Implied Volatility"), this);
    fraImplied->setObjectName(QStringLiteral("fraImplied"));
    txtCallPrice = Box(fraImplied, "txtCallPrice", 4, true);
    txtPutPrice = Box(fraImplied, "txtPutPrice", 4, true);
    lblIV = Figure(fraImplied, "lblIV", kFigureWidth);
    lblIVPut = Figure(fraImplied, "lblIVPut", kFigureWidth);
    lblIV->setText(QStringLiteral("0"));
    lblIVPut->setText(QStringLiteral("0"));
    auto *implied = FrameGrid(fraImplied, 6);
    implied->addWidget(new QLabel(QStringLiteral("Call price"), fraImplied), 0, 0);
    implied->addWidget(txtCallPrice, 0, 1);
    implied->addWidget(new QLabel(QStringLiteral("Implied volatility"), fraImplied), 0, 2);
    implied->addWidget(lblIV, 0, 3);
    implied->addWidget(new QLabel(QStringLiteral("Put price"), fraImplied), 1, 0);
    implied->addWidget(txtPutPrice, 1, 1);
    implied->addWidget(new QLabel(QStringLiteral("Implied volatility"), fraImplied), 1, 2);
    implied->addWidget(lblIVPut, 1, 3);
    implied->setColumnStretch(1, 1);
    implied->setColumnStretch(3, 1);

    fraPrices = new QGroupBox(QStringLiteral("Prices and Greeks"), this);
    fraPrices->setObjectName(QStringLiteral("fraPrices"));
    lblCallPrice = Figure(fraPrices, "lblCallPrice", kFigureWidth, true);
    lblPutPrice = Figure(fraPrices, "lblPutPrice", kFigureWidth, true);
    lblDeltaCall = Figure(fraPrices, "lblDeltaCall", kFigureWidth);
    lblDeltaPut = Figure(fraPrices, "lblDeltaPut", kFigureWidth);
    lblThetaCall = Figure(fraPrices, "lblThetaCall", kFigureWidth);
    lblThetaPut = Figure(fraPrices, "lblThetaPut", kFigureWidth);
    lblRhoCall = Figure(fraPrices, "lblRhoCall", kFigureWidth);
    lblRhoPut = Figure(fraPrices, "lblRhoPut", kFigureWidth);
    lblGamma = Figure(fraPrices, "lblGamma", kFigureWidth);
    lblVega = Figure(fraPrices, "lblVega", kFigureWidth);
    auto *prices = FrameGrid(fraPrices, 6);
    // The counter starts again for the second grid. Each entry below fills one row with two
    // caption and figure pairs, and the last addWidget of the loop moves to the next row.
    r = 0;
    for (const auto &[left, leftLabel, right, rightLabel] : {std::tuple<const char *, QLabel *, const char *, QLabel *>{
                                                                 "Call Price", lblCallPrice, "Put price", lblPutPrice},
                                                             {"Delta call", lblDeltaCall, "Delta put", lblDeltaPut},
                                                             {"Theta call", lblThetaCall, "Theta put", lblThetaPut},
                                                             {"Rho call", lblRhoCall, "Rho put", lblRhoPut},
                                                             {"Gamma", lblGamma, "Vega", lblVega}}) {
        prices->addWidget(new QLabel(QString::fromLatin1(left), fraPrices), r, 0);
        prices->addWidget(leftLabel, r, 1);
        prices->addWidget(new QLabel(QString::fromLatin1(right), fraPrices), r, 2);
        prices->addWidget(rightLabel, r++, 3);
    }
    prices->setColumnStretch(1, 1);
    prices->setColumnStretch(3, 1);

    btnCalculate = new QPushButton(QStringLiteral("Calcu&late"), this);
    btnCalculate->setObjectName(QStringLiteral("btnCalculate"));
    btnClose = new QPushButton(QStringLiteral("&Cancel"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto *left = new QVBoxLayout;
    left->addWidget(fraInputs);
    left->addWidget(fraModel);
    left->addStretch(1);
    auto *right = new QVBoxLayout;
    right->addWidget(fraPrices);
    right->addWidget(fraImplied);
    right->addStretch(1);
    auto *columns = new QHBoxLayout;
    // The stretch factors share the width 5 to 6: of 1100 free pixels about 500 go left and 600
    // right, as far as the minimum widths allow.
    columns->addLayout(left, 5);
    columns->addLayout(right, 6);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCalculate);
    buttons->addWidget(btnClose);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(6, 4, 6, 6);
    body->setSpacing(4);
    body->addLayout(columns, 1);
    body->addLayout(buttons);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(TopBar);
    main->addLayout(body, 1);

    connect(methods, &QButtonGroup::idClicked, this, [this](int id) { optMethod_Click(id); });
    connect(btnCalculate, &QPushButton::clicked, this, [this] { CalcOptions(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { Forms::Unload(this); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [] { cash::ShowHelpTopic(12); });

    resize(Twips::ToPixels(kWidth), Twips::ToPixels(kHeight));
    modWindows::Dock(this);
    // Stays last, because Form_Load uses the method buttons, the style list and the steps controls
    // built above.
    Form_Load();
}

frmOptionPrice::~frmOptionPrice()
{
    // Covers a window destroyed without a close event. After a normal close saved_ is already set
    // and the call does nothing.
    SavePlacement();
}

void frmOptionPrice::Form_Load()
{
    try {
        // The first flag is false for loading and true in SavePlacement; the other arguments are
        // the same in both calls.
        StartupWindowpos(this, false, true, true, true, true, kWidth, kHeight);
        optMethod[0]->setChecked(true);
        // setChecked does not send idClicked, so the handler is called by hand to bring the
        // binomial boxes into line with the button.
        optMethod_Click(0);
        // The position in this list goes to the pricing as the style, 0 for American and 1 for
        // European, so the order must not change.
        cmbEurAm->addItem(QStringLiteral("American"));
        cmbEurAm->addItem(QStringLiteral("European"));
        cmbEurAm->setCurrentIndex(0);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Form_Load"), e);
    }
}

void frmOptionPrice::optMethod_Click(int index)
{
    if (index != 0 && index != 1)
        return;
    // Style and steps belong to the tree alone. Disabling them keeps their contents, so a switch
    // to Black-Scholes and back loses nothing.
    const bool binomial = index == 1;
    cmbEurAm->setEnabled(binomial);
    txtSteps->setEnabled(binomial);
    lblSteps->setEnabled(binomial);
}

void frmOptionPrice::CalcOptions()
{
    // Every figure prices the option: one that holds no number is named, never priced as 0.
    if (RefuseNonNumbers({{QStringLiteral("Current security price"), txtStockPrice},
                          {QStringLiteral("Exercise price"), txtExercisePrice},
                          {QStringLiteral("Interest rate"), txtInterestRate},
                          {QStringLiteral("Days till expiry"), txtTimeToMaturity},
                          {QStringLiteral("Security volatility"), txtVolatility},
                          {QStringLiteral("Dividend rate"), txtDividend},
                          {QStringLiteral("Steps"), txtSteps},
                          {QStringLiteral("Call price"), txtCallPrice},
                          {QStringLiteral("Put price"), txtPutPrice}}))
        return;
    // The boxes are handed over as text, and turning them into numbers is left to
    // options::CalcOptions. The check above has to come first for that reason.
    options::OptionInputs in;
    in.stockPrice = txtStockPrice->text();
    in.exercisePrice = txtExercisePrice->text();
    in.interestRate = txtInterestRate->text();
    in.days = txtTimeToMaturity->text();
    in.volatility = txtVolatility->text();
    in.dividend = txtDividend->text();
    // Black-Scholes is the answer whenever the second button is not checked, so a method is chosen
    // in any state of the buttons.
    in.method = optMethod[1]->isChecked() ? options::method::Binomial : options::method::BlackScholes;
    in.style = cmbEurAm->currentIndex();
    in.steps = txtSteps->text();
    in.callPrice = txtCallPrice->text();
    in.putPrice = txtPutPrice->text();
    try {
        // The figures and their texts are worked out in full before the first label is touched. If
        // either step throws, the window keeps the figures of the last good calculation.
        const options::OptionResult result = options::CalcOptions(ctlOptions, in);
        const auto texts = options::OptionLabelTexts(result.figures);
        // The order here must be that of OptionLabelTexts, since text i goes to label i: text 4
        // lands in lblThetaCall and text 10 in lblIV. A new figure has to be added at the same
        // place on both sides.
        QLabel *const labels[options::kOptionLabels] = {lblCallPrice, lblPutPrice, lblDeltaCall, lblDeltaPut,
                                                        lblThetaCall, lblThetaPut, lblRhoCall,   lblRhoPut,
                                                        lblGamma,     lblVega,     lblIV,        lblIVPut};
        for (int i = 0; i < options::kOptionLabels; ++i)
            labels[i]->setText(texts[i]);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("CalcOptions"), e);
    }
}

void frmOptionPrice::SavePlacement()
{
    if (saved_)
        return;
    // Set before the call, so that the destructor, which runs after a close, does not save a
    // second time.
    saved_ = true;
    StartupWindowpos(this, true, true, true, true, true, kWidth, kHeight);
}

void frmOptionPrice::closeEvent(QCloseEvent *event)
{
    // The placement is taken while the window still stands where the user left it, before the base
    // class and the unload below act on the close.
    SavePlacement();
    QWidget::closeEvent(event);
    // The close box unloads as Cancel does, so the next opening starts afresh.
    if (event->isAccepted() && !property("zvUnloaded").toBool())
        Forms::Unload(this);
}
