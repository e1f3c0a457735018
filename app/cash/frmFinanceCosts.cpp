/*
 * Shows the finance costs of one trade, works out the next charge or credit from a provider's
 * rate, and adds, deletes or purges the entries behind the running total. GetDetails has to run
 * first: it loads the trade, puts its side, value and quantity in hidden labels and lists the
 * earlier entries. The listing sets the date the next costs start from, and
 * cmbFinanceProvider_Click turns rate, value and days into the amount offered. Applying stores
 * that amount, or one the user typed, and lists the entries again. A typed price stays pending in
 * priceTyped_ until it is stored, and no amount is worked out meanwhile.
 */
#include "cash/frmFinanceCosts.h"

#include "cash/FinanceCost.h"
#include "cash/HelpTopic.h"
#include "common/DateBoxes.h"
#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/Look.h"
#include "common/LotState.h"
#include "common/NumberRange.h"
#include "common/Twips.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmFinanceCostsFace.h"
#include "common/faces/frmViewTradeFace.h"
#include "common/modForms.h"
#include "common/modFunctions.h"
#include "common/modLists.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "controls/datepicker/DatePicker.h"
#include "controls/grid/Grid.h"
#include "runtime/Clock.h"
#include "runtime/Error.h"
#include "runtime/Format.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

ZV_FACE_CHECK(frmFinanceCosts, frmFinanceCostsFace, GetDetails);
ZV_FACE_CHECK(frmFinanceCosts, frmFinanceCostsFace, SetCaption);

using namespace zv::controls;

namespace {

const QString kModule = frmFinanceCostsFace::Name;
// Width and height are in twips: the constructor converts them to pixels, while Form_Unload passes
// them on unconverted.
constexpr long kWidth = 7050;
constexpr long kHeight = 8400;

// The order is shared by the headings table in the constructor and the tab-separated rows
// ShowFinance builds, so a column added or moved here has to change in both.
enum Column { colDate, colAmount, colValue, colPrice, colQty, colRate, colLogId, ColumnCount };

// A null name leaves the label without an object name, which suits fixed captions that no code
// looks up. The parent owns the label; the caller still has to place it in a layout or hide it.
QLabel *Label(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    return label;
}

// A box's text as a number; nothing when it holds none.
std::optional<double> Amount(const QString &text)
{
    // The test comes first so that an empty box stays distinct from a typed 0: the callers refuse
    // or skip the one and accept the other.
    if (!common::HoldsNumber(text))
        return std::nullopt;
    return common::BoxValue(text);
}

// A tie goes to the even cent: 0.125 gives 0.12 and 0.375 gives 0.38.
double Two(double value)
{
    return zv::Round(value, 2, zv::Rounding::HalfEven);
}

QString Money(const zv::Variant &value, int digits)
{
    return zv::FormatCurrency(FieldValue(value), digits);
}

// Returns the button pressed, so the same helper serves plain notices, where the result is
// ignored, and Yes/No questions, where it is compared with Yes.
int Ask(const QString &text, int buttons)
{
    return ShowMessage(text, buttons, zv::ui::icon::Information);
}

} // namespace

