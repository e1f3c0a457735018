/*
 * Builds the covered call window and moves text between its boxes, the arithmetic and its result
 * labels. The constructor makes the controls, gives each number box its type and name, connects
 * the signals and ends with Form_Load, which sets up the date box. CalcProfit clears the old
 * figures, checks the boxes, packs them into options::CoveredCallInputs and writes the returned
 * texts into sixteen labels. ClearResults also runs whenever a box or the expiry date changes, so
 * old figures do not stand beside new input. SavePlacement runs once, on closing or at the latest
 * in the destructor.
 */
#include "options/frmCoveredcall.h"

#include "cash/HelpTopic.h"
#include "common/DateBoxes.h"
#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/Look.h"
#include "common/Twips.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/modForms.h"
#include "common/modFunctions.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "controls/datepicker/DatePicker.h"
#include "options/CalculatorWidgets.h"
#include "options/CoveredCall.h"

#include "runtime/Clock.h"
#include "runtime/Error.h"
#include "ui/Ui.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using options::widgets::Box;
using options::widgets::Figure;
using options::widgets::FrameGrid;
using zv::controls::DatePicker;

namespace {

const QString kModule = QStringLiteral("frmCoveredcall");
// The window's size is in twips, converted for resize and passed unconverted to StartupWindowpos.
// At 15 twips a pixel, as on a 96 dots an inch screen, 5325 by 7905 is 355 by 527 pixels.
constexpr long kWidth = 5325;
constexpr long kHeight = 7905;
constexpr int kFigureWidth = 60;

// A column heading for the results table. Word wrap lets the longer ones break over several lines
// instead of forcing their column wide. The label belongs to `parent`, which deletes it.
QLabel *Heading(QWidget *parent, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    l->setFont(Look::ProgramFont(9, true));
    return l;
}

} // namespace