// Builds the controls, then connects them, then calls Form_Load, which needs the provider list and
// both date pickers to exist. No trade is loaded here.
frmFinanceCosts::frmFinanceCosts(QWidget *parent) : cash::OwnedDialog(parent)
{
    Forms::Enter(this, kModule);
    setWindowTitle(QStringLiteral("Finance Costs"));
    TopBar = new ctlTopBar(this);
    TopBar->setObjectName(QStringLiteral("ctlTopBar"));
    TopBar->setCaption(QStringLiteral("Finance Costs"));
    TopBar->setEnablePrint(false);
    TopBar->setEnableMenu(false);
    TopBar->setEnableDisplay(false);

    fraUpdateFinace = new QGroupBox(QStringLiteral("Update Trade Finance Costs"), this);
    fraUpdateFinace->setObjectName(QStringLiteral("fraUpdateFinace"));
    auto *form = new QGridLayout(fraUpdateFinace);
    QWidget *f = fraUpdateFinace;
    lblFinaceCostToDate = Label(f, "lblFinaceCostToDate", QString());
    lblFinaceCostToDate->setFont(Look::ProgramFont(8, true));
    optCalcFinace =
        new QRadioButton(QStringLiteral("Use your preset finance settings to calculate daily finance costs"), f);
    optCalcFinace->setObjectName(QStringLiteral("optCalcFinace"));
    // The starting choice has to agree with the panels below: fraCalc starts visible and the
    // manual tip hidden, as optCalcFinace_Click would leave them.
    optCalcFinace->setChecked(true);
    optTotalFinance = new QRadioButton(QStringLiteral("Add Finance Costs to Running Total"), f);
    optTotalFinance->setObjectName(QStringLiteral("optTotalFinance"));
    txtCurrentPrice = new Keybox(f);
    txtCurrentPrice->setObjectName(QStringLiteral("txtCurrentPrice"));
    txtCurrentPrice->SetDecimals(3);
    txtCurrentPrice->SetCurrencyLook(true);
    txtCurrentPrice->SetStoredAs(zv::VarType::Currency, QStringLiteral("Current Price"));
    cmbFinanceProvider = new QComboBox(f);
    cmbFinanceProvider->setObjectName(QStringLiteral("cmbFinanceProvider"));
    lblLastDate = Label(f, "lblLastDate", QString());
    dtFinanceDate = new DatePicker(f);
    dtFinanceDate->setObjectName(QStringLiteral("dtFinanceDate"));
    DateBoxes::RefuseNonDates(dtFinanceDate, QStringLiteral("Costs Valid To"));
    // Never shown: SetLastDate keeps it on the same date as lastDate_, and the calculations read
    // lastDate_ itself.
    dtLastDateHidden = new DatePicker(f);
    dtLastDateHidden->setObjectName(QStringLiteral("dtLastDateHidden"));
    dtLastDateHidden->hide();

    int row = 0;
    form->addWidget(Label(f, nullptr, QStringLiteral("Finace Costs to Date:")), row, 0);
    form->addWidget(lblFinaceCostToDate, row++, 1, 1, 3);
    form->addWidget(optCalcFinace, row++, 0, 1, 4);
    form->addWidget(optTotalFinance, row++, 0, 1, 4);
    form->addWidget(Label(f, nullptr, QStringLiteral("Current Price")), row, 0);
    form->addWidget(txtCurrentPrice, row++, 1);
    form->addWidget(Label(f, nullptr, QStringLiteral("Finance Provider")), row, 0);
    form->addWidget(cmbFinanceProvider, row++, 1, 1, 3);
    form->addWidget(Label(f, nullptr, QStringLiteral("Costs Valid From")), row, 0);
    form->addWidget(lblLastDate, row, 1);
    form->addWidget(Label(f, nullptr, QStringLiteral("to")), row, 2, Qt::AlignCenter);
    form->addWidget(dtFinanceDate, row++, 3);

    fraCalc = new QGroupBox(f);
    fraCalc->setObjectName(QStringLiteral("fraCalc"));
    auto *calc = new QGridLayout(fraCalc);
    lblPosition = Label(fraCalc, "lblPosition", QString());
    lblCostis = Label(fraCalc, "lblCostis", QString());
    lblCostis->setFont(Look::ProgramFont(8, true));
    lblTopCalc = Label(fraCalc, "lblTopCalc", QString());
    lblTopCalc->setAlignment(Qt::AlignCenter);
    lblDaysinYear = Label(fraCalc, "lblDaysinYear", QString());
    lblDaysinYear->setAlignment(Qt::AlignCenter);
    auto *bar = new QFrame(fraCalc);
    bar->setFrameShape(QFrame::HLine);
    calc->addWidget(Label(fraCalc, nullptr, QStringLiteral("Position:")), 0, 0);
    calc->addWidget(lblPosition, 0, 1);
    calc->addWidget(Label(fraCalc, nullptr, QStringLiteral("Cost Is:")), 1, 0);
    calc->addWidget(lblCostis, 1, 1);
    calc->addWidget(Label(fraCalc, nullptr, QStringLiteral("Result")), 0, 2, 3, 1, Qt::AlignVCenter);
    calc->addWidget(lblTopCalc, 0, 3);
    calc->addWidget(bar, 1, 3);
    calc->addWidget(lblDaysinYear, 2, 3);
    calc->setHorizontalSpacing(Twips::ToPixels(200));
    calc->setColumnMinimumWidth(1, Twips::ToPixels(900));
    calc->setColumnStretch(3, 1);
    lblManualFinance = Label(f, "lblManualFinance",
                             QStringLiteral("Tip: If you received interest on your trade enter the figure as %1 if "
                                            "you paid interest on the trade enter the figure as %2")
                                 .arg(zv::FormatNumber(zv::Variant(50.0), 2), zv::FormatNumber(zv::Variant(-50.0), 2)));
    lblManualFinance->setWordWrap(true);
    lblManualFinance->hide();
    form->addWidget(fraCalc, row++, 0, 1, 4);
    form->addWidget(lblManualFinance, row++, 0, 1, 4);

    txtAutoFinanceAmount = new Keybox(f);
    txtAutoFinanceAmount->setObjectName(QStringLiteral("txtAutoFinanceAmount"));
    txtAutoFinanceAmount->SetDecimals(3);
    txtAutoFinanceAmount->SetCurrencyLook(true);
    // The type and the name given here belong to the range check that cmdApplyFinance_Click makes
    // through OutOfRange before it stores anything.
    txtAutoFinanceAmount->SetStoredAs(zv::VarType::Currency, QStringLiteral("Finance Amount to Add"));
    cmdApplyFinance = new QPushButton(QStringLiteral("Apply Finance"), f);
    cmdApplyFinance->setObjectName(QStringLiteral("cmdApplyFinance"));
    form->addWidget(Label(f, nullptr, QStringLiteral("Finance Amount to Add:")), row, 0);
    form->addWidget(txtAutoFinanceAmount, row, 1);
    form->addWidget(cmdApplyFinance, row++, 3);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);

    grdFinance = new Grid(this);
    grdFinance->setObjectName(QStringLiteral("grdFinance"));
    grdFinance->setFont(Look::ProgramFont(8));
    grdFinance->SetCols(ColumnCount);
    grdFinance->SetRows(1);
    // Row 0 holds the headings, so entries start at row 1. ShowFinance and cmdPurge_Click empty
    // the list by setting the row count back to 1, and cmdDelete_Click ignores row 0.
    grdFinance->SetFixedRows(1);
    grdFinance->SetFixedCols(0);
    grdFinance->SetSelectionMode(selByRow);
    const struct {
        const char *heading;
        int width;
    } columns[ColumnCount] = {{"Valid to Date", 1065}, {"Amount $", 840}, {"Value", 1185},
                              {"Price", 1080},         {"Qty", 795},      {"Rate Per Day", 1275},
                              {"Finance_ID", 0}};
    for (int c = 0; c < ColumnCount; ++c) {
        grdFinance->SetTextMatrix(0, c, InCurrency(QString::fromLatin1(columns[c].heading)));
        grdFinance->SetColWidth(c, columns[c].width);
        grdFinance->SetColAlignment(c, c == colDate || c == colRate ? alignLeftCenter : alignRightCenter);
    }
    // Hidden from the user but still filled: cmdDelete_Click reads the entry's id from this
    // column.
    grdFinance->SetColHidden(colLogId, true);
    grdFinance->setMinimumHeight(Twips::ToPixels(1500));

    cmdDelete = new QPushButton(QStringLiteral("&Delete"), this);
    cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    cmdPurge = new QPushButton(QStringLiteral("&Purge"), this);
    cmdPurge->setObjectName(QStringLiteral("cmdPurge"));
    cmdCancel = new QPushButton(QStringLiteral("&Close"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Buttons in a dialog are auto-default unless told otherwise, and Enter in a box would then
    // press one. Enter in the price box is meant to finish the price, not to close, delete or
    // apply.
    cmdCancel->setAutoDefault(false);
    cmdApplyFinance->setAutoDefault(false);
    cmdDelete->setAutoDefault(false);
    cmdPurge->setAutoDefault(false);

    // These labels are working storage. The side, value, rate and quantity are written as text and
    // read back by the calculation and by Apply, so the wording and number format put in them
    // matter.
    lblTrade_ID = Label(this, "lblTrade_ID", QString());
    lblTradeQty = Label(this, "lblTradeQty", QString());
    lblLongShort = Label(this, "lblLongShort", QString());
    lblCurrentValue = Label(this, "lblCurrentValue", QString());
    lblRate = Label(this, "lblRate", QString());
    for (QLabel *hidden : {lblTrade_ID, lblTradeQty, lblLongShort, lblCurrentValue, lblRate})
        hidden->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdDelete);
    buttons->addWidget(cmdPurge);
    buttons->addStretch(1);
    buttons->addWidget(cmdCancel);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 6, 8, 8);
    body->addWidget(fraUpdateFinace);
    body->addWidget(grdFinance, 1);
    body->addLayout(buttons);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(TopBar);
    outer->addLayout(body);

    // QComboBox::activated comes from the user's choice and not from setting the index in code,
    // which is why GetDetails calls the handler itself after selecting the trade's provider.
    connect(cmbFinanceProvider, &QComboBox::activated, this, [this] { cmbFinanceProvider_Click(); });
    // QRadioButton::clicked is not raised by setChecked, so the handlers can set their own button
    // without calling themselves again.
    connect(optCalcFinace, &QRadioButton::clicked, this, [this] { optCalcFinace_Click(); });
    connect(optTotalFinance, &QRadioButton::clicked, this, [this] { optTotalFinance_Click(); });
    // While the user is adding to the running total, a new date must not run the calculation,
    // because it would write over the amount typed.
    connect(dtFinanceDate, &DatePicker::Change, this, [this] {
        if (optCalcFinace->isChecked())
            cmbFinanceProvider_Click();
    });
    // A price revalues the trade once it is typed (Enter, leaving the box, Apply), never a key on the
    // way; leaving it for Close drops it.
    connect(txtCurrentPrice, &QLineEdit::textEdited, this, [this] {
        // textEdited is raised by typing and not by setText, so the price GetDetails puts in the
        // box does not count as typed.
        priceTyped_ = true;
        // The figures shown were worked out at the price the box held before.
        ClearPriceFigures();
    });
    connect(txtCurrentPrice, &QLineEdit::editingFinished, this, [this] {
        if (!unloaded_ && QApplication::focusWidget() != cmdCancel)
            txtCurrentPrice_Finished();
    });
    connect(cmdApplyFinance, &QPushButton::clicked, this, [this] { cmdApplyFinance_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    connect(cmdPurge, &QPushButton::clicked, this, [this] { cmdPurge_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { close(); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [] { cash::ShowHelpTopic(51); });

    resize(Twips::ToPixels(kWidth), Twips::ToPixels(kHeight));
    Form_Load();
}

frmFinanceCosts::~frmFinanceCosts()
{
    // Covers a window destroyed without a close event. After a normal close the unloaded_ flag
    // makes this call return at once.
    Form_Unload();
}

void frmFinanceCosts::Form_Load()
{
    try {
        FillList(cmbFinanceProvider,
                 QStringLiteral("SELECT Finance_ID, FinancerName FROM tblFinance WHERE Active = True"),
                 QStringLiteral("Finance_ID"), QStringLiteral("FinancerName"));
        // Starts with no provider chosen, so that the user or the trade decides. With index -1 the
        // calculation stops after counting the days, and Apply asks for a provider.
        cmbFinanceProvider->setCurrentIndex(-1);
        for (DatePicker *picker : {dtFinanceDate, dtLastDateHidden}) {
            picker->SetFormat(DatePicker::dtpCustom);
            picker->SetCustomFormat(DateFormat);
            picker->SetValue(zv::Clock::Today());
        }
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Form_Load"), e);
    }
}

void frmFinanceCosts::SetCaption(const QString &caption)
{
    TopBar->setCaption(caption);
}

// Keeps the number and its label in step. Callers pass the total the store holds or has just
// returned, not one added up in the window.
void frmFinanceCosts::SetRunningTotal(double total)
{
    runningTotal_ = total;
    lblFinaceCostToDate->setText(zv::FormatCurrency(zv::Variant(total), 3));
}

// This date has two uses: the days of the next cost are counted from it, and Apply refuses an end
// date before it.
void frmFinanceCosts::SetLastDate(const zv::Date &date)
{
    lastDate_ = date;
    lblLastDate->setText(zv::FormatPicture(zv::Variant(date), DateFormat));
    dtLastDateHidden->SetValue(date);
}

// Loads one trade in a fixed order: side, value, id and dates first, then the provider, then the
// entries, and the calculation last, since it reads what all the others set.
void frmFinanceCosts::GetDetails(qint32 lngTradeID)
{
    try {
        const std::optional<cash::FinanceTrade> t = cash::ReadFinanceTrade(Globals::Portfolio(), lngTradeID);
        // When no trade is read, the window and tradeId_ stay as they were.
        if (!t)
            return;
        // A temporary value of zero means there is no current valuation, so cost and opening price
        // stand in as a pair. With tempValue 0, totalCost 5000 and openingPrice 2.5, the value is
        // 5000 and the price box shows 2.5; with tempValue 5200, tempValue and tempPrice are used.
        const bool valued = t->tempValue != 0;
        lblCurrentValue->setText(zv::CStr(zv::Variant(valued ? t->tempValue : t->totalCost)));
        txtCurrentPrice->setText(zv::FormatCurrency(zv::Variant(valued ? t->tempPrice : t->openingPrice), 3));
        lblPosition->setText(t->isLong ? QStringLiteral("Long") : QStringLiteral("Short"));
        SetRunningTotal(t->financeTotal);
        lblTopCalc->setText(zv::FormatCurrency(zv::Variant(Two(common::NumberOrZero(lblCurrentValue->text()))), 2));
        // cmbFinanceProvider_Click compares this text with "True" to choose between long and short
        // terms, so the two words must stay exactly as they are.
        lblLongShort->setText(t->isLong ? QStringLiteral("True") : QStringLiteral("False"));
        // Set before ShowFinance, which reads the entries by this id.
        tradeId_ = t->buyId;
        lblTrade_ID->setText(QString::number(t->buyId));
        lblTradeQty->setText(zv::CStr(zv::Variant(t->openingQty)));
        buyDate_ = t->buyDate;
        SetLastDate(t->buyDate);
        dtFinanceDate->SetValue(t->buyDate);
        // After the side, value and dates: choosing the provider runs the calculation.
        SelectComboByData(t->financeId, cmbFinanceProvider);
        // Has to come before the calculation, because it moves the start date on from the
        // purchase. For a trade bought on 1 March with an entry valid to 31 March, the next costs
        // count from 31 March.
        ShowFinance();
        if (cmbFinanceProvider->currentIndex() >= 0)
            cmbFinanceProvider_Click();
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("GetDetails"), e);
    }
}

// Rebuilds the list from the store and works out the start date again. The date first falls back
// to the purchase date, then follows each dated entry, so the last dated one in the order read
// decides it.
void frmFinanceCosts::ShowFinance()
{
    try {
        const std::vector<cash::FinanceEntry> entries = cash::ReadFinanceEntries(Globals::Portfolio(), tradeId_);
        grdFinance->SetRows(1);
        SetLastDate(buyDate_);
        const QChar tab(u'\t');
        for (const cash::FinanceEntry &e : entries) {
            const double days = zv::CDbl(FieldValue(e.days));
            // A day count above zero marks an entry that was calculated. One without it has just
            // an amount, shown to two decimals instead of three, and dashes for the figures it was
            // not worked out from.
            const bool withDays = days > 0;
            QString row = zv::FormatPicture(e.validTo, DateFormat) + tab;
            row += Money(e.amount, withDays ? 3 : 2) + tab;
            if (withDays) {
                row += Money(e.value, 3) + tab + Money(e.price, 2) + tab + zv::CStr(FieldValue(e.qty)) + tab;
                row += zv::CStr(FieldValue(e.rate)) + QStringLiteral("% for ") + zv::CStr(zv::Variant(days)) +
                       (days > 1 ? QStringLiteral(" days") : QStringLiteral(" day")) + tab;
            } else {
                // One dash each for value, price, quantity and rate. All four are needed to keep
                // the id in the last column: with one fewer it would land under the rate, and
                // Delete would read an empty cell.
                row += QStringLiteral("-\t-\t-\t-\t");
            }
            row += QString::number(e.logId);
            grdFinance->AddItem(row);
            // An entry without a valid date is still listed, but leaves the start date where the
            // entries before it put it.
            if (e.validTo.IsDate()) {
                SetLastDate(zv::CDate(e.validTo));
                dtFinanceDate->SetValue(*lastDate_);
            }
        }
        // Leaves the heading row current, so Delete has no entry to act on until the user picks
        // one.
        grdFinance->SetRow(0);
        // The design widths cut a rate's text ("5.5% for 30 days"): the rows decide.
        grdFinance->WidenColumnsToText();
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("ShowFinance"), e);
    }
}

// Works out the amount to offer. It reads the provider's terms for the trade's side, shows them,
// counts the days, and then fills the amount box unless a typed price is still waiting to be
// stored. It runs on a change of provider or date, after a new price, and when a trade is loaded.
void frmFinanceCosts::cmbFinanceProvider_Click()
{
    try {
        const bool chosen = cmbFinanceProvider->currentIndex() >= 0;
        if (chosen) {
            const bool isLong = lblLongShort->text() == QLatin1String("True");
            if (const auto terms = cash::ReadFinanceTerms(Globals::Portfolio(), ChosenId(cmbFinanceProvider), isLong)) {
                lblRate->setText(zv::CStr(zv::Variant(terms->rate)));
                // The tag carries the direction of the cost: "-1" for a debit and "0" for a
                // credit. The call to FinanceAmount below turns it into its last argument, true
                // for a debit.
                signTag_ = terms->credit ? QStringLiteral("0") : QStringLiteral("-1");
                lblCostis->setText(terms->credit ? QStringLiteral("Credit") : QStringLiteral("Debit"));
                lblCostis->setStyleSheet(terms->credit ? QStringLiteral("color: rgb(0, 128, 0)")
                                                       : QStringLiteral("color: rgb(255, 0, 0)"));
                daysInYearTag_ = zv::CStr(zv::Variant(terms->daysInYear));
                lblDaysinYear->setText(daysInYearTag_ + QStringLiteral(" days in year"));
                // Shows the top half of the sum: a value of 10000 at a rate of 5.5 reads as
                // 10,000.00 x 5.5%, in the currency format. The days in the year stand below the
                // line.
                lblTopCalc->setText(zv::FormatCurrency(zv::Variant(common::NumberOrZero(lblCurrentValue->text())), 2) +
                                    QStringLiteral(" x ") + lblRate->text() + QLatin1Char('%'));
            }
        }
        // Before any trade is loaded there is no last date, and today stands in for it.
        const zv::Date start = lastDate_ ? *lastDate_ : zv::Clock::Today();
        const zv::Date end = dtFinanceDate->DateValue();
        // Counted even when no provider is chosen, and kept in a field because Apply stores it
        // with the entry. The amount below is worked out from the same two dates, so the stored
        // days and amount belong together.
        dblFinanceDays_ = cash::FinanceDays(start, end);
        if (!chosen)
            return;
        // The trade is valued at the price in the box only once the box holds one it took.
        if (priceTyped_ || !common::HoldsNumber(txtCurrentPrice->text())) {
            // Clears rather than keeps the figures, since they would otherwise stand beside a
            // price they were not worked out from.
            ClearPriceFigures();
            return;
        }
        // No year to divide by gives no amount: the box keeps what it showed.
        const auto amount = cash::FinanceAmount(
            {lblRate->text(), lblCurrentValue->text(), daysInYearTag_, start, end, signTag_ == QLatin1String("-1")});
        if (amount)
            txtAutoFinanceAmount->setText(zv::FormatCurrency(zv::Variant(*amount), 3));
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("cmbFinanceProvider_Click"), e);
    }
}

// Goes back to the calculated amount: anything typed for the running total is dropped first, then
// the amount is worked out afresh. If the calculation gives none, the box stays empty instead of
// keeping the manual figure.
void frmFinanceCosts::optCalcFinace_Click()
{
    optCalcFinace->setChecked(true);
    fraCalc->show();
    lblManualFinance->hide();
    cmdApplyFinance->setEnabled(true);
    txtAutoFinanceAmount->clear();
    cmbFinanceProvider_Click();
}

// Switches to an amount typed by the user. The calculated one is cleared so that it cannot be
// applied by mistake as a manual figure, and the tip on signs takes the place of the calculation
// panel.
void frmFinanceCosts::optTotalFinance_Click()
{
    optTotalFinance->setChecked(true);
    fraCalc->hide();
    lblManualFinance->show();
    cmdApplyFinance->setEnabled(true);
    txtAutoFinanceAmount->clear();
}

void frmFinanceCosts::ClearPriceFigures()
{
    lblTopCalc->clear();
    // A typed amount is the user's own, not worked out from the price.
    if (optCalcFinace->isChecked())
        txtAutoFinanceAmount->clear();
}

// Takes a typed price: checks its range, stores it, and works the amount out again. Returns true
// when the price is settled or none was typed, and false when it was out of range or could not be
// stored, on which Apply stops.
bool frmFinanceCosts::txtCurrentPrice_Finished()
{
    if (!priceTyped_)
        return true;
    // Checked while priceTyped_ is still set, so a refused price stays pending and is checked
    // again at the next Enter or Apply.
    if (const QString range = txtCurrentPrice->OutOfRange(); !range.isEmpty()) {
        Ask(range, zv::ui::buttons::OK);
        txtCurrentPrice->setFocus();
        return false;
    }
    // Lowered before the recalculation below, because cmbFinanceProvider_Click gives no amount
    // while it is set. If storing fails, the catch raises it again so that the price is tried once
    // more.
    priceTyped_ = false;
    try {
        // An empty box would revalue the trade at nothing.
        const std::optional<double> price = Amount(txtCurrentPrice->text());
        // Without a loaded trade there is nothing to revalue. When the store returns no value, the
        // label keeps the one it had.
        if (price && tradeId_ > 0) {
            if (const auto value = cash::StoreCurrentPrice(Globals::Portfolio(), tradeId_, *price))
                lblCurrentValue->setText(zv::CStr(zv::Variant(*value)));
        }
    } catch (const zv::Error &e) {
        priceTyped_ = true;
        LogToAppLog(capplog::Form, kModule, QStringLiteral("txtCurrentPrice_Finished"), e);
        return false;
    }
    // A typed amount is the user's own: only the calculated one follows the price.
    if (optCalcFinace->isChecked())
        cmbFinanceProvider_Click();
    return true;
}