frmCoveredcall::frmCoveredcall(QWidget *parent) : QWidget(parent)
{
    Forms::Enter(this, kModule);
    setWindowTitle(QStringLiteral("Covered Call Calculator"));
    setFont(Look::ProgramFont(9));

    TopBar = new ctlTopBar(this);
    TopBar->setObjectName(QStringLiteral("ctlTopBar"));
    TopBar->setCaption(QStringLiteral("Covered Call Calculator"));
    TopBar->setEnablePrint(false);

    fraValues = new QGroupBox(QStringLiteral("Values"), this);
    fraValues->setObjectName(QStringLiteral("fraValues"));
    txtStrikePrice = Box(fraValues, "txtStrikePrice", 2, true);
    dtexpiry = new DatePicker(fraValues);
    dtexpiry->setObjectName(QStringLiteral("dtexpiry"));
    txtSharesinoption = Box(fraValues, "txtSharesinoption", 0, false);
    txtOptionPrice = Box(fraValues, "txtOptionPrice", 3, true);
    txtoptionbrokerage = Box(fraValues, "txtoptionbrokerage", 2, true);
    txtStockPrice = Box(fraValues, "txtStockPrice", 2, true);
    txtStockBrokerage = Box(fraValues, "txtStockBrokerage", 2, true);
    txtQty = Box(fraValues, "txtQty", 0, false);
    txtStocknotExercised = Box(fraValues, "txtStocknotExercised", 2, true);
    auto *values = FrameGrid(fraValues, 5);
    // Captions are made with fraValues as parent, so no member has to keep them: they go when the
    // frame goes.
    auto caption = [this](const char *text) { return new QLabel(QString::fromLatin1(text), fraValues); };
    values->addWidget(caption("Strike Price"), 0, 0);
    values->addWidget(txtStrikePrice, 0, 1);
    values->addWidget(caption("Expiry Date"), 1, 0);
    // The date box spans columns 1 and 2, while the number boxes below it take column 1 alone and
    // leave column 2 for the "Brokerage" captions.
    values->addWidget(dtexpiry, 1, 1, 1, 2);
    values->addWidget(caption("Shares in option"), 2, 0);
    values->addWidget(txtSharesinoption, 2, 1);
    values->addWidget(caption("Option Price"), 3, 0);
    values->addWidget(txtOptionPrice, 3, 1);
    values->addWidget(caption("Brokerage"), 3, 2, Qt::AlignRight);
    values->addWidget(txtoptionbrokerage, 3, 3);
    values->addWidget(caption("Stock Price"), 4, 0);
    values->addWidget(txtStockPrice, 4, 1);
    values->addWidget(caption("Brokerage"), 4, 2, Qt::AlignRight);
    values->addWidget(txtStockBrokerage, 4, 3);
    values->addWidget(caption("# of Contracts"), 5, 0);
    values->addWidget(txtQty, 5, 1);
    values->addWidget(caption("Stock (Not Exercised)"), 6, 0);
    values->addWidget(txtStocknotExercised, 6, 1);
    values->setColumnStretch(1, 1);
    values->setColumnStretch(3, 1);

    fraResults = new QGroupBox(QStringLiteral("Results"), this);
    fraResults->setObjectName(QStringLiteral("fraResults"));
    lblMaxGain = Figure(fraResults, "lblMaxGain", kFigureWidth);
    lblMaxRisk = Figure(fraResults, "lblMaxRisk", kFigureWidth);
    lblBreakEven = Figure(fraResults, "lblBreakEven", kFigureWidth);
    lblPercentMove = Figure(fraResults, "lblPercentMove", kFigureWidth);
    auto *summary = new QGridLayout;
    summary->setHorizontalSpacing(5);
    summary->setVerticalSpacing(3);
    summary->addWidget(new QLabel(QStringLiteral("Max Gain"), fraResults), 0, 0);
    summary->addWidget(lblMaxGain, 0, 1);
    summary->addWidget(new QLabel(QStringLiteral("Max Risk"), fraResults), 0, 2);
    summary->addWidget(lblMaxRisk, 0, 3);
    summary->addWidget(new QLabel(QStringLiteral("Break Even"), fraResults), 1, 0);
    summary->addWidget(lblBreakEven, 1, 1);
    summary->addWidget(new QLabel(QStringLiteral("% Move"), fraResults), 1, 2);
    summary->addWidget(lblPercentMove, 1, 3);
    summary->setColumnStretch(1, 1);
    summary->setColumnStretch(3, 1);

    auto *table = new QGridLayout;
    table->setHorizontalSpacing(5);
    table->setVerticalSpacing(3);
    // Plain label texts: an ampersand shows as it stands.
    table->addWidget(Heading(fraResults, QStringLiteral("Exercised")), 0, 1);
    table->addWidget(Heading(fraResults, QStringLiteral("Not Exercised & Sold")), 0, 2);
    table->addWidget(Heading(fraResults, QStringLiteral("Not Exercised & Held")), 0, 3);
    // One line of the results table. The labels do not exist yet when the array is built, so a row
    // holds the addresses of the member pointers, and the loop below creates each label and stores
    // it through them. The names follow the same order as the pointers: exercised, sold, held.
    struct Row {
        const char *caption;
        QLabel **exercised, **sold, **held;
        const char *names[3];
    };
    const Row rows[] = {
        {"Stock",
         &lblStockExercised,
         &lblStockNon,
         &lblStockHeld,
         {"lblStockExercised", "lblStockNon", "lblStockHeld"}},
        {"Income",
         &lblExercisedIncome,
         &lblIncomeNon,
         &lblIncomeHeld,
         {"lblExercisedIncome", "lblIncomeNon", "lblIncomeHeld"}},
        {"Yield", &lblExercisedYied, &lblYieldNon, &lblYieldHeld, {"lblExercisedYied", "lblYieldNon", "lblYieldHeld"}},
        {"Yearly",
         &lblExercisedYearly,
         &lblYearlyNon,
         &lblYearlyHeld,
         {"lblExercisedYearly", "lblYearlyNon", "lblYearlyHeld"}},
    };
    // Row 0 holds the headings and column 0 the captions, hence the start at 1 and the c + 1
    // below. "Yield" is the third entry and gets r = 3, so its sold figure (c = 1) is lblYieldNon
    // in row 3, column 2.
    int r = 1;
    for (const Row &row : rows) {
        table->addWidget(new QLabel(QString::fromLatin1(row.caption), fraResults), r, 0);
        // Gathers the three addresses so the inner loop can go by column. Assigning through
        // *cells[c] sets the window's member itself and not a copy.
        QLabel **cells[3] = {row.exercised, row.sold, row.held};
        for (int c = 0; c < 3; ++c) {
            *cells[c] = Figure(fraResults, row.names[c], kFigureWidth);
            table->addWidget(*cells[c], r, c + 1);
        }
        ++r;
    }
    for (int c = 1; c <= 3; ++c)
        table->setColumnStretch(c, 1);
    // This layout is installed on fraResults and takes over the two grids, which were made without
    // a parent and have no owner until they are added here.
    auto *results = new QVBoxLayout(fraResults);
    results->setContentsMargins(6, 2, 6, 4);
    results->setSpacing(8);
    results->addLayout(summary);
    results->addLayout(table);

    btnCalculate = new QPushButton(QStringLiteral("C&alculate"), this);
    btnCalculate->setObjectName(QStringLiteral("btnCalculate"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCalculate);
    buttons->addWidget(btnClose);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(6, 4, 6, 6);
    body->setSpacing(4);
    body->addWidget(fraValues);
    body->addWidget(fraResults);
    body->addStretch(1);
    body->addLayout(buttons);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(TopBar);
    main->addLayout(body, 1);

    // A box is named by its caption when it holds no number; every figure goes into an amount.
    const std::pair<Keybox *, const char *> captions[] = {
        {txtStrikePrice, "Strike Price"}, {txtSharesinoption, "Shares in option"},
        {txtOptionPrice, "Option Price"}, {txtoptionbrokerage, "Option Brokerage"},
        {txtStockPrice, "Stock Price"},   {txtStockBrokerage, "Stock Brokerage"},
        {txtQty, "# of Contracts"},       {txtStocknotExercised, "Stock (Not Exercised)"}};
    // On screen both brokerage boxes carry the same caption, so the array calls them "Option
    // Brokerage" and "Stock Brokerage" to tell them apart. A new number box belongs in this array
    // as well: without it, it has no name here and a change in it leaves old results standing.
    for (const auto &[box, text] : captions) {
        box->SetStoredAs(zv::VarType::Double, QString::fromLatin1(text));
        connect(box, &Keybox::Change, this, [this] { ClearResults(); });
    }
    connect(dtexpiry, &DatePicker::Change, this, [this] { ClearResults(); });
    connect(btnCalculate, &QPushButton::clicked, this, [this] { CalcProfit(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { Forms::Unload(this); });
    // Key code 13 is Enter. It moves on from the date to the shares box, the next one down the
    // form.
    connect(dtexpiry, &DatePicker::KeyDown, this, [this](int &keyCode, int) {
        if (keyCode == 13)
            txtSharesinoption->setFocus();
    });
    DateBoxes::RefuseNonDates(dtexpiry, QStringLiteral("Expiry Date"));
    connect(TopBar, &ctlTopBar::HelpClick, this, [] { cash::ShowHelpTopic(11); });

    resize(Twips::ToPixels(kWidth), Twips::ToPixels(kHeight));
    modWindows::Dock(this);
    // Comes after the controls and connections: setting the date may raise Change, and
    // ClearResults then finds its labels in place.
    Form_Load();
}

frmCoveredcall::~frmCoveredcall()
{
    SavePlacement();
}

void frmCoveredcall::Form_Load()
{
    try {
        StartupWindowpos(this, false, true, true, true, true, kWidth, kHeight);
        // The custom format string takes effect only with the custom style chosen. The date set
        // last is today's, so the box starts with a valid date.
        dtexpiry->SetFormat(DatePicker::dtpCustom);
        dtexpiry->SetCustomFormat(DateFormat);
        dtexpiry->SetValue(zv::Clock::Today());
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Form_Load"), e);
    }
}

// The sixteen labels that ClearResults empties. CalcProfit fills the same sixteen from its own
// table, so a new result label must be added to both: left out here, it would keep its old figure
// after the input changes.
QList<QLabel *> frmCoveredcall::ResultLabels() const
{
    return {lblStockExercised, lblStockNon,    lblStockHeld, lblExercisedIncome, lblIncomeNon, lblIncomeHeld,
            lblExercisedYied,  lblYieldNon,    lblYieldHeld, lblExercisedYearly, lblYearlyNon, lblYearlyHeld,
            lblBreakEven,      lblPercentMove, lblMaxGain,   lblMaxRisk};
}

void frmCoveredcall::ClearResults()
{
    for (QLabel *label : ResultLabels())
        if (label)
            label->clear();
    // CalcProfit replaces the frame's title with the result's caption, so the title is put back
    // along with the figures.
    if (fraResults)
        fraResults->setTitle(QStringLiteral("Results"));
}

// Clears first, so that each early return below leaves the results empty and not showing the
// previous calculation. The sums are made by the function of the same name in options, which gets
// its input as a struct and knows nothing of the controls.
void frmCoveredcall::CalcProfit()
{
    ClearResults();
    if (RefuseOutOfRange({txtStrikePrice, txtSharesinoption, txtOptionPrice, txtoptionbrokerage, txtStockPrice,
                          txtStockBrokerage, txtQty, txtStocknotExercised}))
        return;
    // Amounts and counts go over as the boxes' text, and turning them into numbers is left to
    // options::CalcProfit. Only the two dates are passed as dates.
    options::CoveredCallInputs in;
    in.strike = txtStrikePrice->text();
    in.expiry = dtexpiry->DateValue();
    // Read at each calculation, so a window left open past midnight works with the new day and not
    // the one it was opened on.
    in.today = zv::Clock::Today();
    in.shares = txtSharesinoption->text();
    in.optionPrice = txtOptionPrice->text();
    in.optionBrokerage = txtoptionbrokerage->text();
    in.stockPrice = txtStockPrice->text();
    in.stockBrokerage = txtStockBrokerage->text();
    in.contracts = txtQty->text();
    in.estimate = txtStocknotExercised->text();
    // Declared outside the try because the code after it still needs it. When the calculation
    // throws, the return in the handler keeps this untouched result from being shown.
    options::CoveredCallResult out;
    try {
        out = options::CalcProfit(in);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("CalcProfit"), e);
        return;
    }
    // A refusal is an ordinary outcome and not an error: the inputs were read but do not allow a
    // calculation. The user gets a message, and the results stay cleared.
    if (out.refused != options::CoveredCallCheck::None) {
        const options::CheckMessage message = options::CoveredCallMessage(out.refused);
        MessageText = message.text;
        ShowMessage(MessageText, 0, 2);
        // message.focus is an object name, matched against the names the constructor gives the
        // controls. Renaming a control there without its counterpart makes findChild return null,
        // and the focus then stays where it is. The search is for QWidget, so it can find the date
        // box as well as a Keybox.
        if (!message.focus.isEmpty())
            if (auto *box = findChild<QWidget *>(message.focus))
                box->setFocus();
        return;
    }
    // Pairs each label with the address of its text inside `out`, which lives until the function
    // returns, so no text is copied into the table.
    const std::pair<QLabel *, const QString *> texts[] = {
        {lblStockExercised, &out.stockExercised},
        {lblStockNon, &out.stockNon},
        {lblStockHeld, &out.stockHeld},
        {lblExercisedIncome, &out.incomeExercised},
        {lblIncomeNon, &out.incomeNon},
        {lblIncomeHeld, &out.incomeHeld},
        {lblExercisedYied, &out.yieldExercised},
        {lblYieldNon, &out.yieldNon},
        {lblYieldHeld, &out.yieldHeld},
        {lblExercisedYearly, &out.yearlyExercised},
        {lblYearlyNon, &out.yearlyNon},
        {lblYearlyHeld, &out.yearlyHeld},
        {lblBreakEven, &out.breakEven},
        {lblPercentMove, &out.percentMove},
        {lblMaxGain, &out.maxGain},
        {lblMaxRisk, &out.maxRisk},
    };
    for (const auto &[label, text] : texts)
        label->setText(*text);
    fraResults->setTitle(out.caption);
}

void frmCoveredcall::SavePlacement()
{
    if (saved_)
        return;
    // Set before the call, so that the destructor does not repeat the work after closeEvent has
    // done it. The call differs from the one in Form_Load in its second argument, true here and
    // false there.
    saved_ = true;
    StartupWindowpos(this, true, true, true, true, true, kWidth, kHeight);
}

void frmCoveredcall::closeEvent(QCloseEvent *event)
{
    // Taken before the close goes on, while the window still has its last position and size.
    // Afterwards Forms::Unload runs only if the event was accepted and zvUnloaded is not yet set;
    // an unset property counts as false.
    SavePlacement();
    QWidget::closeEvent(event);
    if (event->isAccepted() && !property("zvUnloaded").toBool())
        Forms::Unload(this);
}