// Tells the callers to stop, having shown the reason. It also returns true when the check itself
// fails: the error goes to the log and nothing is changed on a trade whose state could not be
// read.
bool frmFinanceCosts::LotGone(const char *routine)
{
    try {
        // A closed lot may still take a finance entry; one deleted in another window may not.
        const QString refusal = lot_state::Refusal(lot_state::Of(Globals::Portfolio(), tradeId_), false);
        if (refusal.isEmpty())
            return false;
        Ask(refusal, zv::ui::buttons::OK);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QString::fromLatin1(routine), e);
    }
    return true;
}

// Checks every input before the entry is written, in an order that settles the price first, since
// the amount may depend on it. A typed price is stored by that step, and remains stored if a later
// check stops the entry.
void frmFinanceCosts::cmdApplyFinance_Click()
{
    if (LotGone("cmdApplyFinance_Click"))
        return;
    if (DateBoxes::RefuseUnreadDates({dtFinanceDate}))
        return;
    // The entry is worked out at the price in the box, and stored beside it.
    if (!txtCurrentPrice_Finished())
        return;
    // Needed for a calculated entry, which records the price beside the amount. An amount added to
    // the running total can do without it.
    if (optCalcFinace->isChecked() && !common::HoldsNumber(txtCurrentPrice->text())) {
        Ask(QStringLiteral("Please enter the current price."), zv::ui::buttons::OK);
        txtCurrentPrice->setFocus();
        return;
    }
    // Asked for in both modes, because the entry records the provider even when the amount was
    // typed.
    if (cmbFinanceProvider->currentIndex() < 0) {
        Ask(QStringLiteral("Please select the finance provider."), zv::ui::buttons::OK);
        cmbFinanceProvider->setFocus();
        return;
    }
    if (const QString range = txtAutoFinanceAmount->OutOfRange(); !range.isEmpty()) {
        Ask(range, zv::ui::buttons::OK);
        txtAutoFinanceAmount->setFocus();
        return;
    }
    const std::optional<double> typed = Amount(txtAutoFinanceAmount->text());
    if (!typed) {
        Ask(QStringLiteral("You have not entered an amount to update the finance costs by."), zv::ui::buttons::OK);
        return;
    }
    // The box shows three decimals but the entry is stored in whole cents: 12.346 becomes 12.35.
    // An amount such as 0.004 becomes 0, so the zero question must look at the rounded figure.
    const double amount = Two(*typed);
    if (amount == 0 && Ask(QStringLiteral("You are adding zero (") + zv::FormatCurrency(zv::Variant(0)) +
                               QStringLiteral(") finance do you wish to continue?"),
                           zv::ui::buttons::YesNo) != zv::ui::result::Yes)
        return;
    const zv::Date chosen = dtFinanceDate->DateValue();
    // Compares day numbers, so the last date itself is accepted. After an entry valid to 31 March,
    // 31 March passes and 30 March is refused.
    if (lastDate_ && chosen.DayNumber() < lastDate_->DayNumber()) {
        Ask(QStringLiteral("The vaild date needs to be after the previous date."), zv::ui::buttons::OK);
        return;
    }
    try {
        // The total becomes the sum of the entries, which must stay within the currency range.
        if (const QString range = common::OutOfRange(QStringLiteral("The finance costs to date with this amount"),
                                                     cash::SumFinanceEntries(Globals::Portfolio(), tradeId_) + amount,
                                                     zv::VarType::Currency);
            !range.isEmpty()) {
            Ask(range, zv::ui::buttons::OK);
            return;
        }
        cash::NewFinanceEntry entry;
        entry.buyId = tradeId_;
        entry.financeId = ChosenId(cmbFinanceProvider);
        entry.validTo = chosen;
        entry.amount = amount;
        // An amount typed for the running total has no rate, days, price or value behind it, so
        // its entry goes to the store without a calculation.
        if (optCalcFinace->isChecked()) {
            QString rate = lblRate->text(), price = txtCurrentPrice->text(), value = lblCurrentValue->text();
            entry.calculation =
                cash::FinanceCalculation{PercentValue(rate, 2), double(dblFinanceDays_), PercentValue(price, 2),
                                         common::NumberOrZero(lblTradeQty->text()), PercentValue(value, 2)};
        }
        // Shows the total the store returned, so the label follows what was saved. If storing
        // throws, the label and the typed amount stay, and the user can try again.
        SetRunningTotal(cash::ApplyFinanceEntry(Globals::Portfolio(), entry));
        txtAutoFinanceAmount->clear();
        // Reads the entries again so that the new one is listed and the start date is worked out
        // afresh for the next cost.
        ShowFinance();
    } catch (const zv::Error &e) {
        // The store can still refuse after LotGone has passed the lot. That reason is meant for
        // the user and is shown, while other errors go to the log.
        if (lot_state::IsRefusal(e))
            Ask(e.Description(), zv::ui::buttons::OK);
        else
            LogToAppLog(capplog::Form, kModule, QStringLiteral("cmdApplyFinance_Click"), e);
    }
}

// Deletes the selected entry after a question, and takes the new total from the store.
void frmFinanceCosts::cmdDelete_Click()
{
    if (LotGone("cmdDelete_Click"))
        return;
    const int row = grdFinance->Row();
    // Row 0 is the heading, so with no entry picked there is no question and the list is just read
    // again.
    if (row > 0 && row < grdFinance->Rows()) {
        const auto logId = static_cast<std::int32_t>(zv::Val(grdFinance->TextMatrix(row, colLogId)));
        if (Ask(QStringLiteral("This will delete the selected transaction and reduce the trade finance costs.\nDo "
                               "you wish to continue?"),
                zv::ui::buttons::YesNo) == zv::ui::result::Yes) {
            try {
                SetRunningTotal(cash::DeleteFinanceEntry(Globals::Portfolio(), tradeId_, logId));
                // Comes after the store's delete, so an entry that could not be deleted keeps its
                // row.
                grdFinance->RemoveItem(row);
            } catch (const zv::Error &e) {
                LogToAppLog(capplog::Form, kModule, QStringLiteral("cmdDelete_Click"), e);
            }
        }
    }
    // Removing the row does not move the start date. Reading the list again takes it back to the
    // last dated entry left, or to the purchase date when there is none.
    ShowFinance();
}

// Clears the history and the total as two separate steps, each with its own question, so the user
// can drop the entries and still keep the cost they added up to.
void frmFinanceCosts::cmdPurge_Click()
{
    if (LotGone("cmdPurge_Click"))
        return;
    if (Ask(QStringLiteral("This will purge all finance costs for this trade. The total finance cost assigned to this "
                           "trade will not be deleted.\nDo you wish to continue?"),
            zv::ui::buttons::YesNo) != zv::ui::result::Yes)
        return;
    try {
        // Already done when the second question appears: answering No there keeps the total but
        // does not bring the entries back.
        cash::PurgeFinanceEntries(Globals::Portfolio(), tradeId_);
        const QString zero = zv::FormatCurrency(zv::Variant(0));
        if (Ask(QStringLiteral("The finance history has been deleted.\nDo you wish to reset the trade finance costs to "
                               "zero(") +
                    zero + QLatin1Char(')'),
                zv::ui::buttons::YesNo) == zv::ui::result::Yes) {
            // The store is changed before the field and the label, so a failure leaves the old
            // total on view.
            cash::SetFinanceTotal(Globals::Portfolio(), tradeId_, 0);
            runningTotal_ = 0;
            lblFinaceCostToDate->setText(zero);
        }
        // With no entries left, the next costs count from the purchase date again.
        SetLastDate(buyDate_);
        dtFinanceDate->SetValue(buyDate_);
        grdFinance->SetRows(1);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("cmdPurge_Click"), e);
    }
}

// The work done once when the window goes, reached from closeEvent or from the destructor,
// whichever comes first.
void frmFinanceCosts::Form_Unload()
{
    if (unloaded_)
        return;
    // Set before the work, so a second call made during it returns at once. It also makes the
    // price box ignore the loss of focus from here on, so a half-typed price is not stored while
    // the window closes.
    unloaded_ = true;
    try {
        // The trade view shows figures this window may have changed, and is refreshed only if it
        // is open.
        if (IsFormLoaded(frmViewTradeFace::Name))
            RefreshTradeView(LoadedForm, true);
    } catch (const zv::Error &e) {
        LogToAppLog(capplog::Form, kModule, QStringLiteral("Form_Unload"), e);
    }
    // Stands outside the try, so a refresh that fails with a zv::Error is logged and does not skip
    // this call.
    StartupWindowpos(this, true, true, true, true, true, kWidth, kHeight);
}

// Finishes the window's own work before accepting the close, and then hands the window to
// Forms::Unload unless it is already marked as unloaded.
void frmFinanceCosts::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    // Not the dialog's own close, which would reject() and so close again.
    event->accept();
    if (!property("zvUnloaded").toBool())
        Forms::Unload(this);
}
